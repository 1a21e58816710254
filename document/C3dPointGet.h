#pragma once
// One 3D point held by value, handed to the advanced calculations. Counted from 0: its receiver
// adds the first reference; the last release deletes it.

#include "document/ZeroCounted.h"
#include "platform/geometry/I3dPointGet.h"
#include "platform/numbers/RealValue.h"

class C3dPointGet final : public TZeroCounted<I3dPointGet> {
public:
    C3dPointGet(double x, double y, double z) : m_X(x), m_Y(y), m_Z(z) {}

    bool HasX() override { return IsUsableReal(m_X, USABLE_LIMIT_DIALOG); }
    bool HasY() override { return IsUsableReal(m_Y, USABLE_LIMIT_DIALOG); }
    bool HasZ() override { return IsUsableReal(m_Z, USABLE_LIMIT_DIALOG); }
    double X() override { return m_X; }
    double Y() override { return m_Y; }
    double Z() override { return m_Z; }

private:
    ~C3dPointGet() override = default;
    double m_X, m_Y, m_Z;
};
