/*
 * Orders, hashes and prints GUIDs, and parses them through the header's template for narrow and
 * wide text alike.
 */
#include "platform/com/Guid.h"

#include <cstdio>
#include <cstring>

bool operator<(const GUID& a, const GUID& b) noexcept
{
    // Compares bytes as they lie in memory, so on a little-endian machine Data1 0x100 sorts before
    // 0x1, unlike the printed text.
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

std::optional<GUID> GuidFromString(std::string_view text)
{
    return gemra_detail::ParseGuid<char>(text);
}

std::optional<GUID> GuidFromString(std::u16string_view text)
{
    return gemra_detail::ParseGuid<char16_t>(text);
}

bool GuidFromString(std::u16string_view text, GUID& out)
{
    auto g = GuidFromString(text);
    if (!g)
        return false;
    out = *g;
    return true;
}

std::string GuidToString(const GUID& g)
{
    // The text takes 38 characters and a terminating zero.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

std::u16string GuidToWString(const GUID& g)
{
    const std::string s = GuidToString(g);
    return std::u16string(s.begin(), s.end());
}

size_t GuidHash::operator()(const GUID& g) const noexcept
{
    uint64_t a, b;
    std::memcpy(&a, &g, 8);
    std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
    // Multiplying one half first keeps GUIDs whose halves are merely swapped from regularly
    // sharing a hash.
    return std::hash<uint64_t>()(a ^ (b * 0x9E3779B97F4A7C15ull));
}
