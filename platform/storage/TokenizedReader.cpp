#include "platform/storage/TokenizedReader.h"

#include "platform/strings/Cp1252.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace {

class CPerRowDescriptor : public TComObject<ITTFPerRowDescriptor> {
public:
    HRESULT SetRowMode(int32_t mode) override
    {
        m_rowMode = mode;
        return S_OK;
    }
    HRESULT GetRowMode(int32_t* mode) override
    {
        if (!mode)
            return E_POINTER;
        *mode = m_rowMode;
        return S_OK;
    }
    HRESULT SetColumnLayout(int32_t a, int32_t b) override
    {
        m_layoutA = a;
        m_layoutB = b;
        return S_OK;
    }
    HRESULT GetColumnLayout(int32_t* a, int32_t* b) override
    {
        if (!a || !b)
            return E_POINTER;
        *a = m_layoutA;
        *b = m_layoutB;
        return S_OK;
    }
    HRESULT SetSeparatorChar(char16_t separator) override
    {
        m_separator = separator;
        return S_OK;
    }
    HRESULT GetSeparatorChar(char16_t* separator) override
    {
        if (!separator)
            return E_POINTER;
        *separator = m_separator;
        return S_OK;
    }

private:
    int32_t m_rowMode = 1;
    int32_t m_layoutA = 1;
    int32_t m_layoutB = 0;
    char16_t m_separator = u'\t';
};

// The bytes a memory card or a transfer leaves after the data: NULs, blanks and the end-of-file
// byte (^Z); line ends between them too.
bool IsFillByte(char c)
{
    return c == '\0' || c == ' ' || c == '\t' || c == '\x1A';
}
bool IsFillMark(char c)
{
    return c == '\0' || c == '\x1A';
}
// Where the run of fill bytes at the row's end begins (the row's size when there is none).
size_t FillStart(std::string_view row)
{
    size_t at = row.size();
    while (at > 0 && IsFillByte(row[at - 1]))
        --at;
    return at;
}

class CTokenizedReader : public TComObject<ITokenizedTextStream> {
public:
    explicit CTokenizedReader(IStream* stream) : m_stream(stream)
    {
        // a stream that cannot tell where it stands is read from its start
        uint64_t at = 0;
        m_atStart = !stream || FAILED(stream->Seek(0, STREAM_SEEK_CUR, &at)) || at == 0;
    }

    HRESULT ReadRow(uint32_t* length, const char16_t** row) override
    {
        if (length)
            *length = 0;
        if (row)
            *row = nullptr;
        m_row.clear();
        m_withoutLineEnd = false;
        if (m_dataEnded)
            return STG_S_NOMOREROWS;
        // the row's buffer is kept from row to row: a long file allocates no row of its own
        TRawRow& raw = m_current;
        if (!m_ahead.empty()) {
            std::swap(raw, m_ahead.front());
            m_ahead.pop_front();
        } else if (const HRESULT hr = ReadRawRow(raw); hr != S_OK) {
            return hr;
        }
        if (m_beforeData > 0) {
            --m_beforeData;
        } else if (const HRESULT hr = CutFill(raw); hr != S_OK) {
            return hr;
        }
        if (m_dataEnded && raw.bytes.empty() && raw.cut)
            return STG_S_NOMOREROWS;
        // An editor may save UTF-8 without a byte-order mark: its well-formed sequences are read
        // as UTF-8 ("è" one letter, not two), every other byte as the code page reads it, so an
        // instrument's 8-bit text keeps each of its letters.
        AppendUtf8ToU16(raw.bytes, m_row);
        m_withoutLineEnd = raw.withoutLineEnd;
        ++m_rowNumber;
        if (length)
            *length = uint32_t(m_row.size());
        if (row)
            *row = m_row.c_str();
        return S_OK;
    }
    uint32_t GetRowNumber() override { return m_rowNumber; }
    bool RowEndedWithoutLineEnd() override { return m_withoutLineEnd; }

private:
    struct TRawRow {
        std::string bytes;
        bool withoutLineEnd = false;
        bool cut = false; // the data ended in it or before it
    };

