/*
 * Converts a distance field's value to box text and back, using its kind both ways.
 */
#include "platform/numbers/CBrvDist.h"

#include "platform/numbers/NumTextOf.h"

// The third argument here is the kind: 3 selects kind 3 with decimals -1, not three decimals.
CBrvDist::CBrvDist(QLineEdit* control, double* value, int kind) : CBrvDist(control, value, -1, kind) {}

CBrvDist::CBrvDist(QLineEdit* control, double* value, int decimals, int kind)
    : CBrvNoRealObj(control, value), m_Kind(kind), m_Decimals(decimals)
{
}

QString CBrvDist::Format(double value) const
{
    return QString::fromStdU16String(NumDistText(value, m_Kind, m_Decimals, false));
}

double CBrvDist::Scan(const QString& text, bool& ok) const
{
    return NumDistScan(reinterpret_cast<const char16_t*>(text.utf16()), m_Kind, ok);
}
