#pragma once
// The number manager: units and decimals of the program, one global instance. Conversions and
// numeric fields read it through CurrentNoManager(); without an installed manager they use the
// defaults below.
//
// Defaults (those of the [UNITA_MISURA] section): unit system 0; distance unit codes per quantity
// 1 DEFAULT 0, 2 THICK -3, 3 SIZE -3, 4 SNAP_DIST -2, 5 EST 0, 6 NORD 0, 7 QUOTA 0 in both systems
// (metric: m, mm, mm, cm, m, m, m; imperial: ft, ft/1000, ft/1000, ft/100, ft, ft, ft);
// decimals of reals 3, distances 3, angles 3, latitude/longitude 5; DistUM 1; angle unit 2
// (packed sexagesimal degrees); latitude/longitude form 10000.
// Unit codes and angle units are those of NumUnits.h.

class CBrvNoManager {
public:
    CBrvNoManager();

    int GetUnitSystem() const { return m_System; }
    bool SetUnitSystem(int system);

    // Unit code of a quantity (1..7) in a unit system; false, unit untouched, for a bad pair.
    bool GetDistValue(int system, int quantity, int& unit) const;
    int GetDistValue(int system, int quantity) const; // the DEFAULT quantity's unit for a bad pair
    // False, nothing changed, when the system, the quantity or the unit code is not in the table.
    bool SetDistValue(int system, int quantity, int unit);

    // Angle unit: 1 gon, 2 packed sexagesimal degrees, 3 decimal degrees (any code of the
    // layer's table is accepted).
    int GetAngleUnit() const { return m_AngleUnit; }
    bool SetAngleUnit(int unit);
    // 10000 degrees, minutes, seconds; 10001 decimal degrees.
    int GetLatLonForm() const { return m_LatLonForm; }
    bool SetLatLonForm(int form);
    // The distance unit setting kept with the options (DistUM); stored, not interpreted.
    int GetDistUM() const { return m_DistUM; }
    void SetDistUM(int value) { m_DistUM = value; }

    // Decimal counts, 0..9 each; out of range is refused.
    int GetRealDecimals() const { return m_RealDec; }
    int GetDistDecimals() const { return m_DistDec; }
    int GetAngleDecimals() const { return m_AngleDec; }
    int GetLatLonDecimals() const { return m_LatLonDec; }
    bool SetRealDecimals(int n);
    bool SetDistDecimals(int n);
    bool SetAngleDecimals(int n);
    bool SetLatLonDecimals(int n);

    // Unit of a value kind (1..7) in the current system; false for the plain kinds (-1, -100)
    // and unknown kinds.
    bool KindUnit(int kind, int& system, int& unit) const;
    // Decimals of a value kind: distances for 1..7, reals otherwise.
    int KindDecimals(int kind) const;

    static constexpr int MaxDecimals = 9;

private:
    int m_System = 0;
    int m_Units[2][7];
    int m_AngleUnit = 2;
    int m_LatLonForm = 10000;
    int m_DistUM = 1;
    int m_RealDec = 3;
    int m_DistDec = 3;
    int m_AngleDec = 3;
    int m_LatLonDec = 5;
};

// The installed manager, or null.
CBrvNoManager* GetBrvNoManager();
// Installs the manager (not owned); null uninstalls it.
void SetBrvNoManager(CBrvNoManager* manager);
// The installed manager, or a manager holding the defaults when none is installed.
const CBrvNoManager& CurrentNoManager();
