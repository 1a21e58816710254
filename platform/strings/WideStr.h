#pragma once
// CLWideStr: an owning UTF-16 text, the type into which every layer and plug-in interface
// assigns its text results. Linux wchar_t is 32-bit, so the unit is char16_t.

#include <QString>

#include <string>
#include <string_view>

class CLWideStr {
public:
    CLWideStr() = default;
    CLWideStr(const char16_t* text) { Assign(text); }
    CLWideStr(std::u16string_view text) : m_text(text) {}
    CLWideStr(const QString& text) : m_text(text.toStdU16String()) {}

    void Assign(const char16_t* text) { m_text = text ? std::u16string(text) : std::u16string(); }
    void Assign(std::u16string_view text) { m_text.assign(text); }
    void Assign(const QString& text) { m_text = text.toStdU16String(); }
    void Clear() { m_text.clear(); }

    // Zero-ended text; never null.
    const char16_t* c_str() const { return m_text.c_str(); }
    size_t Length() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::u16string& Str() const { return m_text; }
    std::u16string& Str() { return m_text; }
    QString ToQString() const { return QString::fromStdU16String(m_text); }
    operator std::u16string_view() const { return m_text; }

    friend bool operator==(const CLWideStr& a, const CLWideStr& b) { return a.m_text == b.m_text; }

private:
    std::u16string m_text;
};

// The string library's assignment calls, kept for the callers that use them.
inline void LStrAssignWSzStrW(CLWideStr& h, const char16_t* text) { h.Assign(text); }
inline void LStrAssignW(CLWideStr& h, const CLWideStr& from) { h = from; }

// QString <-> zero-ended UTF-16 text.
inline QString QStringFromW(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }

// A blank as the readers trim it: a space, a tab or a line end. No other control byte is a
// blank: a NUL is a byte a cable or a card damaged, and one flipped bit makes a digit a control
// byte ('1' becomes 0x11); trimmed away at a field's edge, either would let the rest of the field
// pass for a whole number, name or label (<0x11>01.789 read as 1.789).
constexpr bool IsBlankW(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
// A blank at a text's end: also the end-of-file byte (^Z) a transfer writes after the data.
constexpr bool IsTrailingBlankW(char16_t c) { return IsBlankW(c) || c == u'\x1A'; }
// A byte a cable or a card damaged, never part of a name, a code, a label or a number: a NUL, any
// other control byte but the blanks, and DEL.
constexpr bool IsDamagedByteW(char16_t c) { return (c < u' ' && !IsBlankW(c)) || c == u'\x7F'; }

// The text without the blanks at both ends (IsBlankW; at its end also ^Z).
inline std::u16string_view TrimBlanksW(std::u16string_view text)
{
    size_t b = 0, e = text.size();
    while (e > b && IsTrailingBlankW(text[e - 1]))
        --e;
    while (b < e && IsBlankW(text[b]))
        ++b;
    return text.substr(b, e - b);
}
// The text without the blanks at its end (a padded or tab-ended line, a trailing ^Z).
inline std::u16string_view TrimTrailingBlanksW(std::u16string_view text)
{
    while (!text.empty() && IsTrailingBlankW(text.back()))
        text.remove_suffix(1);
    return text;
}
// The text without the blanks at its start.
inline std::u16string_view TrimLeadingBlanksW(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlankW(text[i]))
        ++i;
    return text.substr(i);
}
// Whether the text holds a damaged byte (IsDamagedByteW) before its trailing blanks: such a
// field is damaged, whatever stands around the byte.
inline bool HasDamagedByteW(std::u16string_view text)
{
    for (const char16_t c : TrimTrailingBlanksW(text))
        if (IsDamagedByteW(c))
            return true;
    return false;
}
// The string library's trim call: drops the blanks at both ends of the handle's text.
inline void LStrTrimW(CLWideStr& h)
{
    h.Assign(std::u16string(TrimBlanksW(h.Str())));
}
