#pragma once
// The lines of a GSI stream cut as ReadGsiRow cuts them (at most GSI_LINE_MAX bytes a line, a
// longer line one invalid row, blank lines passed over, the fill a card or a transfer leaves
// after the data no line), from blocks read from the stream at once instead of one read and one
// seek per line.

#include "drivers/framework/GsiRowCodec.h"

#include <cstdint>
#include <string>
#include <vector>

class TGsiLineReader {
public:
    // Reads from the stream's current position, block bytes at a time; a stream that cannot tell
    // its position has no lines.
    explicit TGsiLineReader(IStream* stream, uint32_t block = 256 * 1024);
    // Leaves the stream just after the last line handed out.
    ~TGsiLineReader();
    TGsiLineReader(const TGsiLineReader&) = delete;
    TGsiLineReader& operator=(const TGsiLineReader&) = delete;

    // The next line that is not all blanks, parsed: 1, or 0 at the end of the stream (a read
    // error counts as the end).
    int Next(GSIFormat::ORVIKGSIROW& row, CLWideStr* source = nullptr);
    // The place in the stream of the next line, to come back to with Rewind.
    uint64_t Position() const { return m_base + m_pos; }
    // While held, the bytes from Position() on stay in memory (up to a limit), so that a read
    // ahead comes back without reading them again.
    void Hold(bool hold);
    void Rewind(uint64_t position);

private:
    // The bytes ready at m_pos, reading more until there are want of them or the stream ends.
    size_t Ensure(size_t want);
    bool SkipRestOfLine();
    // Whether the bytes from m_pos + from to the end of the stream are all fill (NULs, blanks,
    // line ends, ^Z) with a ^Z among them, or a NUL after a line end (or from the line's start).
    bool FillToEnd(size_t from);

    IStream* m_stream = nullptr;
    uint32_t m_block;
    std::vector<char> m_buf;
    size_t m_pos = 0, m_end = 0;
    uint64_t m_base = 0; // the place in the stream of m_buf[0]
    bool m_atEnd = false;
    bool m_held = false;
    uint64_t m_holdFrom = 0;
    uint64_t m_dataEnd = UINT64_MAX; // where the fill after the data begins, once found
    std::u16string m_text;
};
