#pragma once
// The number layer's own unit codes: the one table every scanner, formatter, field and the number
// manager speak. Files and instruments that number their units otherwise are mapped onto these
// codes by their reader before it calls the layer; the layer never guesses a caller's code.
//
// Angle units (16-bit codes):
//
//   code  unit                                   text written            texts read
//   0     radians                                "1.5708"                number, or number + "rad"
//   1     gon (400 to the circle)                "123.4567"              number, or number + "g"/"gon"/"grd"
//   2     sexagesimal degrees, packed DDD.MMSSs  "123.4530"              packed number, or D°M'S" text
//   3     decimal degrees                        "123.7583"              number, or number + "°"/"deg"
//   4     mil (6400 to the circle)               "2200.000"              number, or number + "mil"
//   9     slope in percent, 100 tan(angle)       "12.50"                 number, or number + "%"
//   10    degrees, minutes, seconds              "123°45'30\""           D°M'S" text, or packed DDD.MMSSs
//
//   A unit suffix in a text wins over the unit asked for. In the packed form the first two
//   decimals are minutes and the next two seconds; minutes or seconds of 60 or more are refused.
//   The decimals count of a packed or D°M'S" text counts digits after the point of the packed
//   form: 4 gives whole seconds, 6 hundredths of a second, 2 whole minutes.
//
//   The program's angle unit (number manager, objects 1/2/3 of the options dialog) uses codes 1,
//   2 and 3 of this table.
//
//   Mapping of the instruments' codes, done by their readers:
//     Nikon "Angle Units:"  "Gons" 1, "Mils 6400" 4, "Degrees" and "DDDMMSS" 10
//     Geodimeter label 23   '1' 1, '2' 10, '3' 3, '4' 4
//     Trimble M5 units      "gon"/"grd" 1, "deg" 3, "DMS" 10, "mil" 4, "%" 9
//     Sokkia SDR header     per reader (its digit 1 is 2 = packed degrees, 2 is 1 = gon)
//     Topcon GTS-6 letters  'g' 1, 'd' 10, 'm' 4
//
// Distance units: a unit system and a code within it. The drivers' pair (distance unit,
// distance variant) is this pair: (0, 0) metre, (1, 0) international foot, (1, -4) US survey foot.
//
//   system 0, metric: the code is the power of ten of the metre
//     -6 µm, -3 mm, -2 cm, -1 dm, 0 m, 1 dam, 2 hm, 3 km
//   system 1, imperial (international foot = 0.3048 m; US survey foot = 1200/3937 m)
//     -3 thousandth of a foot, -2 hundredth of a foot, -1 tenth of a foot, 0 foot,
//     -4 US survey foot, 1 inch, 2 yard, 3 fathom, 4 link (0.66 ft), 5 rod (16.5 ft),
//     6 chain (66 ft), 7 furlong (660 ft), 8 mile (5280 ft), 9 nautical mile (1852 m),
//     10 US survey chain (66 US ft), 11 US survey mile (5280 US ft)
//
//   A scanned distance may carry the symbol of any unit of either system ("12.5 cm", "3 ft");
//   the unit found is reported as code + 1000 * system.

#include <cstdint>

enum : int16_t {
    NUM_ANGLE_RAD = 0,
    NUM_ANGLE_GON = 1,
    NUM_ANGLE_SEX = 2,
    NUM_ANGLE_DEG = 3,
    NUM_ANGLE_MIL = 4,
    NUM_ANGLE_PERCENT = 9,
    NUM_ANGLE_DMS = 10,
};

enum : int16_t {
    NUM_SYSTEM_METRIC = 0,
    NUM_SYSTEM_IMPERIAL = 1,
};

enum : int16_t {
    NUM_UNIT_MICROMETRE = -6,
    NUM_UNIT_MILLIMETRE = -3,
    NUM_UNIT_CENTIMETRE = -2,
    NUM_UNIT_DECIMETRE = -1,
    NUM_UNIT_METRE = 0,
    NUM_UNIT_KILOMETRE = 3,
    NUM_UNIT_FOOT = 0,            // system 1
    NUM_UNIT_US_SURVEY_FOOT = -4, // system 1
    NUM_UNIT_INCH = 1,            // system 1
};

// Value kinds: the quantity whose unit and decimals apply when a real becomes text or is read.
// Kinds 1 to 7 are also the quantities of the number manager.
enum : int {
    NUM_KIND_DISTANCE = 1,
    NUM_KIND_THICK = 2,
    NUM_KIND_SIZE = 3,
    NUM_KIND_SNAP_DIST = 4,
    NUM_KIND_EAST = 5,
    NUM_KIND_NORTH = 6,
    NUM_KIND_ELEVATION = 7,
    NUM_KIND_DEFAULT = -1, // plain real with the manager's decimals of reals
    NUM_KIND_PLAIN = -100, // plain real, shortest text that reads back to the same double
};

inline constexpr int NUM_QUANTITY_FIRST = 1;
inline constexpr int NUM_QUANTITY_LAST = 7;

// Latitude/longitude forms of the number manager.
enum : int {
    NUM_LATLON_DMS = 10000, // degrees, minutes, seconds
    NUM_LATLON_DEG = 10001, // decimal degrees
};

// Metres in one unit, as the exact ratio num / den; false for a code the system does not have.
bool DistUnitRatio(int system, int code, double& num, double& den);
bool IsDistUnit(int system, int code);
// The unit's symbol ("m", "ft", "ftUS", ...); null for an unknown unit.
const char16_t* DistUnitSymbol(int system, int code);
// The unit codes of a system in table order; the count is returned.
int DistUnitCodes(int system, const int16_t** codes);

bool IsAngleUnit(int code);
// Units in one full circle (400 gon, 360 degrees, 6400 mil, 2 pi radians); 0 for percent.
double AngleUnitsPerCircle(int code);
// Symbol appended when a text is asked with its unit: " gon", "°", " rad", " mil", "%"; empty
// for the sexagesimal units, which are then written as D°M'S" text carrying its own signs.
const char16_t* AngleUnitSymbol(int code);
