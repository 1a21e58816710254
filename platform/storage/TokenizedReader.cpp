#include "platform/storage/TokenizedReader.h"

#include "platform/strings/Cp1252.h"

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
        m_bytes.clear();
        m_withoutLineEnd = false;
        bool any = false;
        // the row is cut in the buffer and converted whole, piece by piece where it spans blocks
        for (;;) {
            if (m_pos == m_buf.size()) {
                const HRESULT hr = Fill();
                if (FAILED(hr))
                    return hr;
                if (m_buf.empty()) {
                    if (!any)
                        return STG_S_NOMOREROWS;
                    m_withoutLineEnd = true;
                    break; // last line without an end
                }
            }
            if (m_skipLf) {
                m_skipLf = false;
                if (m_buf[m_pos] == '\n') {
                    ++m_pos;
                    continue;
                }
            }
            const uint8_t* from = m_buf.data() + m_pos;
            const uint8_t* end = m_buf.data() + m_buf.size();
            const uint8_t* e = from;
            while (e != end && *e != '\n' && *e != '\r')
                ++e;
            if (e != from) {
                any = true;
                const std::string_view piece(reinterpret_cast<const char*>(from), size_t(e - from));
                // a UTF-8 character may span two blocks: the row is decoded once whole
                m_bytes.append(piece);
            }
            m_pos = size_t(e - m_buf.data());
            if (e == end)
                continue;
            ++m_pos;
            m_skipLf = *e == '\r'; // CR LF is one line end, a lone CR another
            break;
        }
        // An editor may save UTF-8 without a byte-order mark: its well-formed sequences are read
        // as UTF-8 ("è" one letter, not two), every other byte as the code page reads it, so an
        // instrument's 8-bit text keeps each of its letters.
        AppendUtf8ToU16(m_bytes, m_row);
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
    std::string m_bytes; // the row read so far
    std::u16string m_row;
    uint32_t m_rowNumber = 0;
    bool m_withoutLineEnd = false; // of the row handed out last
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
