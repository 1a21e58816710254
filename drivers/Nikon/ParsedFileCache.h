#pragma once
// How the readers of this driver take their rows, and the first pass of the comma-record
// readers: every row of the file parsed once into an entry (record code and fields), so that the
// second pass can look at the records around the one it interprets. The texts of all entries live in one buffer, each field zero-ended, so that a long
// file costs a few large allocations instead of several for every row. The cache lives for one
// Import.

#include "platform/com/SmartRef.h"
#include "platform/com/Unknown.h"
#include "platform/storage/TokenizedReader.h"
#include "platform/strings/WideStr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct IStream;
struct ITokenizedTextStream;

inline constexpr int32_t RAW_CODE_UNKNOWN = 9999;
inline constexpr uint8_t RAW_ENTRY_STARRED = 0x01;
// The last row of the stream, with no line end after it: whole, or cut by a broken transfer,
// which only the reader of the record kind can tell from how many fields it has.
inline constexpr uint8_t RAW_ENTRY_WITHOUT_LINE_END = 0x02;

// One row as its parser gives it: the record code text is fields[0]; the fields are views of the
// row's text (or of constant texts), which lives while the row is added to the cache.
struct TParsedRow {
    uint8_t flags = 0;
    int32_t code = RAW_CODE_UNKNOWN;
    std::vector<std::u16string_view> fields;
};
using TRowParser = void (*)(std::u16string_view row, TParsedRow& parsed);

struct TCacheEntry {
    uint8_t flags = 0;
    int32_t code = RAW_CODE_UNKNOWN;
    uint32_t firstField = 0; // the record code text; the fields after the code follow it
    uint32_t fieldCount = 0; // after the record code
};

class TParsedFileCache {
public:
    size_t size() const { return m_entries.size(); }
    const TCacheEntry& operator[](size_t i) const { return m_entries[i]; }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

    // Field i (from 0, after the record code), zero-ended; "" past the last.
    const char16_t* Field(const TCacheEntry& e, size_t i) const
    {
        return i < e.fieldCount ? m_text.data() + m_fields[e.firstField + 1 + i].first : u"";
    }
    std::u16string_view FieldView(const TCacheEntry& e, size_t i) const
    {
        if (i >= e.fieldCount)
            return {};
        const auto& f = m_fields[e.firstField + 1 + i];
        return std::u16string_view(m_text.data() + f.first, f.second);
    }
    std::u16string_view CodeText(const TCacheEntry& e) const
    {
        const auto& f = m_fields[e.firstField];
        return std::u16string_view(m_text.data() + f.first, f.second);
    }

    void Add(const TParsedRow& row);
    // Flags set on the entry added last (the row reader's knowledge, not the parser's).
    void FlagLast(uint8_t flags)
    {
        if (!m_entries.empty())
            m_entries.back().flags |= flags;
    }
    // Room for the rows of the stream, from its size.
    void Reserve(IStream* stream);
    void Clear();

private:
    static constexpr uint64_t kMaxReserve = uint64_t(1) << 30;
    std::vector<char16_t> m_text;
    std::vector<std::pair<uint32_t, uint32_t>> m_fields; // offset and length in m_text
    std::vector<TCacheEntry> m_entries;
};

// How a reader asks the storage layer for its rows: whole rows by row mode or by a one-column
// layout; both give each line whole.
enum class TRowSetup { RowMode, ColumnLayout };
// A row reader linked to the stream; the descriptor's or the link's failure.
HRESULT LinkRowReader(IStream* stream, TRowSetup setup, ITokenizedTextStream** reader);
// Hands every row (untrimmed) to take, in order, until take answers false. S_OK at the end of
// data or when stopped; the link's or a read's failure otherwise.
HRESULT ForEachRow(IStream* stream, TRowSetup setup, const std::function<bool(std::u16string_view row)>& take);
// The same, telling take also whether the row ran into the end of the stream without a line end.
HRESULT ForEachRow(IStream* stream, TRowSetup setup,
                   const std::function<bool(std::u16string_view row, bool withoutLineEnd)>& take);

// Reads every row of the stream (whole, untrimmed) and lets parse split it; a last row without
// its line end is flagged RAW_ENTRY_WITHOUT_LINE_END. The end of data is success; a link or read
// failure is the result and the cache is emptied.
HRESULT BuildParsedFileCache(IStream* stream, TParsedFileCache& cache, TRowParser parse);
// For the readers that look at one record at a time: every row (whole, untrimmed) handed to take
// as it comes, with whether it ran into the end of the stream without a line end, so that a long
// file costs no memory of its own. The stream is read to its end once before the first row is
// taken, so that a read failure is the result with nothing taken, as with a whole cache; the rows
// of a stream that cannot go back are kept first and then taken. take is a template argument:
// it runs for every row of the file, so it is called straight, not through a function object.
template <class Take> HRESULT ForEachRowReadFirst(IStream* stream, Take&& take);

