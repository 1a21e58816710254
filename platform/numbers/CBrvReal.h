#pragma once
// Plain real field (scales, factors). decimals -1: the number manager's decimals of reals.

#include "platform/numbers/CBrvNoRealObj.h"

class CBrvReal : public CBrvNoRealObj {
public:
    CBrvReal(QLineEdit* control, double* value, int decimals = -1);

protected:
    QString Format(double value) const override;
    double Scan(const QString& text, bool& ok) const override;

private:
    int m_Decimals;
};
