/*
 * Carries the number manager's unit system, distance settings, decimals and formats between it and
 * one section of the ini file. Loading and saving walk the same table of distance keys, so a new
 * distance needs one row there; the other settings are listed by hand in both functions and must
 * be kept in step.
 */
#include "mainwindow/UnitOptions.h"

#include "app/core/IniManager.h"
#include "platform/numbers/CBrvNoManager.h"

#include <array>

namespace {
const QString kSection = QStringLiteral("UNITA_MISURA");

// One distance setting: its ini key, the quantity number the manager files it under, and the
// fallback handed to the ini read. The row for SIZE thus reads with fallback -3 and sets quantity
// 3.
struct TDistanceKey {
    const char* Key;
    int Quantity;
    int Default;
};
// In the order they are read and written.
constexpr std::array<TDistanceKey, 7> kDistances = {{{"THICK", 2, -3},
                                                     {"SIZE", 3, -3},
                                                     {"SNAP_DIST", 4, -2},
                                                     {"DEFAULT", 1, 0},
                                                     {"EST", 5, 0},
                                                     {"NORD", 6, 0},
                                                     {"QUOTA", 7, 0}}};

int Read(const TIniManager& ini, const char* key, int def)
{
    return ini.GetIniInteger(kSection, QString::fromLatin1(key), def);
}

void Write(TIniManager& ini, const char* key, int value)
{
    ini.SetIniInteger(kSection, QString::fromLatin1(key), value);
}
} // namespace

void LoadUnitOptions(const TIniManager& ini, CBrvNoManager& numbers)
{
    numbers.SetUnitSystem(Read(ini, "SISTEMA", 0));
    // Asked back from the manager instead of reusing the number read, because the distances below
    // are stored per system and must go to the one really in force.
    const int system = numbers.GetUnitSystem();
    for (const TDistanceKey& d : kDistances)
        numbers.SetDistValue(system, d.Quantity, Read(ini, d.Key, d.Default));
    numbers.SetRealDecimals(Read(ini, "RealNumDec", 3));
    numbers.SetDistDecimals(Read(ini, "DistNumDec", 3));
    numbers.SetAngleDecimals(Read(ini, "AngNumDec", 3));
    numbers.SetLatLonDecimals(Read(ini, "LatLonNumDec", 5));
    numbers.SetDistUM(Read(ini, "DistUM", 1));
    numbers.SetAngleUnit(Read(ini, "AngUM", 2));
    numbers.SetLatLonForm(Read(ini, "LatLonUM", 10000));
}

void SaveUnitOptions(TIniManager& ini, const CBrvNoManager& numbers)
{
    // Only the current system's distances are written; the keys carry no system number.
    const int system = numbers.GetUnitSystem();
    Write(ini, "SISTEMA", system);
    for (const TDistanceKey& d : kDistances)
        Write(ini, d.Key, numbers.GetDistValue(system, d.Quantity));
    Write(ini, "RealNumDec", numbers.GetRealDecimals());
    Write(ini, "DistNumDec", numbers.GetDistDecimals());
    Write(ini, "AngNumDec", numbers.GetAngleDecimals());
    Write(ini, "LatLonNumDec", numbers.GetLatLonDecimals());
    Write(ini, "DistUM", numbers.GetDistUM());
    Write(ini, "AngUM", numbers.GetAngleUnit());
    Write(ini, "LatLonUM", numbers.GetLatLonForm());
}
