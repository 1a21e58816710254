/*
 * Holds the number layer to exact texts and values: lengths kept in metres and angles in radians
 * go out as text in the user's unit and decimals, and typed text comes back as doubles. The
 * conversions take their options from one manager found through a global pointer, so a test
 * changes an option on its manager and the next conversion follows it. The fixture puts that
 * pointer in place around a test; the plain tests use a manager of their own or none. Later tests
 * set the buffer-writing conversions against the string-building functions and try buffers that
 * are too small.
 */
#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumTextOf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

// Installs a fresh manager for one test and removes it afterwards.
class NumConvert : public ::testing::Test {
protected:
    void SetUp() override { SetBrvNoManager(&m_Manager); }
    // The global pointer would otherwise outlive m_Manager, and WorkWithoutAnInstalledManager
    // expects to find it null.
    void TearDown() override { SetBrvNoManager(nullptr); }
    CBrvNoManager m_Manager;
};

} // namespace

TEST(NumManager, DefaultsOfTheOptions)
{
    CBrvNoManager m;
    EXPECT_EQ(m.GetUnitSystem(), 0);
    // Unit codes for kinds 1 to 7, equal in both systems. In the metric system -3 and -2 act as
    // powers of ten of the metre: RealsByKind gets "0.400" from 0.0004 m and "1.250" from 0.0125
    // m.
    const int expected[7] = {0, -3, -3, -2, 0, 0, 0};
    for (int system = 0; system < 2; ++system)
        for (int q = 1; q <= 7; ++q) {
            // Starts at a value that is no default, so a lookup that returned true without writing
            // the unit would show.
            int unit = 99;
            ASSERT_TRUE(m.GetDistValue(system, q, unit));
            EXPECT_EQ(unit, expected[q - 1]) << system << " " << q;
        }
    EXPECT_EQ(m.GetRealDecimals(), 3);
    EXPECT_EQ(m.GetDistDecimals(), 3);
    EXPECT_EQ(m.GetAngleDecimals(), 3);
    EXPECT_EQ(m.GetLatLonDecimals(), 5);
    EXPECT_EQ(m.GetAngleUnit(), 2);
    EXPECT_EQ(m.GetLatLonForm(), 10000);
    EXPECT_EQ(m.GetDistUM(), 1);
}

TEST(NumManager, RefusesWhatTheTablesDoNotHold)
{
    CBrvNoManager m;
    // A unit code is checked against its system: -4 is taken for system 1 and refused for system
    // 0.
    EXPECT_TRUE(m.SetDistValue(1, 5, -4));
    EXPECT_EQ(m.GetDistValue(1, 5), -4);
    EXPECT_FALSE(m.SetDistValue(0, 5, -4)) << "the US survey foot is not metric";
    EXPECT_FALSE(m.SetDistValue(0, 8, 0));
    EXPECT_FALSE(m.SetDistValue(2, 1, 0));
    // The refused calls must leave the default unit in place.
    EXPECT_EQ(m.GetDistValue(0, 5), 0);
    // A failed lookup must not touch the caller's variable, so 77 has to survive it.
    int unit = 77;
    EXPECT_FALSE(m.GetDistValue(0, 0, unit));
    EXPECT_EQ(unit, 77);
    EXPECT_FALSE(m.SetUnitSystem(2));
    EXPECT_FALSE(m.SetAngleUnit(5));
    EXPECT_FALSE(m.SetLatLonForm(10002));
    // Decimals have a range: 10 and -1 fall outside it, 8 inside.
    EXPECT_FALSE(m.SetRealDecimals(10));
    EXPECT_FALSE(m.SetAngleDecimals(-1));
    EXPECT_TRUE(m.SetLatLonDecimals(8));
    EXPECT_EQ(m.GetLatLonDecimals(), 8);
}

