/*
 * Keeps the program's units and decimal counts and hands them out through one global pointer, with
 * a default instance as fallback. The setters defined here check their argument before storing it,
 * which lets the stored system index the unit table directly.
 */
#include "platform/numbers/CBrvNoManager.h"

#include "platform/numbers/NumUnits.h"

namespace {

// Indexed by quantity minus 1: snap distance, quantity 4, takes entry 3, which is -2.
constexpr int kDefaultUnits[7] = {0, -3, -3, -2, 0, 0, 0};

CBrvNoManager* g_Manager = nullptr;

bool IsQuantity(int q)
{
    return q >= NUM_QUANTITY_FIRST && q <= NUM_QUANTITY_LAST;
}

bool SetDecimals(int& target, int n)
{
    if (n < 0 || n > CBrvNoManager::MaxDecimals)
        return false;
    target = n;
    return true;
}

} // namespace

CBrvNoManager::CBrvNoManager()
{
    for (auto& units : m_Units)
        for (int q = 0; q < 7; ++q)
            units[q] = kDefaultUnits[q];
}

bool CBrvNoManager::SetUnitSystem(int system)
{
    if (system != NUM_SYSTEM_METRIC && system != NUM_SYSTEM_IMPERIAL)
        return false;
    m_System = system;
    return true;
}

bool CBrvNoManager::GetDistValue(int system, int quantity, int& unit) const
{
    if ((system != NUM_SYSTEM_METRIC && system != NUM_SYSTEM_IMPERIAL) || !IsQuantity(quantity))
        return false;
    unit = m_Units[system][quantity - 1];
    return true;
}

int CBrvNoManager::GetDistValue(int system, int quantity) const
{
    int unit = 0;
    // A bad pair falls back to the current system, not the one asked for; this second lookup
    // cannot fail because m_System only ever holds a checked value.
    if (!GetDistValue(system, quantity, unit))
        GetDistValue(m_System, NUM_KIND_DISTANCE, unit);
    return unit;
}

bool CBrvNoManager::SetDistValue(int system, int quantity, int unit)
{
    // The system is checked only through IsDistUnit, which must pass before it indexes m_Units.
    if (!IsQuantity(quantity) || !IsDistUnit(system, unit))
        return false;
    m_Units[system][quantity - 1] = unit;
    return true;
}

bool CBrvNoManager::SetAngleUnit(int unit)
{
    if (!IsAngleUnit(unit))
        return false;
    m_AngleUnit = unit;
    return true;
}

bool CBrvNoManager::SetLatLonForm(int form)
{
    if (form != NUM_LATLON_DMS && form != NUM_LATLON_DEG)
        return false;
    m_LatLonForm = form;
    return true;
}

bool CBrvNoManager::SetRealDecimals(int n)
{
    return SetDecimals(m_RealDec, n);
}
bool CBrvNoManager::SetDistDecimals(int n)
{
    return SetDecimals(m_DistDec, n);
}
bool CBrvNoManager::SetAngleDecimals(int n)
{
    return SetDecimals(m_AngleDec, n);
}
bool CBrvNoManager::SetLatLonDecimals(int n)
{
    return SetDecimals(m_LatLonDec, n);
}

bool CBrvNoManager::KindUnit(int kind, int& system, int& unit) const
{
    if (!IsQuantity(kind))
        return false;
    system = m_System;
    unit = m_Units[m_System][kind - 1];
    return true;
}

int CBrvNoManager::KindDecimals(int kind) const
{
    return IsQuantity(kind) ? m_DistDec : m_RealDec;
}

CBrvNoManager* GetBrvNoManager()
{
    return g_Manager;
}

void SetBrvNoManager(CBrvNoManager* manager)
{
    // The manager is not owned, so install null or another one before deleting it;
    // CurrentNoManager would otherwise return a dangling reference.
    g_Manager = manager;
}

const CBrvNoManager& CurrentNoManager()
{
    // Built on the first call that gets here; a reference to it does not follow a manager
    // installed later.
    static const CBrvNoManager defaults;
    return g_Manager ? *g_Manager : defaults;
}
