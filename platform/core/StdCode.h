#pragma once
// The core library's code value: the key of the codes databases, made from a text or an integer.

#include <QString>

#include <cstdint>

namespace CodesDB {

class TBrvStdCode {
public:
    TBrvStdCode() = default;
    explicit TBrvStdCode(const QString& text) : m_text(text) {}
    explicit TBrvStdCode(int32_t value) : m_text(QString::number(value)) {}

    QString AsString() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }
    friend bool operator==(const TBrvStdCode& a, const TBrvStdCode& b) { return a.m_text == b.m_text; }

private:
    QString m_text;
};

} // namespace CodesDB
