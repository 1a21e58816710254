#include "drivers/Nikon/ParsedFileCache.h"

#include "platform/com/SmartRef.h"
#include "platform/storage/Stream.h"
#include "platform/storage/TokenizedReader.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>

void TParsedFileCache::Add(const TParsedRow& row)
{
    TCacheEntry e;
    e.flags = row.flags;
    e.code = row.code;
    e.firstField = uint32_t(m_fields.size());
    e.fieldCount = row.fields.empty() ? 0 : uint32_t(row.fields.size() - 1);
    // the row's texts go into the buffer in one step, each zero-ended
    size_t total = 0;
    for (const std::u16string_view f : row.fields)
        total += f.size() + 1;
    const size_t at = m_text.size();
    m_text.resize(at + std::max<size_t>(total, 1)); // no code text: an empty one
    char16_t* const base = m_text.data();
    char16_t* o = base + at;
    for (const std::u16string_view f : row.fields) {
        m_fields.emplace_back(uint32_t(o - base), uint32_t(f.size()));
        std::memcpy(o, f.data(), f.size() * sizeof(char16_t));
        o += f.size();
        *o++ = 0;
    }
    if (row.fields.empty())
        m_fields.emplace_back(uint32_t(at), 0u);
    m_entries.push_back(e);
}

void TParsedFileCache::SetRow(std::u16string_view row, const TParsedRow& parsed)
{
    // The usual row is split at its commas: each field a view of the row with a character that
    // belongs to no field after it. The row is then copied once and each field ended in place;
    // fields of any other kind (constant texts, fields that touch) are copied one by one.
    const size_t n = parsed.fields.size();
    const char16_t* const base = row.data();
    m_fields.resize(n);
    std::pair<uint32_t, uint32_t>* const out = m_fields.data();
    bool inPlace = n > 0 && base != nullptr;
    size_t previousEnd = 0;
    for (size_t i = 0; inPlace && i < n; ++i) {
        const std::u16string_view f = parsed.fields[i];
        const size_t at = size_t(f.data() - base);
        inPlace = f.data() >= base && at <= row.size() && f.size() <= row.size() - at && (i == 0 || at > previousEnd);
        previousEnd = at + f.size();
        out[i] = {uint32_t(at), uint32_t(f.size())};
    }
    if (!inPlace) {
        Clear();
        Add(parsed);
        return;
    }
    m_text.resize(row.size() + 1);
    char16_t* const text = m_text.data();
    std::memcpy(text, base, row.size() * sizeof(char16_t));
    for (size_t i = 0; i < n; ++i)
        text[out[i].first + out[i].second] = 0;
    m_entries.resize(1);
    TCacheEntry& e = m_entries.front();
    e.flags = parsed.flags;
    e.code = parsed.code;
    e.firstField = 0;
    e.fieldCount = uint32_t(n - 1);
}

void TParsedFileCache::Reserve(IStream* stream)
{
    // every character of a row but its line end becomes one character of the buffer (a comma
    // the end of its field), so the stream's size is room enough and the buffer never moves
    STATSTG st;
    if (FAILED(stream->Stat(&st, STATFLAG_NONAME)) || st.cbSize > kMaxReserve)
        return;
    m_text.reserve(size_t(st.cbSize) + 1);
    m_entries.reserve(size_t(st.cbSize / 32));
    m_fields.reserve(size_t(st.cbSize / 4));
}

void TParsedFileCache::Clear()
{
    m_text.clear();
    m_fields.clear();
    m_entries.clear();
}

HRESULT LinkRowReader(IStream* stream, TRowSetup setup, ITokenizedTextStream** reader)
{
    TSmartRef<ITTFPerRowDescriptor> descriptor;
    const HRESULT hr = StgCreatePerRowDescriptor(descriptor.Put());
    if (FAILED(hr))
        return hr;
    if (setup == TRowSetup::RowMode)
        descriptor->SetRowMode(1);
    else
        descriptor->SetColumnLayout(1, 0);
    return StgLinkTokenizedReaderToBinary(stream, descriptor.Get(), 0, reader);
}

