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
    // Codes name the same entity whatever the case of their letters.
    bool IsSameCode(const TBrvStdCode& other) const
    {
        return m_text.compare(other.m_text, Qt::CaseInsensitive) == 0;
    }
    bool StartsWithIC(const QString& prefix) const { return m_text.startsWith(prefix, Qt::CaseInsensitive); }
    // The next incremental code: the trailing number grows by one and keeps its width ("100" ->
    // "101", "A009" -> "A010", "P99" -> "P100"); a code without a trailing number gets "1".
    TBrvStdCode& MakeNext()
    {
        qsizetype start = m_text.size();
        while (start > 0 && m_text[start - 1] >= QLatin1Char('0') && m_text[start - 1] <= QLatin1Char('9'))
            --start;
        if (start == m_text.size()) {
            m_text += QLatin1Char('1');
            return *this;
        }
        // Carry by hand: the digits may be longer than any integer type holds.
        QString digits = m_text.mid(start);
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits[i] != QLatin1Char('9')) {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
            digits[i] = QLatin1Char('0');
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        m_text = m_text.left(start) + digits;
        return *this;
    }
    // The next duplicate of the code: "100" -> "100(2)" -> "100(3)".
    TBrvStdCode& MakeDuplicate()
    {
        if (m_text.endsWith(QLatin1Char(')'))) {
            const qsizetype open = m_text.lastIndexOf(QLatin1Char('('));
            bool ok = false;
            const int n = open >= 0 ? m_text.mid(open + 1, m_text.size() - open - 2).toInt(&ok) : 0;
            if (ok && n >= 1 && open + 2 < m_text.size()) {
                m_text = m_text.left(open) + QStringLiteral("(%1)").arg(n + 1);
                return *this;
            }
        }
        m_text += QStringLiteral("(2)");
        return *this;
    }
    friend bool operator==(const TBrvStdCode& a, const TBrvStdCode& b) { return a.m_text == b.m_text; }

private:
    QString m_text;
};

} // namespace CodesDB
