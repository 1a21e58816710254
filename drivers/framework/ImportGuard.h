#pragma once
// What every file import goes through around its driver's reader:
// - a file of UTF-16 text (a byte-order mark, or every other byte zero: a file a text editor
//   saved as "Unicode") reaches the reader as the 8-bit text the readers take;
// - an import that placed nothing in the job and told no unread rows is a failure the host hears
//   with its reason ("the file is empty", "no rows of this layout"), never a silent empty success.

#include "drivers/framework/DriverInterface.h"
#include "platform/com/SmartRef.h"
#include "platform/storage/Stream.h"

#include <cstdint>
#include <functional>

struct IDRHost;
struct IDRJob;

// The kinds of text a source can begin with.
enum class TSourceText { Empty, Bytes, Utf16LE, Utf16BE };

// What the stream holds from its current position on, judged by its first bytes; the position is
// given back. A stream that cannot tell its position is taken as bytes.
TSourceText SniffSourceText(IStream* stream);

// The rest of a UTF-16 stream (after its byte-order mark, if any) as a memory stream of 8-bit
// text: Windows-1252 when every character fits in it, else UTF-8 after its byte-order mark, which
// the row reader reads as such. A lone last byte becomes '?'.
HRESULT Utf16AsEightBitText(IStream* stream, bool bigEndian, TSmartRef<IStream>& text);

// Stations, measured points and known points the job holds.
int64_t JobObjectCount(IDRJob* job);

// Runs read (the driver's reader, with the host it tells) over the source, as the file above. An
// empty job with rows told as unread is heard already and stays the reader's result.
HRESULT GuardedImport(IDRHost* host, IDRJob* job, IStream* source,
                      const std::function<HRESULT(IDRHost*, IStream*)>& read);