TEST_F(NumConvert, RealsByKind)
{
    EXPECT_EQ(_Double2StrW(1234.5, NUM_KIND_EAST), "1234.500");
    // The value is in metres and the text in millimetres: 0.0004 * 1000 = 0.4, then three
    // decimals.
    EXPECT_EQ(_Double2StrW(0.0004, NUM_KIND_THICK), "0.400");
    EXPECT_EQ(_Double2StrW(0.0125, NUM_KIND_SNAP_DIST), "1.250");
    EXPECT_EQ(_Double2StrW(2.0 / 3, NUM_KIND_DEFAULT), "0.667");
    // The plain kind ignores the decimals setting and pads no zeros; it also gets no unit symbol
    // below, even when one is asked for.
    EXPECT_EQ(_Double2StrW(1000.0, NUM_KIND_PLAIN), "1000");
    EXPECT_EQ(_Double2StrW(0.1, NUM_KIND_PLAIN), "0.1");
    EXPECT_EQ(_Double2StrExW(12.5, NUM_KIND_EAST, true), "12.500 m");
    EXPECT_EQ(_Double2StrExW(12.5, NUM_KIND_PLAIN, true), "12.5");
    EXPECT_EQ(_Double2StrDecW(2.5, 5), "2.50000");
    EXPECT_EQ(_Double2StrDecW(1.23456, 3), "1.235");
    // A negative count asks for the default decimals, three here.
    EXPECT_EQ(_Double2StrDecW(1.5, -1), "1.500");

    m_Manager.SetUnitSystem(1);
    m_Manager.SetDistValue(1, NUM_KIND_EAST, -4);
    m_Manager.SetDistDecimals(4);
    // A US survey foot is 1200/3937 m, so 1200 m is exactly 3937 feet; north keeps the default
    // foot of 0.3048 m.
    EXPECT_EQ(_Double2StrW(1200.0, NUM_KIND_EAST), "3937.0000");
    EXPECT_EQ(_Double2StrExW(0.3048, NUM_KIND_NORTH, true), "1.0000 ft");
    // Compared exactly, not within a tolerance: the conversion back must not leave even a last-bit
    // error on 1200.
    EXPECT_EQ(_Str2DoubleW(QString("3937"), NUM_KIND_EAST), 1200.0);
}

TEST_F(NumConvert, UnusableValuesAndTexts)
{
    // 2e38 is finite and still counts as unusable, so a check for NaN and infinity alone would not
    // be enough.
    const double values[] = {UNDEFINED_REAL, DIFFERING_REAL, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), 2e38};
    for (double v : values) {
        EXPECT_EQ(_Double2StrW(v, NUM_KIND_EAST), "---");
        EXPECT_EQ(_Double2StrW(v, NUM_KIND_PLAIN), "---");
        EXPECT_EQ(_Double2StrDecW(v, 3), "---");
        EXPECT_EQ(_Angle2StrW(v), "---");
    }
    // A text must read as a whole: "12..5" and "1 2" give the undefined real, not 12. Since "---"
    // also reads as undefined, a DIFFERING_REAL shown as "---" cannot be recovered from its text.
    for (const char* text : {"", "  ", "---", " --- ", "abc", "12..5", "1 2"}) {
        EXPECT_EQ(_Str2DoubleW(QString(text), NUM_KIND_PLAIN), UNDEFINED_REAL) << text;
        EXPECT_EQ(_Str2DoubleW(QString(text), NUM_KIND_DISTANCE), UNDEFINED_REAL) << text;
        EXPECT_EQ(_Str2AngleW(QString(text)), UNDEFINED_REAL) << text;
    }
}

TEST_F(NumConvert, ThicknessTextsInMillimetres)
{
    // A bare number is in millimetres for this kind, but a unit typed after it wins: "0.05 m"
    // stays 0.05 m and then prints as 50.000.
    EXPECT_DOUBLE_EQ(_Str2DoubleW(QString("0.4"), NUM_KIND_THICK), 0.0004);
    EXPECT_DOUBLE_EQ(_Str2DoubleW(QString("0.25mm"), NUM_KIND_THICK), 0.00025);
    EXPECT_DOUBLE_EQ(_Str2DoubleW(QString("2.00mm"), NUM_KIND_THICK), 0.002);
    EXPECT_DOUBLE_EQ(_Str2DoubleW(QString("0.05 m"), NUM_KIND_THICK), 0.05);
    EXPECT_EQ(_Double2StrW(0.05, NUM_KIND_THICK), "50.000");
}

