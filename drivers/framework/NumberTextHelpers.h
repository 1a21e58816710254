#pragma once
// Number text of the drivers' readers and writers: one small family over platform/numbers that
// trims the text, scans or formats it with the unit codes of a NumberUnitSettings, and maps a
// failed scan to the undefined real. Nothing here fails loudly: a false result tells the caller.

#include "platform/strings/WideStr.h"

#include <cstdint>

// Unit codes handed to the number layer (NumUnits.h). Every reader and writer starts from the
// defaults and may change them from its file's header.
struct NumberUnitSettings {
    int16_t AngleUnit = 1;       // 1 gon, 4 mil, 10 degrees (DMS); 0 and 2 by the SDR reader
    int16_t DistanceUnit = 0;    // 0 metre, 1 foot
    int16_t DistanceVariant = 0; // 0 metre or international foot, -4 US survey foot
};

// False when the text is not an integer; value is then def.
bool ScanIntegerText(const char16_t* text, int32_t& value, int32_t def);
// The scanners below give true when the value is finite; a text that cannot be read gives the
// undefined real. Distances come back in metres, angles in radians.
bool ScanRealText(const char16_t* text, double& value);
bool ScanDistanceText(const char16_t* text, double& value, const NumberUnitSettings& units);
bool ScanAngleText(const char16_t* text, double& value, const NumberUnitSettings& units);
// The same of a field held as a view, without a copy. The whole view is the field: a zero or
// another control byte in it (a byte a cable or a card damaged, HasDamagedByteW) makes it
// unreadable, never a number of the part around it.
bool ScanRealView(std::u16string_view text, double& value);
bool ScanDistanceView(std::u16string_view text, double& value, const NumberUnitSettings& units);
bool ScanAngleView(std::u16string_view text, double& value, const NumberUnitSettings& units);

// A number field as a reader finds it in its row: blank (no value written there), read whole, or
// damaged: a field that does not read whole as a number of its kind (a letter, a NUL or another
// control byte, a second sign or decimal point, a byte left over). A damaged field gets the
// undefined real, never the part before its fault nor 0; its reader tells the row as unreadable
// (kUnreadableRows).
enum class TFieldScan { Blank, Read, Damaged };
TFieldScan ScanRealField(std::u16string_view text, double& value);
TFieldScan ScanDistanceField(std::u16string_view text, double& value, const NumberUnitSettings& units);
TFieldScan ScanAngleField(std::u16string_view text, double& value, const NumberUnitSettings& units);
// The same with the scale of ScanDistanceTextEx.
TFieldScan ScanDistanceFieldEx(std::u16string_view text, double& value, const NumberUnitSettings& units, double scale);
TFieldScan ScanAngleFieldEx(std::u16string_view text, double& value, const NumberUnitSettings& units, double scale);
// Whether the field holds nothing but blanks (IsBlankW, a trailing ^Z): a NUL or another control
// byte is no blank, it is a damaged byte.
bool IsBlankField(std::u16string_view text);
// scale divides texts without a decimal point (1000 reads "1550" as 1.550).
bool ScanDistanceTextEx(const char16_t* text, double& value, const NumberUnitSettings& units, double scale);
bool ScanAngleTextEx(const char16_t* text, double& value, const NumberUnitSettings& units, double scale);

// A number field of a fixed layout: true when blank, or a number of the kind the reader expects
// (a distance takes the suffix of a length, an angle that of an angle). Anything else (words, a
// column separator, a suffix of another quantity) tells a row of another layout.
enum class TNumberField { Real, Distance, Angle };
bool IsBlankOrNumberText(std::u16string_view text, TNumberField kind, const NumberUnitSettings& units);

// The value in the settings' unit with that many decimals, blanks in front up to width (a longer
// text stays whole; width 0 pads nothing). On failure the text is empty (all blanks when padded)
// and the result false.
bool FormatDistanceText(const NumberUnitSettings& units, int32_t width, int16_t decimals, CLWideStr& text,
                        double value);
bool FormatAngleText(const NumberUnitSettings& units, int32_t width, int16_t decimals, CLWideStr& text,
                     double value);
