#include "drivers/framework/GsiRowCodec.h"

#include "drivers/framework/GsiLineReader.h"

#include "platform/numbers/Pow10.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"
#include "platform/strings/Cp1252.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using namespace GSIFormat;

namespace {

// US survey feet in a metre, as the instruments' foot units are written.
constexpr double kFeetPerMetre = 3.280833;
// A data value beyond this is not a measurement.
constexpr double kDataLimit = 1e49;

enum class TWordClass { None, Text, Angle, Distance };

TWordClass ClassOf(int32_t index, const TGsiIndexSet& extraDistances, const TGsiIndexSet& extraAngles)
{
    if (!extraDistances.empty() && extraDistances.count(index))
        return TWordClass::Distance;
    if (!extraAngles.empty() && extraAngles.count(index))
        return TWordClass::Angle;
    if (index == 11 || (index >= 41 && index <= 49) || (index >= 71 && index <= 79))
        return TWordClass::Text;
    if (index == 21 || index == 22)
        return TWordClass::Angle;
    if ((index >= 31 && index <= 33) || (index >= 81 && index <= 88))
        return TWordClass::Distance;
    return TWordClass::None;
}

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The '0's at the start of [p, p + n): data words are written with their leading zeros, ten and
// more of them in a GSI16 word, so they are passed eight at a time.
size_t LeadingZeros(const char16_t* p, size_t n)
{
    size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_set1_epi16(u'0');
    for (; i + 8 <= n; i += 8) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(chars, zero)));
        if (equal != 0xFFFF)
            return i + size_t(std::countr_one(equal)) / 2; // two mask bits a character
    }
#endif
    while (i < n && p[i] == u'0')
        ++i;
    return i;
}

