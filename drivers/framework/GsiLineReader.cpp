#include "drivers/framework/GsiLineReader.h"

#include "platform/storage/Stream.h"
#include "platform/strings/Cp1252.h"

#include <algorithm>
#include <string_view>
#include <cstring>

using namespace GSIFormat;

namespace {

// A read ahead keeps at most this many bytes; past it, coming back reads them again.
constexpr size_t kHoldLimit = 4u << 20;

// The bytes a memory card or a transfer leaves after the data (NULs, blanks, ^Z), and those of
// them that mark it as such rather than as blanks at a row's end.
bool IsFillByte(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\x1A';
}
bool IsFillMark(char c)
{
    return c == '\0' || c == '\x1A';
}

// The first CR or LF of [b, e), or e.
const char* FindLineEnd(const char* b, const char* e)
{
    const auto* cr = static_cast<const char*>(std::memchr(b, '\r', size_t(e - b)));
    const char* upTo = cr ? cr : e;
    const auto* lf = static_cast<const char*>(std::memchr(b, '\n', size_t(upTo - b)));
    return lf ? lf : upTo;
}

} // namespace

TGsiLineReader::TGsiLineReader(IStream* stream, uint32_t block) : m_block(std::max<uint32_t>(block, GSI_LINE_MAX))
{
    uint64_t at = 0;
    if (stream && SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &at))) {
        m_stream = stream;
        m_base = at;
    }
}

TGsiLineReader::~TGsiLineReader()
{
    if (m_stream)
        m_stream->Seek(int64_t(Position()), STREAM_SEEK_SET, nullptr);
}

void TGsiLineReader::Hold(bool hold)
{
    m_held = hold;
    m_holdFrom = Position();
}

void TGsiLineReader::Rewind(uint64_t position)
{
    if (position >= m_base && position <= m_base + m_end) {
        m_pos = size_t(position - m_base);
        return;
    }
    // the bytes were let go: read them again
    if (!m_stream || FAILED(m_stream->Seek(int64_t(position), STREAM_SEEK_SET, nullptr))) {
        m_pos = m_end;
        m_atEnd = true;
        return;
    }
    m_base = position;
    m_pos = m_end = 0;
    m_atEnd = false;
}

size_t TGsiLineReader::Ensure(size_t want)
{
    if (m_end - m_pos >= want || m_atEnd || !m_stream)
        return std::min(want, m_end - m_pos);
    // let go of the bytes already handed out, unless a read ahead will come back to them
    size_t keep = m_pos;
    if (m_held && m_holdFrom >= m_base && m_holdFrom - m_base < keep && m_end - (m_holdFrom - m_base) < kHoldLimit)
        keep = size_t(m_holdFrom - m_base);
    if (keep > 0) {
        std::memmove(m_buf.data(), m_buf.data() + keep, m_end - keep);
        m_base += keep;
        m_pos -= keep;
        m_end -= keep;
    }
    while (m_end - m_pos < want && !m_atEnd) {
        const size_t ask = std::max<size_t>(m_block, want - (m_end - m_pos));
        if (m_buf.size() < m_end + ask)
            m_buf.resize(m_end + ask);
        uint32_t got = 0;
        const HRESULT hr = m_stream->Read(m_buf.data() + m_end, uint32_t(ask), &got);
        if (FAILED(hr)) {
            m_atEnd = true; // a read error ends the lines as the end of the stream does
            break;
        }
        m_end += got;
        if (got < ask)
            m_atEnd = true;
    }
    return std::min(want, m_end - m_pos);
}

// Passes over the rest of a line longer than GSI_LINE_MAX and its line end; true when the line
// held more bytes.
bool TGsiLineReader::FillToEnd(size_t from)
{
    // a NUL in the line's own closing blanks is damage, no fill mark; a line all of fill is fill
    bool mark = false, later = from == 0;
    for (size_t k = from;; ++k) {
        if (k >= m_end - m_pos && Ensure(k + 1) <= k)
            return mark;
        const char c = m_buf[m_pos + k];
        if (c == '\r' || c == '\n')
            later = true;
        else if (IsFillMark(c))
            mark = mark || later || c == '\x1A';
        else if (!IsFillByte(c))
            return false;
    }
}

