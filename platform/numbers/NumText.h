#pragma once
// Inside the number layer: the lexer of number texts and the plain formatting shared by the
// scanners, the formatters and the conversions.

#include <string>
#include <string_view>

namespace numtext {

inline bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0;
}

// A decimal number as written: sign, digits before and after the point, exponent.
struct LexedNumber {
    bool negative = false;
    bool explicitSign = false;
    std::string intDigits;
    std::string fracDigits;
    bool hasPoint = false;
    bool hasExp = false;
    int exponent = 0;
};

// Reads [sign] digits [('.'|',') digits] [e [sign] digits] at pos (at least one digit); pos is
// moved past it. False, pos unchanged, when no number starts there.
bool LexNumber(std::u16string_view text, size_t& pos, LexedNumber& out, bool allowExp);
// The double nearest to the written number; false when it is beyond the doubles.
bool LexedToDouble(const LexedNumber& n, double& value);

// "%.*f" with no "-0.000"; false for decimals outside 0..17 or a non-finite value.
bool FormatFixed(double v, int decimals, std::string& out);
// Shortest text that reads back to the same double, without an exponent for ordinary magnitudes.
bool FormatShortest(double v, std::string& out);
// The same texts written into [out, end) without allocating: the end of the text, or null
// where the forms above give false or the text does not fit.
char* FormatFixedTo(double v, int decimals, char* out, char* end);
char* FormatShortestTo(double v, char* out, char* end);
// FormatFixedTo through the standard library alone: the reference the fast path is held to.
char* FormatFixedLibraryTo(double v, int decimals, char* out, char* end);

std::u16string AsciiToU16(std::string_view s);
std::u16string Utf8ToU16(const std::string& s);
// Copies a text with its ending zero into a caller's buffer (capacity counts the zero); a text that
// does not fit leaves the buffer empty and gives false.
template <class C> bool CopyToBuffer(const std::basic_string<C>& text, C* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return false;
    if (text.size() + 1 > size_t(capacity)) {
        buffer[0] = 0;
        return false;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return true;
}

// Compares ASCII letters without regard to case, other characters exactly.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);

} // namespace numtext
