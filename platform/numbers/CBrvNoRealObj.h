#pragma once
// A numeric field bound to a double: the common part of the distance, angle, real and area
// fields. It keeps the value it last showed, so that an untouched box gives it back bit-exact.

#include "platform/numbers/CBrvNoBaseObj.h"
#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"

class CBrvNoRealObj : public CBrvNoBaseObj {
public:
    double* Value() const { return m_Value; }

protected:
    CBrvNoRealObj(QLineEdit* control, double* value);

    // The text of a value, and the value of a text (ok false when it does not read).
    virtual QString Format(double value) const = 0;
    virtual double Scan(const QString& text, bool& ok) const = 0;

    QString ShowValue() override;
    bool ReadText(const QString& text) override;
    void RestoreShown() override;

private:
    double* m_Value;
    double m_ShownValue = 0;
};
