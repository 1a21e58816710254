/*
 * Defines the 16-byte id by which interfaces are named, with its comparison, text conversion and
 * hash. One constexpr template does the parsing, so an id written as a literal and one read at run
 * time follow the same rules. MakeGuid uses it during compilation and turns failure into an error,
 * while the GuidFromString functions report failure to the caller.
 */
#pragma once
// 128-bit interface and class ids with the Windows text form "{8-4-4-4-12}".

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    uint8_t Data4[8] = {};

    friend constexpr bool operator==(const GUID& a, const GUID& b) noexcept
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
    friend constexpr bool operator!=(const GUID& a, const GUID& b) noexcept { return !(a == b); }
    friend bool operator<(const GUID& a, const GUID& b) noexcept;
};
// 4 + 2 + 2 + 8 bytes leave no room for padding, which the bytewise ordering and hash rely on.
static_assert(sizeof(GUID) == 16, "GUID is exchanged with its byte layout");

using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFGUID = const GUID&;

inline constexpr GUID GUID_NULL{};

namespace gemra_detail {
// Gives -1 for a character that is no hex digit, so callers must test the sign before using the
// value.
constexpr int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, any letter case).
template <class Ch>
constexpr std::optional<GUID> ParseGuid(std::basic_string_view<Ch> s)
{
    // 38 characters must have both braces, which are then cut off; a text with just one brace has
    // 37 and fails the next length test.
    if (s.size() == 38) {
        if (s.front() != Ch('{') || s.back() != Ch('}'))
            return std::nullopt;
        s = s.substr(1, 36);
    }
    if (s.size() != 36)
        return std::nullopt;
    uint8_t bytes[16] = {};
    // Counts hex digits without the dashes, so it runs from 0 to 31 and half of it is the byte
    // index.
    int nibble = 0;
    for (size_t i = 0; i < 36; ++i) {
        const bool dashPos = (i == 8 || i == 13 || i == 18 || i == 23);
        const auto c = s[i];
        if (dashPos) {
            if (c != Ch('-'))
                return std::nullopt;
            continue;
        }
        // Tested before the cast to char: the wide character 0x0141 would otherwise shrink to 0x41
        // and pass as the digit A.
        if (c < 0 || c > 0x7F)
            return std::nullopt;
        const int v = HexDigit(static_cast<char>(c));
        if (v < 0)
            return std::nullopt;
        // The first digit of a pair fills the high half: for "3F", 0x30 is stored first and 0x0F
        // is then merged in, giving 0x3F.
        bytes[nibble / 2] = static_cast<uint8_t>(bytes[nibble / 2] | (nibble % 2 == 0 ? v << 4 : v));
        ++nibble;
    }
    GUID g;
    // The text has the highest byte first, so the numbers are built by shifts, whatever the
    // machine's byte order: 6B 3F 2A 71 becomes 0x6B3F2A71.
    g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    return g;
}
} // namespace gemra_detail

// A GUID from its text at compile time; a malformed literal does not compile.
consteval GUID MakeGuid(const char* text)
{
    std::string_view sv(text);
    auto g = gemra_detail::ParseGuid<char>(sv);
    // A throw reached in constant evaluation is not allowed, and that is what stops the
    // compilation.
    if (!g)
        throw "malformed GUID literal";
    return *g;
}

// Text and GUID both ways; parsing accepts braces or not and any letter case.
std::optional<GUID> GuidFromString(std::string_view text);
std::optional<GUID> GuidFromString(std::u16string_view text);
// On false, out keeps its former value.
bool GuidFromString(std::u16string_view text, GUID& out);
// "{8-4-4-4-12}" in upper case, as Windows prints it.
std::string GuidToString(const GUID& g);
std::u16string GuidToWString(const GUID& g);

struct GuidHash {
    size_t operator()(const GUID& g) const noexcept;
};

// Lets GUID be a key in the standard unordered containers without naming a hasher.
template <>
struct std::hash<GUID> : GuidHash {
};