// The block number of an information field: its digits, or -1.
int32_t BlockOf(std::u16string_view info)
{
    const std::u16string_view t = TrimBlanksW(info);
    if (t.empty())
        return -1;
    int32_t v = 0;
    for (char16_t c : t) {
        if (!IsDigit(c))
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

#ifdef __SSE2__
// Eight characters at p as the number they write, when all are digits; -1 otherwise. Pairs,
// then fours, then the eight are joined by multiply-adds, without a chain of one multiplication
// per digit.
int64_t EightDigits(const char16_t* p)
{
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digits = _mm_sub_epi16(chars, _mm_set1_epi16(u'0'));
    // a digit is 0..9 after the subtraction; anything else (also above 0x7FFF) is not
    const __m128i bad =
        _mm_or_si128(_mm_cmplt_epi16(digits, _mm_setzero_si128()), _mm_cmpgt_epi16(digits, _mm_set1_epi16(9)));
    if (_mm_movemask_epi8(bad) != 0)
        return -1;
    const __m128i pairs = _mm_madd_epi16(digits, _mm_setr_epi16(10, 1, 10, 1, 10, 1, 10, 1)); // 4 x 0..99
    const __m128i fours = _mm_madd_epi16(_mm_packs_epi32(pairs, pairs), _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    alignas(16) int32_t f[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(f), fours);
    return int64_t(f[0]) * 10000 + f[1];
}
#endif

// A decimal number with '.' as its point, no thousands separator and no exponent.
bool ReadDecimal(std::u16string_view data, double& value)
{
#ifdef __SSE2__
    // the data of a GSI16 or GSI8 word, all digits: below 10^15 (at most 15 digits after the
    // leading zeros) the integer is exact as a double, as the loop below would find it
    if (data.size() == 16 || data.size() == 8) {
        int64_t m = EightDigits(data.data());
        if (m >= 0 && data.size() == 16) {
            const int64_t low = EightDigits(data.data() + 8);
            m = low < 0 ? -1 : m * 100000000 + low;
        }
        if (m >= 0 && m < 1000000000000000) {
            value = double(m);
            return true;
        }
    }
#endif
    // the usual data word: digits only, at most 15 of them after the leading zeros
    {
        const size_t i = LeadingZeros(data.data(), data.size());
        if (data.size() - i <= 15 && !data.empty()) {
            uint64_t m = 0;
            size_t k = i;
            for (; k < data.size() && IsDigit(data[k]); ++k)
                m = m * 10 + uint64_t(data[k] - u'0');
            if (k == data.size()) {
                value = double(m);
                return true;
            }
        }
    }
    // at most one sign, first, and one point; '+' is dropped for the library reader
    size_t digits = 0, significant = 0, decimals = 0, kept = 0;
    bool point = false;
    uint64_t m = 0; // the digits as an integer while there are at most 19 after the leading zeros
    for (size_t i = 0; i < data.size(); ++i) {
        const char16_t c = data[i];
        if (IsDigit(c)) {
            ++digits;
            if (significant < 19)
                m = m * 10 + uint64_t(c - u'0');
            significant += m != 0;
            decimals += point;
        } else if (c == u'.' && !point) {
            point = true;
        } else if (!((c == u'+' || c == u'-') && i == 0)) {
            return false;
        }
        kept += c != u'+';
    }
    if (digits == 0 || kept > GSI_WORD_TEXT_MAX + 1)
        return false;
    // up to 15 digits after the leading zeros make an integer a double holds exactly, and one
    // division by an exact power of ten rounds once, to the same nearest double as the library's
    if (significant <= 15) {
        const double v = ExactDecimal(m, decimals);
        value = data[0] == u'-' ? -v : v;
        return true;
    }
    char ascii[GSI_WORD_TEXT_MAX + 2];
    size_t n = 0;
    for (const char16_t c : data)
        if (c != u'+')
            ascii[n++] = char(c);
    const auto r = std::from_chars(ascii, ascii + n, value, std::chars_format::fixed);
    return r.ec == std::errc() && r.ptr == ascii + n && std::fabs(value) <= kDataLimit;
}

void SetText(GSIWORD& w, std::u16string_view data)
{
    // all but the last character may go
    const size_t zeros = data.empty() ? 0 : LeadingZeros(data.data(), data.size() - 1);
    data.remove_prefix(zeros);
    const size_t n = std::min(data.size(), size_t(GSI_WORD_TEXT_MAX));
    std::copy_n(data.data(), n, w.Text);
    w.Text[n] = 0;
}

} // namespace

bool GsiAngleToRadians(double v, char16_t unit, double& radians)
{
    switch (unit) {
    case u'.':
    case u'2': // 1e-5 gon
        radians = v / 1e5 * PIGRE / 200.0;
        return true;
    case u'3': // 1e-5 degree
        radians = v / 1e5 * PIGRE / 180.0;
        return true;
    case u'4': { // DDDMMSSs
        double whole = 0;
        const double t = std::modf(v * 0.1, &whole);
        const double s = std::modf(whole * 0.01, &whole);
        const double m = std::modf(whole * 0.01, &whole);
        radians = (whole + 100.0 * m / 60.0 + 100.0 * s / 3600.0 + 10.0 * t / 36000.0) * PIGRE / 180.0;
        return true;
    }
    case u'5': // 1e-4 mil, 6400 to the circle
        radians = v / 1e4 * 2.0 * PIGRE / 6400.0;
        return true;
    default:
        return false;
    }
}

bool GsiDistanceToMetres(double v, char16_t unit, double& metres)
{
    switch (unit) {
    case u'.':
    case u'0': metres = v / 1000.0; return true;
    case u'1': metres = v / 1000.0 / kFeetPerMetre; return true;
    case u'6': metres = v / 1e4; return true;
    case u'7': metres = v / 1e4 / kFeetPerMetre; return true;
    case u'8': metres = v / 1e5; return true;
    default: return false;
    }
}

int ParseGsiRow(std::u16string_view text, const TGsiIndexSet& extraDistances, const TGsiIndexSet& extraAngles,
                ORVIKGSIROW& row)
{
    std::memset(&row, 0, sizeof row);
    if (text.empty())
        return 0;
    row.BlockNumber = -1;
    if (text[0] == u'@') {
        row.IsValid = 1;
        row.IsMessage = 1;
        return 1;
    }
    size_t p = 0;
    if (text[0] == u'*') {
        row.IsGsi16 = 1;
        p = 1;
    }
    const size_t wordLength = row.IsGsi16 ? 24 : 16;
    const size_t dataLength = wordLength - 8;
    // the row ends at its line end; a NUL or another control byte before it (a damaged byte,
    // IsDamagedByteW) means the row did not arrive whole
    size_t end = p, nul = std::u16string_view::npos;
    while (end < text.size()) {
#ifdef __SSE2__
        // eight printable characters (the usual ones) passed at once
        if (end + 8 <= text.size()) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + end));
            const __m128i printable = _mm_andnot_si128(_mm_cmpeq_epi16(chars, _mm_set1_epi16(0x7F)),
                                                       _mm_cmpgt_epi16(chars, _mm_set1_epi16(0x1F)));
            if (_mm_movemask_epi8(printable) == 0xFFFF) {
                end += 8;
                continue;
            }
        }
#endif
        const char16_t c = text[end];
        if (c == u'\r' || c == u'\n')
            break;
        if (IsDamagedByteW(c) && nul == std::u16string_view::npos)
            nul = end;
        ++end;
    }
    bool broken = nul != std::u16string_view::npos;
    // a ^Z with nothing but blanks after it is the end-of-file byte of a transfer, no damage
    if (broken && std::all_of(text.begin() + std::ptrdiff_t(nul), text.begin() + std::ptrdiff_t(end), IsTrailingBlankW))
        broken = false;
    if (nul != std::u16string_view::npos)
        end = nul;

    row.IsValid = 1;
    while (p < end) {
        if (end - p < wordLength - 1) {
            // blanks after the last word are allowed; anything else is a word that broke off
            row.CutShort = std::any_of(text.begin() + std::ptrdiff_t(p), text.begin() + std::ptrdiff_t(end),
                                       [](char16_t c) { return c != u' ' && c != u'\t'; });
            break;
        }
        if (!IsDigit(text[p]) || !IsDigit(text[p + 1])) {
            row.IsValid = 0;
            break;
        }
        GSIWORD& w = row.Words[row.WordCount];
        w.WordIndex = (text[p] - u'0') * 10 + (text[p + 1] - u'0');
        if (w.WordIndex == 11 || w.WordIndex == 41) {
            if (row.BlockNumber == -1)
                row.BlockNumber = BlockOf(text.substr(p + 2, 4));
            w.Unit = u'.';
        } else {
            w.Unit = text[p + 5];
        }
        const bool negative = text[p + 6] == u'-';
        const size_t d = p + 7;
        const std::u16string_view data = text[d] == u' ' ? std::u16string_view() : text.substr(d, dataLength);
        p = d + dataLength;
        if (p < end && (text[p] == u' ' || text[p] == u'\t'))
            ++p;
        else if (p < end && row.IsGsi16) {
            // a word of a GSI16 row runs into the next one: the row's words have the other width
            row.IsValid = 0;
            break;
        }

        bool ok = true;
        const TWordClass wordClass = ClassOf(w.WordIndex, extraDistances, extraAngles);
        switch (wordClass) {
        case TWordClass::Text:
            SetText(w, data);
            break;
        case TWordClass::Angle:
        case TWordClass::Distance: {
            double v = 0;
            ok = ReadDecimal(data, v);
            if (ok) {
                if (negative)
                    v = -v;
                ok = wordClass == TWordClass::Angle
                         ? GsiAngleToRadians(v, w.Unit, w.Value)
                         : GsiDistanceToMetres(v, w.Unit, w.Value);
            }
            break;
        }
        case TWordClass::None:
            break;
        }
        if (!ok) {
            row.IsValid = 0;
            break;
        }
        if (++row.WordCount == GSI_MAX_WORDS)
            break;
    }
    if (row.WordCount == 0 || broken)
        row.IsValid = 0;
    return 1;
}

