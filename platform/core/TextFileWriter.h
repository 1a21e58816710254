#pragma once
// The core library's text-file writer: one call writes one line (UTF-8, each line flushed, so
// the file holds every line written before a crash). A file written whole in one go (an export
// that is renamed over its target only when complete) asks IBrvTextFileWriterBuffered for
// buffered lines instead: a flush per line costs a system call per line. A long export that makes
// its UTF-8 itself hands it over in large blocks through IBrvTextFileWriterUtf8.

#include "platform/com/Factory.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Every line the writer writes ends with this, whichever way it came.
inline constexpr char TEXTFILE_LINE_END = '\n';
// The UTF-8 the writer makes of a line's text (as QString::toUtf8 makes it, a lone surrogate
// included), written at out, which has room for 3 bytes per UTF-16 unit. Answers its end.
char* TextFileUtf8To(std::u16string_view text, char* out);

// Modes: 0 starts the file afresh (empties what it held), 3 appends.
inline constexpr int32_t LOGMODE_FRESH = 0;
inline constexpr int32_t LOGMODE_APPEND = 3;

struct IBrvTextFileWriter : IUnknown {
    GEMRA_INTERFACE_ID("{45F16CEE-64BA-4474-AAEF-98779682C2D3}");
    // Opens or creates the file (its folder must exist) in the current mode, append by default.
    virtual HRESULT OpenLogFile(const char16_t* path) = 0;
    // Mode 0 also empties an open file.
    virtual HRESULT SetLogMode(int32_t mode) = 0;
    virtual HRESULT WriteLogLine(const char16_t* text) = 0;
    // Empties the file and goes on writing at its start.
    virtual HRESULT TruncateLog() = 0;
};

// The same writer without the flush per line; Flush reports whether every line reached the file.
struct IBrvTextFileWriterBuffered : IUnknown {
    GEMRA_INTERFACE_ID("{8C2B6E1D-3F47-4A90-B5D2-6E0F19A4C7B3}");
    // On: lines are buffered until Flush or the writer's end; off (the default): each is flushed.
    virtual HRESULT SetBuffered(bool on) = 0;
    // Writes out what is buffered; E_FAIL when any line written was lost.
    virtual HRESULT Flush() = 0;
};
// The same writer taking UTF-8 made by the caller (TextFileUtf8To for its texts), written as it
// stands: whole lines each ended by TEXTFILE_LINE_END, the last one possibly begun only and gone
// on with by the next call. Flushed as WriteLogLine flushes; a short write is reported by Flush.
struct IBrvTextFileWriterUtf8 : IUnknown {
    GEMRA_INTERFACE_ID("{D41F7A25-9B3E-4C68-8E17-2A5C90B3F6E4}");
    virtual HRESULT WriteUtf8(const char* bytes, size_t length) = 0;
};
GEMRA_COM_CREATOR_ANCHOR(TextFileWriter);
