#include "platform/strings/Cp1252.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// 0x80..0x9F; the undefined bytes keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

char16_t Cp1252ToUnicode(uint8_t byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHigh[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == unit)
            return 0x80 + i;
    return -1;
}

std::string U16ToCp1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        const int b = UnicodeToCp1252(u);
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}

std::u16string Cp1252ToU16(std::string_view bytes)
{
    std::u16string out;
    AppendCp1252ToU16(bytes, out);
    return out;
}

void AppendCp1252ToU16(std::string_view bytes, std::u16string& out)
{
    const size_t at = out.size();
    const size_t n = bytes.size();
    out.resize(at + n);
    char16_t* o = out.data() + at;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t i = 0;
    while (i < n) {
        // plain ASCII (the usual text of a file) widened 16 bytes at a time
        if (i + 16 <= n) {
#ifdef __SSE2__
            const __m128i bytes16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            if (_mm_movemask_epi8(bytes16) == 0) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_unpacklo_epi8(bytes16, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), _mm_unpackhi_epi8(bytes16, zero));
                i += 16;
                continue;
            }
#else
            uint64_t a, b;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, s + i + 8, 8);
            if (((a | b) & 0x8080808080808080ull) == 0) {
                for (size_t k = 0; k < 16; ++k)
                    o[i + k] = char16_t(s[i + k]);
                i += 16;
                continue;
            }
#endif
        }
        const uint8_t b = s[i];
        o[i++] = b >= 0x80 && b <= 0x9F ? kHigh[b - 0x80] : char16_t(b);
    }
}

QByteArray QStringToCp1252(const QString& text)
{
    const std::string s = U16ToCp1252(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString QStringFromCp1252(std::string_view bytes)
{
    return QString::fromStdU16String(Cp1252ToU16(bytes));
}

QString QStringFromCp1252(const QByteArray& bytes)
{
    return QStringFromCp1252(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Whether the byte continues a UTF-8 sequence within [low, high].
static bool Continues(std::string_view bytes, size_t at, uint8_t low = 0x80, uint8_t high = 0xBF)
{
    if (at >= bytes.size())
        return false;
    const uint8_t b = uint8_t(bytes[at]);
    return b >= low && b <= high;
}

// UTF-8 added to the end of out as UTF-16. A byte that does not begin a well-formed sequence
// (an overlong form, a surrogate, a sequence cut short, a stray continuation byte) is read as
// the code page reads it, one byte one character: a file its editor marked UTF-8 and then got an
// 8-bit line pasted in keeps every letter.
void AppendUtf8ToU16(std::string_view bytes, std::u16string& out)
{
    // the plain ASCII in front (most rows are all of it) is widened as the code page widens it
    size_t ascii = 0;
    for (uint64_t w = 0; ascii + 8 <= bytes.size(); ascii += 8) {
        std::memcpy(&w, bytes.data() + ascii, 8);
        if (w & 0x8080808080808080ull)
            break;
    }
    while (ascii < bytes.size() && uint8_t(bytes[ascii]) < 0x80)
        ++ascii;
    AppendCp1252ToU16(bytes.substr(0, ascii), out);
    for (size_t i = ascii; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        if (b < 0x80) {
            out.push_back(char16_t(b));
            ++i;
            continue;
        }
        char32_t c = 0;
        size_t length = 0;
        if (b >= 0xC2 && b <= 0xDF && Continues(bytes, i + 1)) {
            c = b & 0x1F;
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF &&
                   Continues(bytes, i + 1, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF) &&
                   Continues(bytes, i + 2)) {
            c = b & 0x0F;
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4 &&
                   Continues(bytes, i + 1, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) &&
                   Continues(bytes, i + 2) && Continues(bytes, i + 3)) {
            c = b & 0x07;
            length = 4;
        } else {
            out.push_back(Cp1252ToUnicode(b));
            ++i;
            continue;
        }
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (uint8_t(bytes[i + k]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
        i += length;
    }
}