    // NULs, blanks, line ends and ^Z that run to the end of the file are a memory card's or a
    // transfer's fill, as a lone ^Z at the end is: the data ends at the line end before them, or
    // at a ^Z of the last row's blanks. A NUL inside a row is damage even there (a digit lost at
    // the file's end is no fill), and a row of NULs between rows is handed out as it stands. A row
    // is the last one only when every row after it is all fill: those are read ahead until one
    // is not.
    HRESULT CutFill(TRawRow& raw)
    {
        const size_t from = FillStart(raw.bytes);
        if (from == raw.bytes.size() && from > 0)
            return S_OK; // no fill at its end
        const auto eof = [](char c) { return c == '\x1A'; };
        const auto own = raw.bytes.begin() + ptrdiff_t(from);
        bool mark = from == 0 ? std::any_of(own, raw.bytes.end(), IsFillMark) : std::any_of(own, raw.bytes.end(), eof);
        for (size_t k = 0;; ++k) {
            if (k == m_ahead.size()) {
                TRawRow next;
                const HRESULT hr = ReadRawRow(next);
                if (hr == STG_S_NOMOREROWS)
                    break;
                if (FAILED(hr))
                    return hr;
                m_ahead.push_back(std::move(next));
            }
            const std::string& bytes = m_ahead[k].bytes;
            if (FillStart(bytes) > 0) {
                // data follows: the rows of fill before it are handed out as they stand
                m_beforeData = k;
                return S_OK;
            }
            mark = mark || std::any_of(bytes.begin(), bytes.end(), IsFillMark);
        }
        if (!mark) {
            // blanks at the end, as ever: the rows read ahead are handed out as they stand
            m_beforeData = m_ahead.size();
            return S_OK;
        }
        m_dataEnded = true;
        m_ahead.clear();
        raw.cut = true;
        // a row all of fill is no row; else its data up to a ^Z of its blanks
        raw.bytes.resize(from == 0 ? 0 : size_t(std::find_if(own, raw.bytes.end(), eof) - raw.bytes.begin()));
        return S_OK;
    }

    // The next line's bytes as the file holds them, without its line end.
    HRESULT ReadRawRow(TRawRow& raw)
    {
        raw.bytes.clear();
        raw.withoutLineEnd = raw.cut = false;
        bool any = false;
        // the row is cut in the buffer and gathered whole, piece by piece where it spans blocks
        for (;;) {
            if (m_pos == m_buf.size()) {
                const HRESULT hr = Fill();
                if (FAILED(hr))
                    return hr;
                if (m_buf.empty()) {
                    if (!any)
                        return STG_S_NOMOREROWS;
                    raw.withoutLineEnd = true;
                    break; // last line without an end
                }
                if (m_pos == m_buf.size())
                    continue; // a block of nothing but the byte-order mark
            }
            if (m_skipLf) {
                m_skipLf = false;
                if (m_buf[m_pos] == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            any = true;
            const uint8_t* from = m_buf.data() + m_pos;
            const uint8_t* end = m_buf.data() + m_buf.size();
            const uint8_t* e = from;
            while (e != end && *e != '\n' && *e != '\r')
                ++e;
            // a UTF-8 character may span two blocks: the row is decoded once whole
            raw.bytes.append(reinterpret_cast<const char*>(from), size_t(e - from));
            m_pos = size_t(e - m_buf.data());
            if (e == end)
                continue;
            ++m_pos;
            m_skipLf = *e == '\r'; // CR LF is one line end, a lone CR another
            break;
        }
        return S_OK;
    }

    HRESULT Fill()
    {
        m_buf.resize(64 * 1024);
        m_pos = 0;
        uint32_t got = 0;
        const HRESULT hr = m_stream->Read(m_buf.data(), uint32_t(m_buf.size()), &got);
        if (FAILED(hr)) {
            m_buf.clear();
            return hr;
        }
        m_buf.resize(got);
        // a byte-order mark in front of the first row would hide it (the header of a job, whose
        // units would then be lost); it also says the text after it is UTF-8, as the editor that
        // saved the file wrote it ("è" as two bytes, not the two letters of the code page)
        if (m_atStart &&
            StartsWithUtf8ByteOrderMark(std::string_view(reinterpret_cast<const char*>(m_buf.data()), got))) {
            m_pos = 3;
        }
        m_atStart = false;
        return S_OK;
    }

    TSmartRef<IStream> m_stream;
    std::vector<uint8_t> m_buf;
    size_t m_pos = 0;
    bool m_atStart = true; // the next block read is the first of the stream
    bool m_skipLf = false;
    std::u16string m_row;
    uint32_t m_rowNumber = 0;
    bool m_withoutLineEnd = false; // of the row handed out last
    TRawRow m_current;             // the row being handed out
    std::deque<TRawRow> m_ahead;   // rows read ahead to find where the data ends
    size_t m_beforeData = 0;       // rows of m_ahead known to be no fill after the data
    bool m_dataEnded = false;      // the fill after the data was found: no more rows
};

} // namespace

HRESULT StgCreatePerRowDescriptor(ITTFPerRowDescriptor** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = new CPerRowDescriptor;
    return S_OK;
}

HRESULT StgLinkTokenizedReaderToBinary(IStream* stream, ITTFPerRowDescriptor* descriptor, uint32_t reserved,
                                       ITokenizedTextStream** out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!stream)
        return STG_E_INVALIDPOINTER;
    *out = new CTokenizedReader(stream);
    return S_OK;
}
