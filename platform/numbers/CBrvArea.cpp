/*
 * Shows and reads areas by dividing or multiplying by one square unit, looked up from the current
 * manager at each conversion, so a changed unit applies from the next one.
 */
#include "platform/numbers/CBrvArea.h"

#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumTextOf.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"

CBrvArea::CBrvArea(QLineEdit* control, double* value, int decimals)
    : CBrvNoRealObj(control, value), m_Decimals(decimals)
{
}

double CBrvArea::UnitArea() const
{
    int system = 0, unit = 0;
    double num = 1, den = 1;
    CurrentNoManager().KindUnit(NUM_KIND_DISTANCE, system, unit);
    DistUnitRatio(system, unit, num, den);
    // The length ratio is squared: for centimetres 0.01 * 0.01 = 0.0001, so 2.5 square metres
    // shows as 25000.
    return (num / den) * (num / den);
}

QString CBrvArea::Format(double value) const
{
    const int decimals = m_Decimals < 0 ? CurrentNoManager().GetDistDecimals() : m_Decimals;
    const double shown = numRealIsFinite(value) ? value / UnitArea() : value;
    return QString::fromStdU16String(NumPlainText(shown, decimals));
}

double CBrvArea::Scan(const QString& text, bool& ok) const
{
    const double v = NumPlainScan(reinterpret_cast<const char16_t*>(text.utf16()), ok);
    return numRealIsFinite(v) ? v * UnitArea() : v;
}
