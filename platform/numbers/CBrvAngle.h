#pragma once
// Angle field: radians in the value, the number manager's angle unit in the box (a unit symbol
// typed in the box wins). decimals -1: the manager's; unit -1: the manager's, else a code of
// NumUnits.h.

#include "platform/numbers/CBrvNoRealObj.h"

class CBrvAngle : public CBrvNoRealObj {
public:
    CBrvAngle(QLineEdit* control, double* value, int decimals = -1, int unit = -1);

protected:
    QString Format(double value) const override;
    double Scan(const QString& text, bool& ok) const override;

private:
    int m_Decimals;
    int m_Unit;
};