// The code's number in a table of two-letter codes (case ignored); RAW_CODE_UNKNOWN for a code
// that is not exactly two characters or not in the table.
using TTwoLetterCodeTable = std::vector<std::pair<uint32_t, int32_t>>;
int32_t LookupTwoLetterCode(std::u16string_view code, const TTwoLetterCodeTable& sorted);
// The codes (upper case) sorted for LookupTwoLetterCode, each with its place in the list.
TTwoLetterCodeTable SortedCodeTable(const std::vector<std::u16string>& codes);

// Whether a record code (or a tag) with damaged bytes may have been the given one: a byte lost in
// it (the damaged bytes left out, it reads as the code) or a byte of it damaged (of the code's
// length, every byte the code's own or damaged). Case is ignored.
bool DamagedCodeMayBe(std::u16string_view damaged, std::u16string_view code);
// Whether a field holding a damaged byte may have started with the code (or tag): a byte of the
// code damaged, one damaged byte more inside it, or the separator after it damaged ("ST<NUL>A2"
// of "ST,A2").
bool DamagedFieldMayStartWith(std::u16string_view field, std::u16string_view code);

// Case-blind comparisons of the readers.
bool SameTextNoCase(std::u16string_view a, std::u16string_view b);
bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// Reads the stream from where it stands to its end; the first failure is the result.
HRESULT ReadStreamToEnd(IStream* stream);

// A row of a stream that cannot go back, kept until the stream is read whole: where its text
// lies in the buffer of the kept rows.
struct TKeptRow {
    size_t offset = 0;
    uint32_t length = 0;
    bool withoutLineEnd = false;
};

// The rows of a linked reader without the fill a memory card or a transfer leaves after the last
// one: NULs, with blanks, line ends and ^Z, that run to the end of the stream end the data, as a
// trailing ^Z does. Rows made of that fill are kept back until a row of data follows them (a row
// of NULs between rows is damage, which the reader tells) and left out at the end; a last row
// without its line end loses the fill glued to it.
class TRowsBeforeFill {
public:
    explicit TRowsBeforeFill(ITokenizedTextStream* reader) : m_reader(reader) {}
    // S_OK with the next row (valid until the next call) and whether it ran into the end of the
    // stream without a line end; STG_S_NOMOREROWS at the end; the read's failure.
    HRESULT Next(std::u16string_view& row, bool& withoutLineEnd);

private:
    ITokenizedTextStream* m_reader;
    std::u16string m_text; // the rows kept back, one after the other
    std::vector<std::pair<size_t, size_t>> m_kept;
    size_t m_handed = 0; // kept rows handed since a row of data came
    std::u16string_view m_data; // that row, handed after them
    bool m_dataWithoutLineEnd = false;
    bool m_dataDue = false;
};

template <class Take> HRESULT ForEachRowReadFirst(IStream* stream, Take&& take)
{
    uint64_t start = 0;
    const bool canGoBack = stream && SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &start));
    HRESULT hr = S_OK;
    if (canGoBack) {
        hr = ReadStreamToEnd(stream);
        if (SUCCEEDED(hr))
            hr = stream->Seek(int64_t(start), STREAM_SEEK_SET, nullptr);
        if (FAILED(hr))
            return hr;
    }
    TSmartRef<ITokenizedTextStream> reader;
    hr = LinkRowReader(stream, TRowSetup::ColumnLayout, reader.Put());
    if (FAILED(hr))
        return hr;
    std::u16string keptText;
    std::vector<TKeptRow> kept;
    TRowsBeforeFill rows(reader.Get());
    for (;;) {
        std::u16string_view text;
        bool withoutLineEnd = false;
        hr = rows.Next(text, withoutLineEnd);
        if (hr == STG_S_NOMOREROWS)
            break;
        if (FAILED(hr))
            return hr;
        if (canGoBack) {
            take(text, withoutLineEnd);
        } else {
            kept.push_back({keptText.size(), uint32_t(text.size()), withoutLineEnd});
            keptText.append(text);
        }
    }
    for (const TKeptRow& k : kept)
        take(std::u16string_view(keptText.data() + k.offset, k.length), k.withoutLineEnd);
    return S_OK;
}
