/*
 * Turns the rows of a comma-record stream into either a packed cache of entries or a sequence of
 * calls to a caller's function, and gives the text comparisons used to recognise record codes,
 * damaged ones included. Rows come from a linked reader and pass through TRowsBeforeFill, which
 * holds back possible fill until later data shows it belongs. BuildParsedFileCache then has each
 * row parsed and added before the next is read, because the parsed fields are only views of the
 * current row. A code table has to come from SortedCodeTable before LookupTwoLetterCode can search
 * it.
 */
#include "drivers/Nikon/ParsedFileCache.h"

#include "platform/com/SmartRef.h"
#include "platform/storage/Stream.h"
#include "platform/storage/TokenizedReader.h"

#include <QString>


#include <algorithm>
#include <cstring>
#include <limits>

// For fields "ST" and "A2" the buffer grows by 6 characters, the fields start at offsets 0 and 3
// from there, and fieldCount is 1, since the code is not counted.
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
    // Taken only after the resize, which may move the buffer; for the same reason the fields are
    // stored as offsets, not pointers.
    char16_t* const base = m_text.data();
    char16_t* o = base + at;
    for (const std::u16string_view f : row.fields) {
        m_fields.emplace_back(uint32_t(o - base), uint32_t(f.size()));
        std::memcpy(o, f.data(), f.size() * sizeof(char16_t));
        o += f.size();
        *o++ = 0;
    }
    // CodeText reads m_fields[firstField] without a check, so even a row without fields needs one
    // slot, here pointing at the lone zero.
    if (row.fields.empty())
        m_fields.emplace_back(uint32_t(at), 0u);
    m_entries.push_back(e);
}

void TParsedFileCache::Reserve(IStream* stream)
{
    // every character of a row but its line end becomes one character of the buffer (a comma
    // the end of its field), so the stream's size is room enough and the buffer never moves
    STATSTG st;
    // Without a size, or above the limit of 1 GiB, nothing is reserved and the vectors grow as
    // rows come.
    if (FAILED(stream->Stat(&st, STATFLAG_NONAME)) || st.cbSize > kMaxReserve)
        return;
    m_text.reserve(size_t(st.cbSize) + 1);
    // 32 bytes a row and 4 a field are only estimates; a file with shorter ones costs a
    // reallocation, not data.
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
    return ForEachRow(
        stream, setup,
        std::function<bool(std::u16string_view, bool)>([&take](std::u16string_view row, bool) { return take(row); }));
}

// Rows are handed out as they are read, so a failure midway leaves the earlier ones already taken;
// the caller has to discard them.
HRESULT ForEachRow(IStream* stream, TRowSetup setup,
                   const std::function<bool(std::u16string_view row, bool withoutLineEnd)>& take)
{
    TSmartRef<ITokenizedTextStream> reader;
    HRESULT hr = LinkRowReader(stream, setup, reader.Put());
    if (FAILED(hr))
        return hr;
    TRowsBeforeFill rows(reader.Get());
    for (;;) {
        std::u16string_view row;
        bool withoutLineEnd = false;
        hr = rows.Next(row, withoutLineEnd);
        // The end of data is a success code, so FAILED would not catch it and an empty row would
        // be taken.
        if (hr == STG_S_NOMOREROWS)
            return S_OK;
        if (FAILED(hr))
            return hr;
        if (!take(row, withoutLineEnd))
            return S_OK;
    }
}

namespace {

// The bytes of the fill after a file's last row, and the ones that make a row fill, not a blank
// row: a NUL or ^Z.
bool IsFillByte(char16_t c)
{
    return c == 0 || c == 0x1A || c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}
bool IsFillMark(char16_t c)
{
    return c == 0 || c == 0x1A;
}

} // namespace

