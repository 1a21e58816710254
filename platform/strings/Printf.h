#pragma once
// C printf formatting of texts with type-checked values: the program's message texts are
// printf formats ("%s", "%d", "%ld", "%.3f", "%-16s" ...), and their values come from C++
// callers, so each value carries its kind instead of travelling through C varargs.
// Numbers are formatted as C does in the "C" locale ('.' decimal point) whatever the user's
// locale; a value of the wrong kind for its conversion is converted, never reinterpreted.

#include "platform/strings/WideStr.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

class TFmtArg {
public:
    enum class Kind : uint8_t { Int, Real, Text, Null };

    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) TFmtArg(T v)
        : m_kind(Kind::Int), m_int(static_cast<int64_t>(v))
    {
    }
    TFmtArg(bool v) : m_kind(Kind::Int), m_int(v ? 1 : 0) {}
    TFmtArg(double v) : m_kind(Kind::Real), m_real(v) {}
    TFmtArg(float v) : m_kind(Kind::Real), m_real(v) {}
    TFmtArg(const QString& v) : m_kind(Kind::Text), m_text(v) {}
    TFmtArg(QStringView v) : m_kind(Kind::Text), m_text(v.toString()) {}
    TFmtArg(const CLWideStr& v) : m_kind(Kind::Text), m_text(v.ToQString()) {}
    // A null text pointer prints as nothing.
    TFmtArg(const char16_t* v) : m_kind(v ? Kind::Text : Kind::Null), m_text(v ? QString::fromUtf16(v) : QString()) {}
    // 8-bit texts are Windows-1252.
    TFmtArg(const char* v);
    TFmtArg(const QByteArray& v);
    TFmtArg(std::nullptr_t) : m_kind(Kind::Null) {}

    Kind kind() const { return m_kind; }
    // The value as the conversion wants it.
    int64_t AsInt() const;
    double AsReal() const;
    QString AsText() const;

private:
    Kind m_kind;
    int64_t m_int = 0;
    double m_real = 0.0;
    QString m_text;
};

// The format with its conversions replaced by the values in order. A conversion without a
// value prints as nothing; an unknown conversion is copied as it stands.
QString FormatPrintf(QStringView format, std::span<const TFmtArg> args);
inline QString FormatPrintf(QStringView format, std::initializer_list<TFmtArg> args)
{
    return FormatPrintf(format, std::span<const TFmtArg>(args.begin(), args.size()));
}

// A real as C's "%.*f" gives it in the "C" locale.
QString FormatFixedC(double value, int decimals);