bool TGsiLineReader::SkipRestOfLine()
{
    bool more = false;
    for (;;) {
        const size_t got = Ensure(GSI_LINE_MAX);
        if (got == 0)
            return more;
        const char* b = m_buf.data() + m_pos;
        const char* e = FindLineEnd(b, b + got);
        if (e != b)
            more = true;
        if (e == b + got) {
            m_pos += got;
            continue;
        }
        size_t after = size_t(e - b) + 1;
        const bool cr = *e == '\r';
        if (cr && after < got && b[after] == '\n')
            ++after;
        m_pos += after;
        // a CR that ends a window may have its LF in the next one
        if (cr && after == got && Ensure(1) == 1 && m_buf[m_pos] == '\n')
            ++m_pos;
        return more;
    }
}

int TGsiLineReader::Next(ORVIKGSIROW& row, CLWideStr* source)
{
    for (;;) {
        if (Position() >= m_dataEnd)
            return 0;
        const size_t got = Ensure(GSI_LINE_MAX);
        if (got == 0)
            return 0;
        // a byte-order mark in front of the first row is no part of it
        if (Position() == 0 && StartsWithUtf8ByteOrderMark(std::string_view(m_buf.data() + m_pos, got))) {
            m_pos += 3;
            continue;
        }
        const char* buffer = m_buf.data() + m_pos;
        size_t content = got; // bytes before the line end
        size_t line = got;    // bytes of the line with its line end
        const char* e = FindLineEnd(buffer, buffer + got);
        if (e != buffer + got) {
            content = size_t(e - buffer);
            line = content + 1;
            if (*e == '\r' && line < got && buffer[line] == '\n')
                ++line;
        }
        // NULs, blanks, line ends and ^Z that run to the end of the file are a memory card's or
        // a transfer's fill, as a lone ^Z at the end is: the data ends at the line end before
        // them, or at a ^Z among the last line's closing blanks. A NUL inside a line is damage
        // even there, and a line of NULs between lines is read as ever.
        size_t fill = content;
        while (fill > 0 && IsFillByte(buffer[fill - 1]))
            --fill;
        bool ended = false;
        const bool toEnd = (fill < content || content == 0) && FillToEnd(fill);
        // the look ahead may have moved the bytes
        buffer = m_buf.data() + m_pos;
        if (toEnd) {
            size_t cut = fill;
            while (cut < content && buffer[cut] != '\x1A')
                ++cut;
            // a line all of fill is no line
            if (fill == 0)
                cut = 0;
            m_dataEnd = Position() + cut;
            content = line = cut;
            ended = true;
        }
        m_text.clear();
        // well-formed UTF-8 (an editor's, with or without its mark) as UTF-8, every other byte as
        // the code page reads it
        AppendUtf8ToU16(std::string_view(buffer, line), m_text);
        const bool endsWithCr = content < got && buffer[content] == '\r';
        m_pos += line;
        bool tooLong = false;
        if (!ended && line == got && got == GSI_LINE_MAX) {
            // The window is full: a CR at its end may have its LF next, and a line without an end
            // in it goes on; the rest of such a line is passed over so that it never becomes rows
            // of its own.
            if (content < got) {
                if (endsWithCr && Ensure(1) == 1 && m_buf[m_pos] == '\n') {
                    ++m_pos;
                    m_text += u'\n';
                }
            } else {
                tooLong = SkipRestOfLine();
            }
        }
        if (TrimBlanksW(m_text).empty() && !tooLong)
            continue;
        // the line's text moves into the source and the source's buffer comes back for the next
        // line: a long file does not copy every line a second time
        const std::u16string* text = &m_text;
        if (source) {
            std::swap(source->Str(), m_text);
            text = &source->Str();
        }
        ParseGsiRow(*text, {}, {}, row);
        if (tooLong)
            row.IsValid = 0;
        return 1;
    }
}
