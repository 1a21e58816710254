#include "platform/numbers/NumConvert.h"

#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumFmt.h"
#include "platform/strings/Cp1252.h"

#include <string>

namespace {

constexpr int kTextCapacity = 512;

int g_Lcid = -1;
std::u16string g_LangFolder;

bool IsShowable(double v)
{
    return numRealIsFinite(v) && IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// The text of a real by kind; "---" when it cannot be shown.
std::u16string RealText(double value, int kind, bool withUnit)
{
    if (!IsShowable(value))
        return NUM_UNUSABLE_TEXT;
    const CBrvNoManager& m = CurrentNoManager();
    char16_t buf[kTextCapacity];
    int system = 0, unit = 0;
    int32_t ok;
    if (m.KindUnit(kind, system, unit))
        ok = distRealFormatW(buf, kTextCapacity, value, withUnit ? uint32_t(NUMFMT_UNIT_SYMBOL) : 0u, int16_t(system),
                             int16_t(unit), int16_t(unit), NUM_FORM_FIXED, int16_t(m.KindDecimals(kind)));
    else if (kind == NUM_KIND_PLAIN)
        ok = numRealFormatW(buf, kTextCapacity, value, NUM_FORM_SHORTEST, 0);
    else
        ok = numRealFormatW(buf, kTextCapacity, value, NUM_FORM_FIXED, int16_t(m.KindDecimals(kind)));
    return ok ? std::u16string(buf) : std::u16string(NUM_UNUSABLE_TEXT);
}

std::u16string DecimalsText(double value, int decimals)
{
    if (!IsShowable(value))
        return NUM_UNUSABLE_TEXT;
    if (decimals < 0)
        decimals = CurrentNoManager().GetRealDecimals();
    if (decimals > 17)
        decimals = 17;
    char16_t buf[kTextCapacity];
    if (!numRealFormatW(buf, kTextCapacity, value, NUM_FORM_FIXED, int16_t(decimals)))
        return NUM_UNUSABLE_TEXT;
    return buf;
}

std::u16string AngleText(double radians, bool withUnit)
{
    if (!IsShowable(radians))
        return NUM_UNUSABLE_TEXT;
    const CBrvNoManager& m = CurrentNoManager();
    char16_t buf[kTextCapacity];
    if (!angRealFormatW(buf, kTextCapacity, radians, withUnit ? uint32_t(NUMFMT_UNIT_SYMBOL) : 0u, int16_t(m.GetAngleUnit()),
                        NUM_FORM_FIXED, int16_t(m.GetAngleDecimals())))
        return NUM_UNUSABLE_TEXT;
    return buf;
}

bool IsUnusableText(const char16_t* text)
{
    return QString::fromUtf16(text).trimmed() == QStringView(NUM_UNUSABLE_TEXT);
}

char16_t* Put(const std::u16string& text, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return buffer;
    if (text.size() + 1 > size_t(capacity)) {
        buffer[0] = 0;
        return buffer;
    }
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return buffer;
}

char* Put(const std::u16string& text, char* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return buffer;
    const std::string bytes = U16ToCp1252(text);
    if (bytes.size() + 1 > size_t(capacity)) {
        buffer[0] = 0;
        return buffer;
    }
    bytes.copy(buffer, bytes.size());
    buffer[bytes.size()] = 0;
    return buffer;
}

QString ToQ(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

} // namespace

char16_t* _Double2StrW(double value, char16_t* buffer, int capacity, int kind)
{
    return Put(RealText(value, kind, false), buffer, capacity);
}

char* _Double2Str(double value, char* buffer, int capacity, int kind)
{
    return Put(RealText(value, kind, false), buffer, capacity);
}

char16_t* _Double2StrEx(double value, char16_t* buffer, int capacity, int kind, bool withUnit)
{
    return Put(RealText(value, kind, withUnit), buffer, capacity);
}

char* _Double2StrEx(double value, char* buffer, int capacity, int kind, bool withUnit)
{
    return Put(RealText(value, kind, withUnit), buffer, capacity);
}

char16_t* _Double2StrExW(double value, char16_t* buffer, int capacity, int kind, bool withUnit)
{
    return Put(RealText(value, kind, withUnit), buffer, capacity);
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
    if (!text || IsUnusableText(text))
        return UNDEFINED_REAL;
    const CBrvNoManager& m = CurrentNoManager();
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    int system = 0, unit = 0;
    if (m.KindUnit(kind, system, unit))
        distRealScanW(text, &v, nullptr, int16_t(system), int16_t(unit), &error);
    else
        numRealScanW(text, &v, &error);
    return error ? UNDEFINED_REAL : v;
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
    if (!text || IsUnusableText(text))
        return UNDEFINED_REAL;
    double v = UNDEFINED_REAL;
    uint32_t error = 0;
    angRealScanW(text, &v, nullptr, int16_t(CurrentNoManager().GetAngleUnit()), &error);
    return error ? UNDEFINED_REAL : v;
}

QString _Double2StrW(double value, int kind)
{
    return ToQ(RealText(value, kind, false));
}

QString _Double2StrExW(double value, int kind, bool withUnit)
{
    return ToQ(RealText(value, kind, withUnit));
}

QString _Double2StrDecW(double value, int decimals)
{
    return ToQ(DecimalsText(value, decimals));
}

double _Str2DoubleW(const QString& text, int kind)
{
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
    g_LangFolder = folder ? folder : u"";
    g_Lcid = lcid;
}

int NumMsgGetLang()
{
    return g_Lcid;
}
