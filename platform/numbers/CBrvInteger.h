#pragma once
// Integer field: a 32-bit integer in decimal. A blank box or one that does not read as an
// integer is refused.

#include "platform/numbers/CBrvNoBaseObj.h"

class CBrvInteger : public CBrvNoBaseObj {
public:
    CBrvInteger(QLineEdit* control, int* value);

protected:
    QString ShowValue() override;
    bool ReadText(const QString& text) override;
    void RestoreShown() override;

private:
    int* m_Value;
    int m_ShownValue = 0;
};
