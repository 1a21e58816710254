/*
 * Shows a bound integer in decimal and keeps a copy of it, which an untouched box later writes
 * back.
 */
#include "platform/numbers/CBrvInteger.h"

#include "platform/numbers/NumFmt.h"

CBrvInteger::CBrvInteger(QLineEdit* control, int* value) : CBrvNoBaseObj(control), m_Value(value) {}

QString CBrvInteger::ShowValue()
{
    if (!m_Value)
        return QString();
    m_ShownValue = *m_Value;
    return QString::number(m_ShownValue);
}

bool CBrvInteger::ReadText(const QString& text)
{
    if (!m_Value)
        return true;
    int32_t v = 0;
    uint32_t error = 0;
    numIntScanW(reinterpret_cast<const char16_t*>(text.utf16()), &v, &error);
    // The parse went into a local, so a refused text leaves the bound value as it was.
    if (error)
        return false;
    *m_Value = v;
    return true;
}

void CBrvInteger::RestoreShown()
{
    if (m_Value)
        *m_Value = m_ShownValue;
}
