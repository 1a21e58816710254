/*
 * Shows and reads a plain real through the shared number text functions; any negative count of
 * decimals is stored as the single value -1.
 */
#include "platform/numbers/CBrvReal.h"

#include "platform/numbers/NumTextOf.h"

CBrvReal::CBrvReal(QLineEdit* control, double* value, int decimals)
    : CBrvNoRealObj(control, value), m_Decimals(decimals < 0 ? -1 : decimals)
{
}

QString CBrvReal::Format(double value) const
{
    return QString::fromStdU16String(NumPlainText(value, m_Decimals));
}

double CBrvReal::Scan(const QString& text, bool& ok) const
{
    return NumPlainScan(reinterpret_cast<const char16_t*>(text.utf16()), ok);
}
