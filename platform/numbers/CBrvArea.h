#pragma once
// Area field: square metres in the value, the square of the number manager's default distance
// unit in the box. decimals -1: the manager's distance decimals.

#include "platform/numbers/CBrvNoRealObj.h"

class CBrvArea : public CBrvNoRealObj {
public:
    CBrvArea(QLineEdit* control, double* value, int decimals = -1);

protected:
    QString Format(double value) const override;
    double Scan(const QString& text, bool& ok) const override;

private:
    // Square metres in one square unit.
    double UnitArea() const;
    int m_Decimals;
};