TEST_F(NumConvert, AnglesInTheUsersUnit)
{
    // 123 degrees, 45 minutes and 30 seconds in radians. The default angle unit packs this as
    // degrees, a point, then two digits each for minutes and seconds: 123.4530, not the decimal
    // 123.7583.
    const double a = (123 + 45 / 60.0 + 30 / 3600.0) * PIGRE / 180;
    m_Manager.SetAngleDecimals(4);
    EXPECT_EQ(_Angle2StrW(a), "123.4530");
    EXPECT_EQ(_Angle2StrExW(a, true), QString::fromUtf8("123°45'30\""));
    EXPECT_DOUBLE_EQ(_Str2AngleW(QString("123.4530")), a);
    // Angles are not reduced to one turn: 400 degrees stays 400, and negative angles keep their
    // sign.
    EXPECT_DOUBLE_EQ(_Str2AngleW(QString::fromUtf8("400°")), 400 * PIGRE / 180);
    EXPECT_DOUBLE_EQ(_Str2AngleW(QString("-30")), -30 * PIGRE / 180);
    m_Manager.SetAngleUnit(NUM_ANGLE_GON);
    // A full turn is 400 gon, so a quarter turn is 100 and the 50 gon read below are PIGRE / 4.
    EXPECT_EQ(_Angle2StrW(-PIGRE / 2), "-100.0000");
    EXPECT_EQ(_Angle2StrExW(PIGRE, true), "200.0000 gon");
    EXPECT_DOUBLE_EQ(_Str2AngleW(QString("50")), PIGRE / 4);

    char narrow[64];
    m_Manager.SetAngleUnit(NUM_ANGLE_DEG);
    m_Manager.SetAngleDecimals(1);
    char16_t wide[64];
    _Angle2StrExW(PIGRE / 2, wide, 64, true);
    EXPECT_EQ(QString::fromUtf16(wide), QString::fromUtf8("90.0°"));
    // the 8-bit form is Windows-1252: the degree sign is one byte 0xB0
    m_Manager.SetAngleUnit(NUM_ANGLE_DMS);
    // Two decimals stop the text at the minutes, where four went on to the seconds.
    m_Manager.SetAngleDecimals(2);
    _Angle2Str(PIGRE / 2, narrow, 64);
    // The literal is split because a hex escape takes as many hex digits as follow it; joined, the
    // zeros of the minutes would become part of \xB0.
    EXPECT_STREQ(narrow, "90\xB0"
                         "00'");
}

TEST_F(NumConvert, BuffersTooSmallStayEmpty)
{
    // "1234.500" needs nine units with its ending zero and is dropped whole, not cut short;
    // "1.500" needs exactly six. The array starts uninitialised, so the zero at its front must
    // have been written by the call.
    char16_t wide[6];
    _Double2StrW(1234.5, wide, 6, NUM_KIND_EAST);
    EXPECT_EQ(wide[0], 0);
    _Double2StrW(1.5, wide, 6, NUM_KIND_DEFAULT);
    EXPECT_EQ(QString::fromUtf16(wide), "1.500");
    char narrow[4];
    _Double2Str(UNDEFINED_REAL, narrow, 4, NUM_KIND_EAST);
    EXPECT_STREQ(narrow, "---");
    _Double2StrEx(12.5, narrow, 4, NUM_KIND_EAST, true);
    EXPECT_STREQ(narrow, "");
}

// Does without the fixture on purpose: with no manager installed, the conversion still gives three
// decimals.
TEST(NumConvertDefaults, WorkWithoutAnInstalledManager)
{
    ASSERT_EQ(GetBrvNoManager(), nullptr);
    EXPECT_EQ(_Double2StrW(1.0, NUM_KIND_DISTANCE), "1.000");
    NumMsgSetLang(u"/opt/lang", 1033);
    EXPECT_EQ(NumMsgGetLang(), 1033);
}

