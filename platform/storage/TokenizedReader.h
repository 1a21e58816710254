#pragma once
// Row reader over an IStream: hands out the lines of an 8-bit (Windows-1252) text file one by
// one, whole and without their line ends, in file order. CR LF, LF and a lone CR all end a
// line; a last line without an end is a row too, a line end at the very end of the file adds
// no empty row. A stream that begins with the UTF-8 byte-order mark (a file a text editor saved
// as UTF-8) is read as UTF-8 after it; a byte that begins no well-formed sequence there is read
// as Windows-1252 reads it. NULs, blanks, line ends and ^Z that run to the end of the stream are
// the fill a memory card or a transfer leaves after the data, as a lone ^Z at the end is: the
// rows end at the line end before the fill, or at a ^Z among the last row's closing blanks. A NUL
// inside a row stays in it, and a row of NULs between rows is handed out as it stands.

#include "platform/strings/WideStr.h"
#include "platform/storage/Stream.h"

// No more rows: a success code, not an error.
inline constexpr HRESULT STG_S_NOMOREROWS = 0x7FFF9;

// How rows are cut. The readers of the drivers all take the line whole; the settings are kept
// for them to ask back, and rows are always handed out whole.
struct ITTFPerRowDescriptor : IUnknown {
    GEMRA_INTERFACE_ID("{3E6A9D27-58C4-4F0B-8D3A-B1C25E7F9046}");
    virtual HRESULT SetRowMode(int32_t mode) = 0; // 1: each row whole
    virtual HRESULT GetRowMode(int32_t* mode) = 0;
    virtual HRESULT SetColumnLayout(int32_t a, int32_t b) = 0;
    virtual HRESULT GetColumnLayout(int32_t* a, int32_t* b) = 0;
    virtual HRESULT SetSeparatorChar(char16_t separator) = 0;
    virtual HRESULT GetSeparatorChar(char16_t* separator) = 0;
};

struct ITokenizedTextStream : IUnknown {
    GEMRA_INTERFACE_ID("{A4C7E013-92B6-4D5F-B8E2-6F1D3C0A7E58}");
    // The next row: S_OK with its text (zero-ended, valid until the next call or the last
    // Release) and its length in characters; STG_S_NOMOREROWS at the end; the stream's failure
    // when it cannot be read. Either out argument may be null.
    virtual HRESULT ReadRow(uint32_t* length, const char16_t** row) = 0;
    // 1-based number of the row handed out last (0 before the first).
    virtual uint32_t GetRowNumber() = 0;
    // The row handed out last ran into the end of the stream with no line end after it: the
    // last line of a file that simply lacks its final line end, or one cut short by a broken
    // transfer; a reader that knows how long its records are can tell the two apart.
    virtual bool RowEndedWithoutLineEnd() = 0;
};

HRESULT StgCreatePerRowDescriptor(ITTFPerRowDescriptor** out);
// Links a row reader to the stream, read from its current position; the reader holds a
// reference on the stream. The descriptor may be null (whole rows).
HRESULT StgLinkTokenizedReaderToBinary(IStream* stream, ITTFPerRowDescriptor* descriptor, uint32_t reserved,
                                       ITokenizedTextStream** out);
