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

// A blank as the readers trim it: a space, a tab, a line end, a padding or end-of-file control
// byte (U+0001..U+0020). A NUL is no blank: it is a byte a cable or a card damaged, and trimming
// it away would let the rest of a field pass for a whole number, name or label.
constexpr bool IsBlankW(char16_t c) { return c != 0 && c <= u' '; }

// The text without the blanks at both ends (IsBlankW).
inline std::u16string_view TrimBlanksW(std::u16string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlankW(text[b]))
        ++b;
    while (e > b && IsBlankW(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}
// The text without the blanks at its end (a padded or tab-ended line).
inline std::u16string_view TrimTrailingBlanksW(std::u16string_view text)
{
    while (!text.empty() && IsBlankW(text.back()))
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
// Whether the text holds a NUL: a damaged byte, never part of a name, a code, a label or a number.
inline bool HasNulW(std::u16string_view text) { return text.find(char16_t(0)) != std::u16string_view::npos; }
// The string library's trim call: drops the blanks at both ends of the handle's text.
inline void LStrTrimW(CLWideStr& h)
{
    h.Assign(std::u16string(TrimBlanksW(h.Str())));
}
