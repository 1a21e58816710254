/*
 * Carries a bound double to text and back through the subclass's Format and Scan. A failed scan
 * leaves the double alone, and with none bound reading still succeeds.
 */
#include "platform/numbers/CBrvNoRealObj.h"

CBrvNoRealObj::CBrvNoRealObj(QLineEdit* control, double* value) : CBrvNoBaseObj(control), m_Value(value) {}

QString CBrvNoRealObj::ShowValue()
{
    if (!m_Value)
        return QString();
    m_ShownValue = *m_Value;
    return Format(m_ShownValue);
}

bool CBrvNoRealObj::ReadText(const QString& text)
{
    if (!m_Value)
        return true;
    bool ok = false;
    const double v = Scan(text, ok);
    if (ok)
        *m_Value = v;
    return ok;
}

void CBrvNoRealObj::RestoreShown()
{
    if (m_Value)
        *m_Value = m_ShownValue;
}
