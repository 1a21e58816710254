/*
 * Expands printf-style formats into a QString from a list of arguments that each know their own
 * kind. FormatPrintf walks the format once, takes arguments from left to right and rebuilds each
 * specification in a normalised form. Numeric conversions go on to CFormat, which runs snprintf
 * under the "C" locale, while characters and text are padded here as UTF-16. An argument of the
 * wrong kind is converted by TFmtArg and a missing one counts as zero or empty, so a format that
 * doesn't match its arguments never makes snprintf read a value of another type.
 */
#include "platform/strings/Printf.h"

#include "platform/strings/Cp1252.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>

namespace {

// Numbers go through the C library under the "C" locale of this thread only: Qt sets the
// process locale from the environment, which would turn the decimal point into a comma.
class TCLocaleScope {
public:
    TCLocaleScope()
    {
        // Created once, on first use, and kept for the life of the process. If creation fails, the
        // thread's locale stays as it is and the destructor has nothing to restore.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        m_old = cLocale ? uselocale(cLocale) : locale_t(nullptr);
    }
    ~TCLocaleScope()
    {
        if (m_old)
            uselocale(m_old);
    }

private:
    locale_t m_old;
};

// The conversion and length modifier in spec must match the type of value: "lld" for long long,
// "ll" plus the letter for unsigned long long, a bare letter for double.
QString CFormat(const std::string& spec, auto value)
{
    TCLocaleScope scope;
    char small[128];
    // snprintf returns the full length without the terminator even when it cuts the text, so 127
    // characters fit in small and 128 take the second pass with an exact buffer.
    const int n = std::snprintf(small, sizeof small, spec.c_str(), value);
    if (n < 0)
        return {};
    if (n < static_cast<int>(sizeof small))
        return QString::fromLatin1(small, n);
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), value);
    return QString::fromLatin1(big.data(), n);
}

// Formats are outside input (message files): a width or precision beyond this is a damaged
// format, not a wish for gigabytes of padding.
constexpr int kMaxFieldWidth = 4096;

// The limits are symmetric, so the caller can negate a negative width without overflow.
int ClampField(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, -kMaxFieldWidth, kMaxFieldWidth));
}

// Digits of a width or precision, saturating at the cap instead of overflowing.
int ReadField(QStringView format, qsizetype& i)
{
    int value = 0;
    while (i < format.size() && format[i].isDigit()) {
        // Capping at every digit keeps the product at 40969 or less, and the loop still consumes
        // the remaining digits: "99999" gives 4096 and leaves none behind as text.
        value = std::min(kMaxFieldWidth, value * 10 + format[i].digitValue());
        ++i;
    }
    return value;
}

QString Pad(QString text, int width, bool left)
{
    if (width > text.size()) {
        const QString fill(width - text.size(), u' ');
        text = left ? text + fill : fill + text;
    }
    return text;
}

} // namespace

// A null pointer becomes Kind::Null, which reads as empty text or as zero.
TFmtArg::TFmtArg(const char* v) : m_kind(v ? Kind::Text : Kind::Null)
{
    if (v)
        m_text = QStringFromCp1252(std::string_view(v));
}

TFmtArg::TFmtArg(const QByteArray& v) : m_kind(Kind::Text), m_text(QStringFromCp1252(v)) {}

int64_t TFmtArg::AsInt() const
{
    switch (m_kind) {
    case Kind::Int:
        return m_int;
    case Kind::Real:
        // Converting a double outside the int64_t range is undefined, so NaN, infinities and
        // magnitudes from 9.2e18 up, just below 2^63, give 0.
        return std::isfinite(m_real) && std::fabs(m_real) < 9.2e18 ? static_cast<int64_t>(m_real) : 0;
    default:
        return 0;
    }
}

double TFmtArg::AsReal() const
{
    switch (m_kind) {
    case Kind::Int:
        return static_cast<double>(m_int);
    case Kind::Real:
        return m_real;
    default:
        return 0.0;
    }
}

QString TFmtArg::AsText() const
{
    switch (m_kind) {
    case Kind::Text:
        return m_text;
    case Kind::Int:
        return QString::number(m_int);
    case Kind::Real:
        return FormatFixedC(m_real, 6);
    default:
        return {};
    }
}

