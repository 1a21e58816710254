/*
 * Feeds a text stream to a callback one row at a time: the row reader is built on the stream
 * first, then each row is passed on until the callback or the reader ends the loop.
 */
#include "drivers/framework/TextRows.h"

HRESULT TTextRows::Open(IStream* stream)
{
    HRESULT hr = StgCreatePerRowDescriptor(m_descriptor.Put());
    if (FAILED(hr))
        return hr;
    m_descriptor->SetRowMode(1);
    return StgLinkTokenizedReaderToBinary(stream, m_descriptor.Get(), 0, m_reader.Put());
}

HRESULT TTextRows::Next(std::u16string_view& line)
{
    if (!m_reader)
        return E_UNEXPECTED;
    uint32_t length = 0;
    const char16_t* row = nullptr;
    const HRESULT hr = m_reader->ReadRow(&length, &row);
    // The view points into the reader's row; on the end or a failure it is emptied, so the caller
    // keeps no stale text.
    line = hr == S_OK && row ? std::u16string_view(row, length) : std::u16string_view();
    return hr;
}

HRESULT ForEachTextRow(IStream* stream, const std::function<HRESULT(std::u16string_view)>& row)
{
    TTextRows rows;
    HRESULT hr = rows.Open(stream);
    if (FAILED(hr))
        return hr;
    std::u16string_view line;
    while ((hr = rows.Next(line)) == S_OK) {
        const HRESULT r = row(line);
        if (r != S_OK)
            return r == S_FALSE ? S_OK : r;
    }
    return TextRowsEndResult(hr);
}

bool HasColumnSeparator(std::u16string_view name)
{
    return name.find_first_of(u"|;,\t") != std::u16string_view::npos;
}
