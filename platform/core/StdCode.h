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
