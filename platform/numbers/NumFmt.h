#pragma once
// Number scanning and formatting of reals, distances and angles in the layer's own units
// (NumUnits.h). Texts are zero-ended UTF-16. Distances travel in metres, angles in radians.
//
// Scanners: (text, out value, [out unit found], unit codes, [scale], out error) -> count.
//   Success: the count of characters read (positive), the error word 0, the value set.
//   Failure: a positive count (where the scan stopped, plus one), a non-zero error word
//   (NUMSCAN_E_*), the value set to the undefined real (0 for integers).
//   Blanks around the text are allowed; anything else after the number (and its unit) is refused.
//   '.' or ',' is the decimal point. The error and unit pointers may be null.
//
// "Ex" scanners take a scale that divides texts written without a decimal point: instruments
// write 1550 for 1.550 with scale 1000. A text with a point is taken as it stands.
//
// Formatters: (buffer, capacity in characters with the ending zero, value, flags, units, form,
// decimals) -> non-zero on success. They fail, leaving an empty text, on the undefined real, NaN,
// the infinities, an unknown unit or form, and a text that does not fit.

#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"

#include <cstdint>
#include <string_view>

// Error words of the scanners.
enum : uint32_t {
    NUMSCAN_OK = 0,
    NUMSCAN_E_EMPTY = 1,  // nothing but blanks
    NUMSCAN_E_SYNTAX = 2, // not a number, or minutes/seconds of 60 or more
    NUMSCAN_E_RANGE = 3,  // does not fit (integer beyond 32 bits, real beyond the doubles)
    NUMSCAN_E_UNIT = 4,   // unknown unit asked for, or a suffix of another kind of quantity
    NUMSCAN_E_ARG = 5,    // null text or value, scale not positive
};

// Formatter flags.
enum : uint32_t {
    NUMFMT_UNIT_SYMBOL = 0x0100, // append the unit's symbol
    NUMFMT_ANGLE_WRAP = 0x0800,  // angles: bring into [0, full circle); 400 gon after rounding is 0
};

// Formatter forms.
enum : int16_t {
    NUM_FORM_SHORTEST = 0, // shortest text that reads back to the same double; decimals ignored
    NUM_FORM_FIXED = 4,    // exactly the given decimals, rounded
};

int32_t numIntScanW(const char16_t* text, int32_t* value, uint32_t* error);
// A plain real; an exponent ("1.5e3") is allowed, a unit is not.
int32_t numRealScanW(const char16_t* text, double* value, uint32_t* error);

int32_t distRealScanW(const char16_t* text, double* metres, int16_t* unitFound, int16_t system, int16_t unit,
                      uint32_t* error);
int32_t distRealScanWEx(const char16_t* text, double* metres, int16_t* unitFound, int16_t system, int16_t unit,
                        double scale, uint32_t* error);
int32_t angRealScanW(const char16_t* text, double* radians, int16_t* unitFound, int16_t unit, uint32_t* error);
int32_t angRealScanWEx(const char16_t* text, double* radians, int16_t* unitFound, int16_t unit, double scale,
                       uint32_t* error);
// The same scans of a text given as a view, for readers that hold their fields as views of a
// row: the whole view is the text (a zero in it is a character like any other).
int32_t distRealScanView(std::u16string_view text, double* metres, int16_t* unitFound, int16_t system, int16_t unit,
                         uint32_t* error);
int32_t angRealScanView(std::u16string_view text, double* radians, int16_t* unitFound, int16_t unit, uint32_t* error);

// unitAgain: callers repeat the unit here (the drivers pass their distance variant twice);
// another value is refused.
int32_t distRealFormatW(char16_t* buffer, int32_t capacity, double metres, uint32_t flags, int16_t system, int16_t unit,
                        int16_t unitAgain, int16_t form, int16_t decimals);
int32_t angRealFormatW(char16_t* buffer, int32_t capacity, double radians, uint32_t flags, int16_t unit, int16_t form,
                       int16_t decimals);
// A plain real.
int32_t numRealFormatW(char16_t* buffer, int32_t capacity, double value, int16_t form, int16_t decimals);