QString FormatFixedC(double value, int decimals)
{
    return CFormat("%." + std::to_string(std::clamp(decimals, 0, kMaxFieldWidth)) + "f", value);
}

QString FormatPrintf(QStringView format, std::span<const TFmtArg> args)
{
    QString out;
    out.reserve(format.size() + 16);
    size_t next = 0;
    // Once the arguments run out this returns null, and each caller substitutes zero or empty
    // text.
    auto take = [&]() -> const TFmtArg* { return next < args.size() ? &args[next++] : nullptr; };
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        // Remembers the percent sign so that an unfinished or unknown specification can be copied
        // out as written.
        const qsizetype start = i++;
        if (i < n && format[i] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        std::string flags;
        while (i < n && QStringView(u"-+ #0").contains(format[i]))
            flags += static_cast<char>(format[i++].unicode());
        int width = -1;
        if (i < n && format[i] == u'*') {
            const TFmtArg* a = take();
            width = a ? ClampField(a->AsInt()) : 0;
            // As in C, a negative width argument means left alignment: -5 for "%*d" becomes
            // "%-5lld".
            if (width < 0) {
                flags += '-';
                width = -width;
            }
            ++i;
        } else if (i < n && format[i].isDigit()) {
            width = ReadField(format, i);
        }
        int precision = -1;
        if (i < n && format[i] == u'.') {
            ++i;
            precision = 0;
            if (i < n && format[i] == u'*') {
                const TFmtArg* a = take();
                precision = a ? std::max(0, ClampField(a->AsInt())) : 0;
                ++i;
            } else {
                precision = ReadField(format, i);
            }
        }
        // Length modifiers say nothing here: every value carries its own kind.
        while (i < n && QStringView(u"hlLqjztwI6432").contains(format[i]))
            ++i;
        // The format ended inside a specification, so "50%" keeps its percent sign.
        if (i >= n) {
            out += format.mid(start);
            break;
        }
        const char16_t conv = format[i++].unicode();
        // Rebuilt from the parsed parts with the modifiers dropped: "%-8.3I64d" becomes "%-8.3",
        // and the case below adds "lld".
        std::string spec = "%" + flags;
        if (width >= 0)
            spec += std::to_string(width);
        if (precision >= 0)
            spec += "." + std::to_string(precision);
        const bool left = flags.find('-') != std::string::npos;
        switch (conv) {
        case u'd':
        case u'i': {
            const TFmtArg* a = take();
            out += CFormat(spec + "lld", static_cast<long long>(a ? a->AsInt() : 0));
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            const TFmtArg* a = take();
            // unsigned conversions of a 32-bit value, as the program's ints are
            const auto v = static_cast<unsigned long long>(static_cast<uint32_t>(a ? a->AsInt() : 0));
            // An argument of -1 arrives as 4294967295, so "%x" prints ffffffff and not sixteen
            // digits.
            out += CFormat(spec + "ll" + static_cast<char>(conv), v);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G': {
            const TFmtArg* a = take();
            out += CFormat(spec + static_cast<char>(conv), a ? a->AsReal() : 0.0);
            break;
        }
        case u'c':
        case u'C': {
            // Text gives its first UTF-16 unit, and a number is taken as the unit itself.
            const TFmtArg* a = take();
            QString s;
            if (a && a->kind() == TFmtArg::Kind::Text)
                s = a->AsText().left(1);
            else if (a)
                s = QChar(static_cast<char16_t>(a->AsInt()));
            out += Pad(s, width, left);
            break;
        }
        case u's':
        case u'S': {
            const TFmtArg* a = take();
            QString s = a ? a->AsText() : QString();
            // Precision cuts before the padding is added: "%5.2s" with "abc" gives three spaces
            // and "ab".
            if (precision >= 0)
                s.truncate(precision);
            out += Pad(s, width, left);
            break;
        }
        default:
            // Unknown letters, "%n" and "%p" among them, never reach snprintf and take no argument
            // beyond those for a star.
            out += format.mid(start, i - start);
            break;
        }
    }
    return out;
}