bool ReadDamagedGsiRow(std::u16string_view text, const TGsiIndexSet& extraDistances, const TGsiIndexSet& extraAngles,
                       ORVIKGSIROW& row)
{
    std::memset(&row, 0, sizeof row);
    row.BlockNumber = -1;
    if (text.empty() || text[0] == u'@')
        return false;
    size_t p = 0;
    if (text[0] == u'*') {
        row.IsGsi16 = 1;
        p = 1;
    }
    const size_t wordLength = row.IsGsi16 ? 23 : 15; // without its blank
    size_t end = text.find_first_of(u"\r\n", p);
    if (end == std::u16string_view::npos)
        end = text.size();
    std::u16string one; // one word alone, as ParseGsiRow reads it
    ORVIKGSIROW single;
    int32_t firstBlock = -1; // the first word's block field, also when its data is damaged
    while (p < end && row.WordCount < GSI_MAX_WORDS) {
        if (text[p] == u' ' || text[p] == u'\t') {
            ++p;
            continue;
        }
        size_t q = p;
        while (q < end && text[q] != u' ' && text[q] != u'\t')
            ++q;
        const std::u16string_view token = text.substr(p, q - p);
        p = q;
        GSIWORD& w = row.Words[row.WordCount];
        bool read = token.size() == wordLength &&
                    std::none_of(token.begin(), token.end(), [](char16_t c) { return c < u' '; });
        if (read) {
            one.clear();
            if (row.IsGsi16)
                one.push_back(u'*');
            one.append(token);
            one.push_back(u' ');
            read = ParseGsiRow(one, extraDistances, extraAngles, single) && single.IsValid && single.WordCount == 1 &&
                   !single.CutShort;
        }
        if (read) {
            w = single.Words[0];
        } else {
            std::memset(&w, 0, sizeof w);
            w.WordIndex = -1;
            if (token.size() >= 2 && IsDigit(token[0]) && IsDigit(token[1]))
                w.WordIndex = (token[0] - u'0') * 10 + (token[1] - u'0');
            else
                for (size_t i = 0; i < 2 && i < token.size(); ++i)
                    w.Text[i] = token[i];
            row.DamagedWords |= uint16_t(1u << row.WordCount);
        }
        if (row.WordCount == 0 && token.size() >= 6)
            firstBlock = BlockOf(token.substr(2, 4));
        ++row.WordCount;
    }
    if (row.WordCount == 0)
        return false;
    GSIWORD& first = row.Words[0];
    if (first.WordIndex < 0) {
        // the kind of the row by its other words
        bool point = false, code = false;
        for (int32_t i = 1; i < row.WordCount; ++i) {
            const int32_t k = row.Words[i].WordIndex;
            point |= (k >= 21 && k <= 33) || (k >= 81 && k <= 88);
            code |= k >= 42 && k <= 49;
        }
        if (point != code) {
            first.WordIndex = point ? 11 : 41;
            first.Text[0] = first.Text[1] = 0;
        }
    }
    if (first.WordIndex == 11 || first.WordIndex == 41 || first.WordIndex < 0)
        row.BlockNumber = firstBlock;
    if (first.WordIndex == 11 || first.WordIndex == 41)
        first.Unit = u'.';
    // a first word whose block number reads is a point or code row's, whatever its index
    return firstBlock >= 0 ||
           std::any_of(row.Words, row.Words + row.WordCount, [](const GSIWORD& w) { return w.WordIndex >= 0; });
}

