/*
 * Converts reals and angles to text and back for callers that want wide, Windows-1252 or QString
 * results. The overloads are thin shells over the shared Num text and scan functions. Wide buffer
 * forms by kind write straight into the caller's buffer, while the other buffer forms build a
 * string first and copy it through Put. Reading ends in the two wide-pointer functions, which turn
 * a failed scan into UNDEFINED_REAL. The language setting is separate state that no conversion
 * here consults.
 */
#include "platform/numbers/NumConvert.h"

#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumText.h"
#include "platform/numbers/NumTextOf.h"
#include "platform/strings/Cp1252.h"

#include <string>

namespace {

int g_Lcid = -1;
std::u16string g_LangFolder;

constexpr int kRealCapacity = 512;

// The text of a real by kind; "---" when it cannot be shown.
std::u16string RealText(double value, int kind, bool withUnit)
{
    char16_t buf[kRealCapacity];
    const int n = NumRealTextTo(value, kind, withUnit, buf, kRealCapacity);
    return n < 0 ? std::u16string(NUM_UNUSABLE_TEXT) : std::u16string(buf, size_t(n));
}

std::u16string DecimalsText(double value, int decimals)
{
    // Every negative count becomes -1 and counts above 17 are cut: -5 gives -1, 20 gives 17.
    return NumPlainText(value, decimals < 0 ? -1 : decimals > 17 ? 17 : decimals);
}

std::u16string AngleText(double radians, bool withUnit)
{
    // The two -1 leave the unit and the decimals to the number manager.
    return NumAngleText(radians, -1, -1, withUnit);
}

char16_t* Put(const std::u16string& text, char16_t* buffer, int capacity)
{
    numtext::CopyToBuffer(text, buffer, capacity);
    return buffer;
}

char* Put(const std::u16string& text, char* buffer, int capacity)
{
    // Converted before the copy, so that capacity is measured in Windows-1252 characters and not
    // in UTF-16 units.
    numtext::CopyToBuffer(U16ToCp1252(text), buffer, capacity);
    return buffer;
}

QString ToQ(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

} // namespace

char16_t* _Double2StrW(double value, char16_t* buffer, int capacity, int kind)
{
    NumRealTextTo(value, kind, false, buffer, capacity);
    return buffer;
}

char* _Double2Str(double value, char* buffer, int capacity, int kind)
{
    return Put(RealText(value, kind, false), buffer, capacity);
}

char16_t* _Double2StrEx(double value, char16_t* buffer, int capacity, int kind, bool withUnit)
{
    NumRealTextTo(value, kind, withUnit, buffer, capacity);
    return buffer;
}

char* _Double2StrEx(double value, char* buffer, int capacity, int kind, bool withUnit)
{
    return Put(RealText(value, kind, withUnit), buffer, capacity);
}

char16_t* _Double2StrExW(double value, char16_t* buffer, int capacity, int kind, bool withUnit)
{
    NumRealTextTo(value, kind, withUnit, buffer, capacity);
    return buffer;
}

char16_t* _Double2StrDecW(double value, char16_t* buffer, int capacity, int decimals)
{
    return Put(DecimalsText(value, decimals), buffer, capacity);
}

char* _Double2StrDec(double value, char* buffer, int capacity, int decimals)
{
    return Put(DecimalsText(value, decimals), buffer, capacity);
}

double _Str2DoubleW(const char16_t* text, int kind)
{
    int system = 0, unit = 0;
    bool ok = false;
    // KindUnit only decides the route here: a kind that has a unit is read as a distance, any
    // other as a plain number. The system and unit it fills in are not used further.
    const double v =
        CurrentNoManager().KindUnit(kind, system, unit) ? NumDistScan(text, kind, ok) : NumPlainScan(text, ok);
    return ok ? v : UNDEFINED_REAL;
}

char16_t* _Angle2StrW(double radians, char16_t* buffer, int capacity)
{
    return Put(AngleText(radians, false), buffer, capacity);
}

char* _Angle2Str(double radians, char* buffer, int capacity)
{
    return Put(AngleText(radians, false), buffer, capacity);
}

char16_t* _Angle2StrExW(double radians, char16_t* buffer, int capacity, bool withUnit)
{
    return Put(AngleText(radians, withUnit), buffer, capacity);
}

double _Str2AngleW(const char16_t* text)
{
    bool ok = false;
    const double v = NumAngleScan(text, -1, ok);
    return ok ? v : UNDEFINED_REAL;
}

QString _Double2StrW(double value, int kind)
{
    return _Double2StrExW(value, kind, false);
}

QString _Double2StrExW(double value, int kind, bool withUnit)
{
    char16_t buf[kRealCapacity];
    // Same steps as RealText, but the QString is made directly from the stack buffer, without a
    // std::u16string in between.
    const int n = NumRealTextTo(value, kind, withUnit, buf, kRealCapacity);
    return n < 0 ? QString::fromUtf16(NUM_UNUSABLE_TEXT) : QString::fromUtf16(buf, n);
}

QString _Double2StrDecW(double value, int decimals)
{
    return ToQ(DecimalsText(value, decimals));
}

double _Str2DoubleW(const QString& text, int kind)
{
    // utf16() gives a zero-ended pointer into the QString, which outlives this call.
    return _Str2DoubleW(reinterpret_cast<const char16_t*>(text.utf16()), kind);
}

QString _Angle2StrW(double radians)
{
    return ToQ(AngleText(radians, false));
}

QString _Angle2StrExW(double radians, bool withUnit)
{
    return ToQ(AngleText(radians, withUnit));
}

double _Str2AngleW(const QString& text)
{
    return _Str2AngleW(reinterpret_cast<const char16_t*>(text.utf16()));
}

void NumMsgSetLang(const char16_t* folder, int lcid)
{
    // A std::u16string must not be assigned a null pointer, so a null folder is stored as an empty
    // one.
    g_LangFolder = folder ? folder : u"";
    g_Lcid = lcid;
}

int NumMsgGetLang()
{
    return g_Lcid;
}
