#pragma once
// Distance field: metres in the value, the number manager's unit of the quantity in the box.
// kind: 1 distance, 2 line thickness, 3 symbol/text size, 4 snap distance, 5 east, 6 north,
// 7 elevation; any other kind (-1) is the default distance. decimals -1: the manager's.

#include "platform/numbers/CBrvNoRealObj.h"

class CBrvDist : public CBrvNoRealObj {
public:
    CBrvDist(QLineEdit* control, double* value, int kind = 1);
    CBrvDist(QLineEdit* control, double* value, int decimals, int kind);

    int Kind() const { return m_Kind; }

protected:
    QString Format(double value) const override;
    double Scan(const QString& text, bool& ok) const override;

private:
    int m_Kind;
    int m_Decimals;
};