HRESULT TRowsBeforeFill::Next(std::u16string_view& row, bool& withoutLineEnd)
{
    // Kept rows go out first, then the data row that proved them real, and only then is the reader
    // asked again: m_data views the reader's row, which must last until it is handed over.
    if (m_handed < m_kept.size()) {
        const auto [at, length] = m_kept[m_handed++];
        row = std::u16string_view(m_text.data() + at, length);
        withoutLineEnd = false;
        return S_OK;
    }
    if (m_dataDue) {
        m_dataDue = false;
        m_kept.clear();
        m_text.clear();
        m_handed = 0;
        row = m_data;
        withoutLineEnd = m_dataWithoutLineEnd;
        return S_OK;
    }
    for (;;) {
        uint32_t length = 0;
        const char16_t* text = nullptr;
        const HRESULT hr = m_reader->ReadRow(&length, &text);
        if (hr == STG_S_NOMOREROWS || FAILED(hr))
            return hr; // the fill kept back is left out
        std::u16string_view r(text ? text : u"", text ? length : 0);
        const bool last = m_reader->RowEndedWithoutLineEnd();
        size_t end = r.size();
        bool mark = false;
        // The call must stand left of the "or": it also moves end back, and with mark first the
        // loop would stop moving once a mark was found. "A2", a NUL and a blank give end 2 and
        // mark true.
        while (end > 0 && IsFillByte(r[end - 1]))
            mark = IsFillMark(r[--end]) || mark;
        // A plain blank row with nothing kept before it falls through and is handed on as a row.
        if (end == 0 && (mark || !m_kept.empty())) {
            // fill, or a blank row after it: kept back until a row of data comes
            if (!last) {
                m_kept.emplace_back(m_text.size(), r.size());
                m_text.append(r);
            }
            continue;
        }
        // Blanks alone at the end of the last row stay, and so do NULs in a row that has its line
        // end.
        if (last && mark)
            r = r.substr(0, end);
        if (m_kept.empty()) {
            row = r;
            withoutLineEnd = last;
            return S_OK;
        }
        // the rows kept back were no fill: handed first, as they came
        m_data = r;
        m_dataWithoutLineEnd = last;
        m_dataDue = true;
        m_handed = 1;
        row = std::u16string_view(m_text.data() + m_kept[0].first, m_kept[0].second);
        withoutLineEnd = false;
        return S_OK;
    }
}

HRESULT BuildParsedFileCache(IStream* stream, TParsedFileCache& cache, TRowParser parse)
{
    cache.Clear();
    cache.Reserve(stream);
    TParsedRow parsed;
    const HRESULT hr =
        ForEachRow(stream, TRowSetup::ColumnLayout,
                   std::function<bool(std::u16string_view, bool)>([&](std::u16string_view row, bool withoutLineEnd) {
                       // The same parsed is reused for each row, so the parser must set flags,
                       // code and fields anew or the previous row's values remain.
                       parse(row, parsed);
                       cache.Add(parsed);
                       if (withoutLineEnd)
                           cache.FlagLast(RAW_ENTRY_WITHOUT_LINE_END);
                       return true;
                   }));
    if (FAILED(hr))
        cache.Clear();
    return hr;
}

HRESULT ReadStreamToEnd(IStream* stream)
{
    // The bytes are dropped: the pass only shows whether the stream can be read, and leaves it at
    // its end. A short block does not stop it, only an empty one.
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

namespace {

// A two-letter code as one number, in the order of the texts; letters in upper case.
uint32_t TwoLetterKey(char16_t first, char16_t second)
{
    const auto upper = [](char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; };
    // "co" and "CO" both give 0x0043004F. Only a to z are folded.
    return uint32_t(upper(first)) << 16 | upper(second);
}

} // namespace

TTwoLetterCodeTable SortedCodeTable(const std::vector<std::u16string>& codes)
{
    TTwoLetterCodeTable table;
    // The number stored is the place in the full list, so a skipped text still uses one up and the
    // caller's numbering must follow the list's order.
    for (size_t i = 0; i < codes.size(); ++i)
        if (codes[i].size() == 2) // no other text is ever looked up
            table.emplace_back(TwoLetterKey(codes[i][0], codes[i][1]), int32_t(i));
    // Stable, so that of two equal codes the earlier stays first, which is the one lower_bound
    // finds.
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

namespace {

// A byte a cable or a card damaged: a control byte other than the blanks of a row.
bool IsDamagedByte(char16_t c)
{
    return c < u' ' && c != u'\t' && c != u'\r' && c != u'\n';
}

} // namespace

bool DamagedCodeMayBe(std::u16string_view damaged, std::u16string_view code)
{
    if (damaged.size() == code.size()) {
        bool same = true;
        for (size_t i = 0; i < code.size() && same; ++i)
            same = IsDamagedByte(damaged[i]) || SameTextNoCase(damaged.substr(i, 1), code.substr(i, 1));
        if (same)
            return true;
    }
    std::u16string kept;
    for (const char16_t c : damaged)
        if (!IsDamagedByte(c))
            kept += c;
    // The size test demands that a damaged byte was really dropped: "S", 0x01, "T" passes for
    // "ST".
    return kept.size() < damaged.size() && SameTextNoCase(kept, code);
}

bool DamagedFieldMayStartWith(std::u16string_view field, std::u16string_view code)
{
    // Without this test an intact "STATION" would pass for "ST", as its first two characters
    // match.
    return std::any_of(field.begin(), field.end(), IsDamagedByte) &&
           (DamagedCodeMayBe(field.substr(0, code.size()), code) ||
            DamagedCodeMayBe(field.substr(0, code.size() + 1), code));
}

bool SameTextNoCase(std::u16string_view a, std::u16string_view b)
{
    // Qt folds case beyond a to z, unlike the two-letter keys.
    return a.size() == b.size() &&
           QStringView(a.data(), qsizetype(a.size()))
                   .compare(QStringView(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

