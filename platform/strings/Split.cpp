#include "platform/strings/Split.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

int32_t LStrToIntDefW(std::u16string_view text, int32_t def)
{
    const std::u16string_view t = TrimBlanksW(text);
    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    if (i == t.size())
        return def;
    int64_t value = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return def;
        value = value * 10 + (t[i] - u'0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return def;
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return def;
    return int32_t(value);
}

double LStrToDoubleDefW(std::u16string_view text, double def)
{
    const std::u16string_view t = TrimBlanksW(text);
    // Plain ASCII only: any other character makes the text unreadable.
    char buffer[64];
    if (t.empty() || t.size() >= sizeof(buffer))
        return def;
    for (size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return def;
        buffer[i] = char(c);
    }
    // from_chars takes no '+' sign.
    const char* begin = buffer[0] == '+' && t.size() > 1 && buffer[1] != '-' && buffer[1] != '+' ? buffer + 1 : buffer;
    double value = 0;
    const auto [end, ec] = std::from_chars(begin, buffer + t.size(), value);
    if (ec != std::errc() || end != buffer + t.size() || !std::isfinite(value))
        return def;
    return value;
}

void LStrReplaceW(CLWideStr& h, std::u16string_view from, std::u16string_view to)
{
    if (from.empty())
        return;
    const std::u16string& s = h.Str();
    std::u16string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::u16string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out.append(to);
    }
    out.append(s, pos, std::u16string::npos);
    h.Assign(out);
}

const char16_t* LStrPosPtrW(const char16_t* text, const char16_t* sub)
{
    static const char16_t kEmpty[1] = {0};
    const std::u16string_view t = text ? std::u16string_view(text) : std::u16string_view();
    const std::u16string_view s = sub ? std::u16string_view(sub) : std::u16string_view();
    const size_t at = t.find(s);
    if (at == std::u16string_view::npos)
        return nullptr;
    return text ? text + at : kEmpty;
}

void SplitBySepExW(std::u16string_view text, char16_t separator, int32_t option, std::vector<std::u16string>& fields,
                   int32_t limit)
{
    size_t count = 0;
    for (size_t pos = 0; !text.empty();) {
        if (limit > 0 && count == size_t(limit))
            break;
        const size_t end = text.find(separator, pos);
        std::u16string_view field =
            text.substr(pos, end == std::u16string_view::npos ? std::u16string_view::npos : end - pos);
        if (option == SPLIT_TRIM)
            field = TrimBlanksW(field);
        // the fields of the last call keep their buffers: a reader splitting row after row
        // allocates only for fields longer than any before
        if (count < fields.size())
            fields[count].assign(field);
        else
            fields.emplace_back(field);
        ++count;
        if (end == std::u16string_view::npos)
            break;
        pos = end + 1;
    }
    fields.resize(count);
}

namespace {

// The field [first, last) of the text without blanks at both ends, as TrimBlanksW gives it.
inline std::u16string_view TrimmedField(const char16_t* t, size_t first, size_t last)
{
    return TrimBlanksW(std::u16string_view(t + first, last - first));
}

// The separators among the count characters from t (at most 64) as a mask, bit k for t[k].
inline uint64_t SeparatorMask(const char16_t* t, size_t count, char16_t separator)
{
    uint64_t hits = 0;
    size_t k = 0;
#ifdef __SSE2__
    // sixteen characters a step, packed to one byte each for a single mask
    const __m128i sep = _mm_set1_epi16(short(separator));
    for (; k + 16 <= count; k += 16) {
        const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k)), sep);
        const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k + 8)), sep);
        hits |= uint64_t(unsigned(_mm_movemask_epi8(_mm_packs_epi16(a, b)))) << k;
    }
#endif
    for (; k < count; ++k)
        hits |= uint64_t(t[k] == separator) << k;
    return hits;
}

} // namespace

void SplitTrimmedViewsW(std::u16string_view text, char16_t separator, std::vector<std::u16string_view>& fields)
{
    fields.clear();
    if (text.empty())
        return;
    // readers split every row of a file: the separators of up to 64 characters are found at
    // once, without a branch on each, and every one ends a field; the end of the text ends the
    // last one, which is empty after a last separator
    const char16_t* const t = text.data();
    const size_t n = text.size();
    size_t first = 0;
    for (size_t p = 0; p < n; p += 64) {
        for (uint64_t hits = SeparatorMask(t + p, std::min<size_t>(64, n - p), separator); hits; hits &= hits - 1) {
            const size_t at = p + size_t(std::countr_zero(hits));
            fields.push_back(TrimmedField(t, first, at));
            first = at + 1;
        }
    }
    fields.push_back(TrimmedField(t, first, n));
}

std::vector<std::u16string> SplitBySepExW(std::u16string_view text, char16_t separator, int32_t option, int32_t limit)
{
    std::vector<std::u16string> fields;
    SplitBySepExW(text, separator, option, fields, limit);
    return fields;
}

std::vector<std::u16string> SplitBySepW(std::u16string_view text, char16_t separator, int32_t limit)
{
    return SplitBySepExW(text, separator, SPLIT_KEEP, limit);
}

std::u16string_view ColumnsW(std::u16string_view text, int32_t from, int32_t to)
{
    if (from < 1)
        from = 1;
    if (to < from || size_t(from) > text.size())
        return {};
    return text.substr(size_t(from - 1), size_t(to - from + 1));
}

std::vector<std::u16string> SplitByFixedLayoutExW(std::u16string_view text, std::span<const TFixedColumn> layout)
{
    std::vector<std::u16string> fields;
    fields.reserve(layout.size());
    for (const TFixedColumn& c : layout)
        fields.emplace_back(c.width > 0 ? ColumnsW(text, c.start, c.start + c.width - 1) : std::u16string_view());
    return fields;
}
