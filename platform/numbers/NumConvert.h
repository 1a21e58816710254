#pragma once
// Real and angle texts of the program, in the number manager's units and decimals
// (CBrvNoManager.h), for dialogs, lists and reports.
//
// A real is converted by value kind (NUM_KIND_* of NumUnits.h): 1 distance, 2 line thickness,
// 3 symbol/text size, 4 snap distance, 5 east, 6 north, 7 elevation take the manager's unit of
// that quantity and its distance decimals, without a unit symbol; -1 is a plain real with the
// manager's decimals of reals; -100 a plain real in the shortest text that reads back to the same
// double. The decimals form (_Double2StrDecW) takes a count of decimals instead (-1: the manager's
// decimals of reals); it is the form of message texts ("%f:3").
//
// A value that is not finite, is the undefined real or exceeds 1e38 in magnitude is written
// "---"; reading "---" or an empty text gives the undefined real, and so does a text that does
// not read as a number of the kind. Message texts that print "NAN" test the value themselves.
//
// Buffers: capacity in characters including the ending zero; the functions return the buffer.
// A text that does not fit leaves the buffer empty. The 8-bit forms write Windows-1252.

#include "platform/numbers/NumUnits.h"
#include "platform/numbers/RealValue.h"

#include <QString>

inline constexpr char16_t NUM_UNUSABLE_TEXT[] = u"---";

char16_t* _Double2StrW(double value, char16_t* buffer, int capacity, int kind);
char* _Double2Str(double value, char* buffer, int capacity, int kind);
// withUnit appends the unit's symbol to a distance kind ("12.345 m").
char16_t* _Double2StrEx(double value, char16_t* buffer, int capacity, int kind, bool withUnit);
char* _Double2StrEx(double value, char* buffer, int capacity, int kind, bool withUnit);
char16_t* _Double2StrExW(double value, char16_t* buffer, int capacity, int kind, bool withUnit);
char16_t* _Double2StrDecW(double value, char16_t* buffer, int capacity, int decimals);
char* _Double2StrDec(double value, char* buffer, int capacity, int decimals);
// Metres for the distance kinds (a unit symbol in the text wins), the plain value otherwise.
double _Str2DoubleW(const char16_t* text, int kind);

// Angles in radians, as text in the manager's angle unit and angle decimals.
char16_t* _Angle2StrW(double radians, char16_t* buffer, int capacity);
char* _Angle2Str(double radians, char* buffer, int capacity);
// withUnit appends the unit's symbol (sexagesimal degrees become D°M'S" text).
char16_t* _Angle2StrExW(double radians, char16_t* buffer, int capacity, bool withUnit);
// Radians; a unit symbol in the text wins over the manager's angle unit.
double _Str2AngleW(const char16_t* text);

QString _Double2StrW(double value, int kind);
QString _Double2StrExW(double value, int kind, bool withUnit);
QString _Double2StrDecW(double value, int decimals);
double _Str2DoubleW(const QString& text, int kind);
QString _Angle2StrW(double radians);
QString _Angle2StrExW(double radians, bool withUnit);
double _Str2AngleW(const QString& text);

// Language of the unit names: the language folder and id the program started with. Unit symbols
// are the same in every language, so only the setting is kept.
void NumMsgSetLang(const char16_t* folder, int lcid);
int NumMsgGetLang();