HRESULT ForEachRow(IStream* stream, TRowSetup setup, const std::function<bool(std::u16string_view row)>& take)
{
    TSmartRef<ITokenizedTextStream> reader;
    HRESULT hr = LinkRowReader(stream, setup, reader.Put());
    if (FAILED(hr))
        return hr;
    for (;;) {
        uint32_t length = 0;
        const char16_t* row = nullptr;
        hr = reader->ReadRow(&length, &row);
        if (hr == STG_S_NOMOREROWS)
            return S_OK;
        if (FAILED(hr))
            return hr;
        if (!take(std::u16string_view(row ? row : u"", row ? length : 0)))
            return S_OK;
    }
}

HRESULT BuildParsedFileCache(IStream* stream, TParsedFileCache& cache, TRowParser parse)
{
    cache.Clear();
    cache.Reserve(stream);
    TParsedRow parsed;
    const HRESULT hr = ForEachRow(stream, TRowSetup::ColumnLayout, [&](std::u16string_view row) {
        parse(row, parsed);
        cache.Add(parsed);
        return true;
    });
    if (FAILED(hr))
        cache.Clear();
    return hr;
}

namespace {

// Reads the stream from where it stands to its end; the first failure is the result.
HRESULT ReadToEnd(IStream* stream)
{
    std::vector<uint8_t> block(64 * 1024);
    for (;;) {
        uint32_t got = 0;
        const HRESULT hr = stream->Read(block.data(), uint32_t(block.size()), &got);
        if (FAILED(hr))
            return hr;
        if (got == 0)
            return S_OK;
    }
}

} // namespace

HRESULT ForEachParsedRow(IStream* stream, TRowParser parse, const TParsedRowTaker& take)
{
    uint64_t start = 0;
    if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_CUR, &start))) {
        TParsedFileCache cache;
        const HRESULT hr = BuildParsedFileCache(stream, cache, parse);
        if (FAILED(hr))
            return hr;
        for (const TCacheEntry& entry : cache)
            take(cache, entry);
        return S_OK;
    }
    HRESULT hr = ReadToEnd(stream);
    if (SUCCEEDED(hr))
        hr = stream->Seek(int64_t(start), STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    TParsedFileCache row;
    TParsedRow parsed;
    return ForEachRow(stream, TRowSetup::ColumnLayout, [&](std::u16string_view text) {
        parse(text, parsed);
        row.SetRow(text, parsed);
        take(row, row[0]);
        return true;
    });
}

namespace {

// A two-letter code as one number, in the order of the texts; letters in upper case.
uint32_t TwoLetterKey(char16_t first, char16_t second)
{
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    return uint32_t(upper(first)) << 16 | upper(second);
}

} // namespace

TTwoLetterCodeTable SortedCodeTable(const std::vector<std::u16string>& codes)
{
    TTwoLetterCodeTable table;
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i].size() == 2) // no other text is ever looked up
            table.emplace_back(TwoLetterKey(codes[i][0], codes[i][1]), int32_t(i));
    std::stable_sort(table.begin(), table.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return table;
}

int32_t LookupTwoLetterCode(std::u16string_view code, const TTwoLetterCodeTable& sorted)
{
    if (code.size() != 2)
        return RAW_CODE_UNKNOWN;
    const uint32_t key = TwoLetterKey(code[0], code[1]);
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                     [](const auto& entry, uint32_t k) { return entry.first < k; });
    return it != sorted.end() && it->first == key ? it->second : RAW_CODE_UNKNOWN;
}

bool SameTextNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           QStringView(a.data(), qsizetype(a.size()))
                   .compare(QStringView(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

std::u16string_view TrimLeadingBlanksW(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && text[i] <= u' ')
        ++i;
    return text.substr(i);
}
