#pragma once
// Inside the number layer: texts of values in the number manager's settings, shared by the
// program conversions and the numeric fields. Unusable values give "---"; reading "---" or a
// blank text gives the undefined real; a text that does not read gives ok = false.

#include <string>

// kind 1..7 (other kinds: 1); decimals -1: the manager's.
std::u16string NumDistText(double metres, int kind, int decimals, bool withUnit);
// decimals -1: the manager's decimals of reals; NUM_KIND_PLAIN (-100): shortest text.
std::u16string NumPlainText(double value, int decimals);
// The text a real of a kind has in the program's conversions (_Double2StrExW): NumDistText for a
// distance kind, NumPlainText otherwise, written into buffer (capacity counts the ending zero)
// without allocating, so that long exports need not build a string per number. Answers the
// text's length, -1 when it does not fit (the buffer is then left empty).
int NumRealTextTo(double value, int kind, bool withUnit, char16_t* buffer, int capacity);
// The same conversion with the kind's unit, decimals and symbol looked up once, for writing many
// values of one kind (a column of an export) while the settings stay as they are.
struct SNumRealTextForm {
    enum EMode { Unusable, Distance, Shortest, Fixed } Mode = Unusable;
    double Num = 1, Den = 1; // a distance's unit: value * Den / Num
    int Decimals = 0;
    const char16_t* Symbol = nullptr;
};
SNumRealTextForm NumRealTextFormOf(int kind, bool withUnit);
int NumRealTextTo(const SNumRealTextForm& form, double value, char16_t* buffer, int capacity);
// The same text's digits written at out in ASCII, without allocating: out has room for
// NUM_REAL_DIGITS_ROOM bytes. The unit symbol is not written: *symbol (when asked) gets it, or null
// where the text has none, for the caller to write after a space. Answers the end of the digits.
inline constexpr int NUM_REAL_DIGITS_ROOM = 400; // the longest fixed text of a double with 17 decimals fits
char* NumRealDigitsTo(const SNumRealTextForm& form, double value, char* out, const char16_t** symbol);
// The same text appended to a text being built (whatever its length).
void NumRealTextAppend(const SNumRealTextForm& form, double value, std::u16string& out);
// unit -1: the manager's angle unit; decimals -1: the manager's angle decimals.
std::u16string NumAngleText(double radians, int unit, int decimals, bool withUnit);

double NumDistScan(const char16_t* text, int kind, bool& ok);
double NumPlainScan(const char16_t* text, bool& ok);
double NumAngleScan(const char16_t* text, int unit, bool& ok);