bool MayHaveLostGsiWord(const ORVIKGSIROW& row, int32_t index)
{
    // one damaged byte leaves one digit of an index: a word with neither is noise, not a word
    const auto fits = [](char16_t c, int32_t digit) { return !IsDigit(c) || c - u'0' == digit; };
    for (int32_t i = 0; i < row.WordCount && i < GSI_MAX_WORDS; ++i) {
        if (!IsDamagedGsiWord(row, i))
            continue;
        const GSIWORD& w = row.Words[i];
        const bool someDigit = IsDigit(w.Text[0]) || IsDigit(w.Text[1]);
        // the byte in place of a digit, or one put in front of the index (which moves its first
        // digit second)
        const bool replaced = fits(w.Text[0], index / 10) && fits(w.Text[1], index % 10);
        const bool pushed = !IsDigit(w.Text[0]) && w.Text[1] - u'0' == index / 10;
        if (w.WordIndex == index || (w.WordIndex < 0 && someDigit && (replaced || pushed)))
            return true;
    }
    return false;
}

bool HasReadGsiMeasurement(const ORVIKGSIROW& row)
{
    for (int32_t i = 0; i < row.WordCount && i < GSI_MAX_WORDS; ++i) {
        const int32_t k = row.Words[i].WordIndex;
        if (!IsDamagedGsiWord(row, i) && (k == 21 || k == 22 || (k >= 31 && k <= 33)))
            return true;
    }
    return false;
}

const GSIWORD* FindReadGsiWord(int32_t index, const ORVIKGSIROW& row)
{
    for (int32_t i = 0; i < row.WordCount && i < GSI_MAX_WORDS; ++i)
        if (row.Words[i].WordIndex == index && !IsDamagedGsiWord(row, i))
            return &row.Words[i];
    return nullptr;
}

int ReadGsiRow(IStream* stream, ORVIKGSIROW& row, CLWideStr* source)
{
    // one line's window at a time: the stream is left just after the line
    TGsiLineReader lines(stream, GSI_LINE_MAX);
    return lines.Next(row, source);
}

HRESULT ReadGsiRows(IStream* stream, TGsiRowList& rows)
{
    if (!stream)
        return E_POINTER;
    try {
        if (FAILED(stream->Seek(0, STREAM_SEEK_SET, nullptr)))
            return S_OK; // read errors end the reading as the end of the stream does
        TGsiLineReader lines(stream);
        TGsiRowItem item;
        while (lines.Next(item.Row, &item.Source))
            rows.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void FreeGsiRows(TGsiRowList& rows)
{
    TGsiRowList().swap(rows);
}

int FindGsiWord(int32_t wordIndex, const ORVIKGSIROW& row)
{
    for (int32_t i = 0; i < row.WordCount && i < GSI_MAX_WORDS; ++i)
        if (row.Words[i].WordIndex == wordIndex)
            return i;
    return -1;
}

bool GetGsiWord(int32_t wordIndex, const ORVIKGSIROW& row, GSIWORD& word)
{
    const int i = FindGsiWord(wordIndex, row);
    if (i < 0)
        return false;
    word = row.Words[i];
    return true;
}

bool GsiRowStartsWith(const ORVIKGSIROW& row, std::initializer_list<int32_t> indices)
{
    if (size_t(row.WordCount) < indices.size())
        return false;
    int32_t i = 0;
    for (int32_t index : indices)
        if (row.Words[i++].WordIndex != index)
            return false;
    return true;
}