// The conversions write their texts without building strings; they must give exactly the texts
// of the number layer's own (the fields' texts): same decimals, rounding, "---" and unit symbol,
// in every unit of both systems.
TEST_F(NumConvert, TextsWrittenInPlaceEqualTheLayersOwn)
{
    // Chosen for rounding ties, negatives that round to zero, very small and very large
    // magnitudes, and values that have no number text.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.0005,
                             -0.0005,
                             0.00049999999,
                             -0.0004,
                             999.9995,
                             -999.9995,
                             1.0005,
                             0.125,
                             0.1 + 0.2,
                             123456789.123456789,
                             -987654.3210987,
                             1e-5,
                             9.99999e-6,
                             -1e-7,
                             1e-300,
                             -1e-300,
                             5e-324,
                             1e21,
                             -1e21,
                             1e38,
                             -1e38,
                             1.0000001e38,
                             UNDEFINED_REAL,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::max()};
    // 0 and 8 lie just outside the kinds 1 to 7 that the distance table holds.
    const int kinds[] = {NUM_KIND_PLAIN, NUM_KIND_DEFAULT, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    const int decimals[] = {0, 1, 3, CBrvNoManager::MaxDecimals};
    const int units[2][3] = {{-6, 0, 3}, {-4, 0, 11}};
    int compared = 0;
    for (int system = 0; system < 2; ++system)
        for (int unit : units[system])
            for (int dec : decimals) {
                ASSERT_TRUE(m_Manager.SetUnitSystem(system));
                for (int q = 1; q <= 7; ++q)
                    ASSERT_TRUE(m_Manager.SetDistValue(system, q, unit));
                ASSERT_TRUE(m_Manager.SetDistDecimals(dec));
                ASSERT_TRUE(m_Manager.SetRealDecimals(dec));
                for (int kind : kinds)
                    for (bool withUnit : {false, true})
                        for (double v : values) {
                            int s = 0, u = 0;
                            // KindUnit picks the reference. A kind with a distance unit is
                            // compared with NumDistText, where -1 means the manager's decimals;
                            // other kinds go to NumPlainText, which is given no unit flag because
                            // those texts carry no symbol.
                            const std::u16string expected =
                                m_Manager.KindUnit(kind, s, u)
                                    ? NumDistText(v, kind, -1, withUnit)
                                    : NumPlainText(v, kind == NUM_KIND_PLAIN ? NUM_KIND_PLAIN : -1);
                            const QString want = QString::fromStdU16String(expected);
                            // Called only when a check fails, so passing comparisons do not pay
                            // for the message. Seventeen digits identify a double exactly.
                            const auto where = [&] {
                                return QStringLiteral("system %1 unit %2 decimals %3 kind %4 unit text %5 value %6")
                                    .arg(system)
                                    .arg(unit)
                                    .arg(dec)
                                    .arg(kind)
                                    .arg(withUnit)
                                    .arg(v, 0, 'g', 17)
                                    .toStdString();
                            };
                            EXPECT_EQ(_Double2StrExW(v, kind, withUnit), want) << where();
                            char16_t buf[512];
                            EXPECT_EQ(QString::fromUtf16(_Double2StrExW(v, buf, 512, kind, withUnit)), want) << where();
                            // _Double2StrW has no unit flag, so it can match only the text without
                            // a symbol.
                            if (!withUnit) {
                                EXPECT_EQ(_Double2StrW(v, kind), want) << where();
                            }
                            ++compared;
                        }
            }
    // Guards against loops that silently run empty. The full count is 2 systems * 3 units * 4
    // decimals * 11 kinds * 2 flags * 34 values = 17952.
    EXPECT_GT(compared, 5000);
}

TEST_F(NumConvert, TextThatDoesNotFitLeavesTheBufferEmpty)
{
    m_Manager.SetDistDecimals(3);
    char16_t buf[8];
    // Puts a character in front, so the empty text below cannot be a leftover zero.
    buf[0] = u'x';
    EXPECT_EQ(_Double2StrExW(12345.678, buf, 8, NUM_KIND_EAST, true)[0], u'\0') << "\"12345.678 m\" needs 12";
    EXPECT_EQ(QString::fromUtf16(_Double2StrExW(123.45, buf, 8, NUM_KIND_EAST, false)), QStringLiteral("123.450"))
        << "seven characters and the ending zero fit";
    EXPECT_EQ(_Double2StrExW(1234.5, buf, 8, NUM_KIND_EAST, false)[0], u'\0') << "eight do not";
    // Rounding gives zero at three decimals, and the minus sign must go with it.
    EXPECT_EQ(QString::fromUtf16(_Double2StrExW(-0.0001, buf, 8, NUM_KIND_EAST, false)), QStringLiteral("0.000"));
    // With no capacity there is no room even for the ending zero; the call still returns the
    // caller's buffer.
    EXPECT_EQ(_Double2StrExW(1.0, buf, 0, NUM_KIND_EAST, false), buf) << "no capacity: nothing written";
}
