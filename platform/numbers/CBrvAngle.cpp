/*
 * Turns an angle field's radians into box text and back, passing the field's unit code to both
 * conversions but its decimal count only to formatting.
 */
#include "platform/numbers/CBrvAngle.h"

#include "platform/numbers/NumTextOf.h"

CBrvAngle::CBrvAngle(QLineEdit* control, double* value, int decimals, int unit)
    : CBrvNoRealObj(control, value), m_Decimals(decimals), m_Unit(unit)
{
}

QString CBrvAngle::Format(double value) const
{
    return QString::fromStdU16String(NumAngleText(value, m_Unit, m_Decimals, false));
}

double CBrvAngle::Scan(const QString& text, bool& ok) const
{
    return NumAngleScan(reinterpret_cast<const char16_t*>(text.utf16()), m_Unit, ok);
}
