// The document's answers to the questions of the engine's interactive tools: values written back
// only on OK, the one re-entrancy flag, texts cut to their buffer.
#include "document/DocumentAsk.h"
#include "tests/document/PointsDocFixture.h"

#include "platform/numbers/RealValue.h"

#include <cmath>

using AskTest = PointsDocTest;

// The hooks overwrite their arguments on both passes and differ only in what they return. After a
// false answer the caller must still hold 10, 20, 30 and 5, 6, which shows that the document does
// not let a cancelled edit through.
TEST_F(AskTest, ValuesChangeOnlyOnOk)
{
    // Captured by reference, so setting it to true later switches both installed hooks from cancel
    // to OK.
    bool answer = false;
    DocumentAskHooks().EditCoordinates = [&](double& x, double& y, double& z) {
        x = 1;
        y = 2;
        z = 3;
        return answer;
    };
    DocumentAskHooks().EditDistance = [&](double& d, double& z) {
        d = 7;
        z = 8;
        return answer;
    };
    double x = 10, y = 20, z = 30, d = 5, dz = 6;
    EXPECT_FALSE(m_Doc->AskCoordinates(x, y, z, false));
    EXPECT_FALSE(m_Doc->AskDistanceAndElevation(d, dz));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(z, 30);
    EXPECT_EQ(d, 5);
    EXPECT_EQ(dz, 6);
    answer = true;
    EXPECT_TRUE(m_Doc->AskCoordinates(x, y, z, false));
    EXPECT_TRUE(m_Doc->AskDistanceAndElevation(d, dz));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(z, 3);
    EXPECT_EQ(d, 7);
    EXPECT_EQ(dz, 8);
    // The open flag must be down again after cancelled and accepted questions alike, or later ones
    // would count as nested.
    EXPECT_FALSE(IsDocumentAskOpen());
}

// Asks five questions from inside the hook of a sixth. While the outer one is open, each nested
// call must return true at once, without running a hook or touching its arguments.
TEST_F(AskTest, NestedQuestionsAnswerTrueAndChangeNothing)
{
    int shown = 0;
    double nx = 1, ny = 2, nz = 3, nd = 4, nr = 5;
    int sides = 6;
    char16_t buf[8] = u"abc";
    bool nestedAnswers[5] = {};
    DocumentAskHooks().InputQuery = [&](const QString&, const QString&, QString& text) {
        text = QStringLiteral("typed");
        ++shown;
        return true;
    };
    DocumentAskHooks().EditDistance = [&](double&, double&) {
        ++shown;
        return true;
    };
    DocumentAskHooks().EditCoordinates = [&](double& x, double& y, double& z) {
        ++shown;
        EXPECT_TRUE(IsDocumentAskOpen());
        // This calls the question whose hook is running now; without the re-entrancy flag it would
        // recurse without end.
        nestedAnswers[0] = m_Doc->AskCoordinates(nx, ny, nz, false);
        nestedAnswers[1] = m_Doc->AskDistanceAndElevation(nd, nz);
        nestedAnswers[2] = m_Doc->AskReal(QString(), QString(), nr);
        nestedAnswers[3] = m_Doc->AskText(QString(), QString(), buf, 8);
        nestedAnswers[4] = m_Doc->AskRegularPolygon(sides, nr);
        x = 100;
        return true;
    };
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(m_Doc->AskCoordinates(x, y, z, false));
    // Only the outer hook may count. A nested call that reached one of the three hooks would raise
    // this to 2 or more.
    EXPECT_EQ(shown, 1);
    for (bool a : nestedAnswers)
        EXPECT_TRUE(a);
    EXPECT_EQ(nx, 1);
    EXPECT_EQ(nd, 4);
    EXPECT_EQ(nr, 5);
    EXPECT_EQ(sides, 6);
    EXPECT_EQ(QString::fromUtf16(buf), QStringLiteral("abc"));
    EXPECT_EQ(x, 100);
    EXPECT_FALSE(IsDocumentAskOpen());
}

// A last argument of true selects the extended hook. The incoming point 5, 6, 7 arrives as the
// reference with zero offsets and angle, and the X, Y, Z left by the hook come back as the result.
TEST_F(AskTest, ExtendedCoordinatesShowThePointPassedAsReference)
{
    TFormCoordExParams seen;
    DocumentAskHooks().EditCoordinatesEx = [&](TFormCoordExParams& p) {
        // Copied before the hook writes its answer, so the checks below see what the document
        // passed in.
        seen = p;
        p.X = 11;
        p.Y = 12;
        p.Z = 13;
        return true;
    };
    double x = 5, y = 6, z = 7;
    ASSERT_TRUE(m_Doc->AskCoordinates(x, y, z, true));
    EXPECT_EQ(seen.Document, m_Doc.get());
    EXPECT_EQ(seen.RefX, 5);
    EXPECT_EQ(seen.RefY, 6);
    EXPECT_EQ(seen.RefZ, 7);
    EXPECT_EQ(seen.DX, 0);
    EXPECT_EQ(seen.DY, 0);
    EXPECT_EQ(seen.DZ, 0);
    EXPECT_EQ(seen.BaseAngle, 0);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(z, 13);
}

// The length counts the terminator: 8 leaves room for 7 characters, and 1 leaves room for the
// terminator alone, so any typed text comes back empty.
TEST_F(AskTest, TextIsCutToTheBufferAndNeverWrittenPastIt)
{
    QString typed;
    QString shownText;
    DocumentAskHooks().InputQuery = [&](const QString&, const QString&, QString& text) {
        shownText = text;
        text = typed;
        return true;
    };
    struct Case {
        const char16_t* start;
        int len;
        QString typed;
        QString expect;
    } cases[] = {
        {u"old", 8, QStringLiteral("new text"), QStringLiteral("new tex")}, // 7 + terminator
        {u"old", 8, QStringLiteral("short"), QStringLiteral("short")},
        {u"", 1, QStringLiteral("anything"), QString()},
    };
    for (const Case& c : cases) {
        // The array is longer than every length passed, and the filler marks the cells beyond it.
        // With a length of 8, cells 8 and 9 must still hold the filler afterwards.
        char16_t buf[10];
        std::fill(std::begin(buf), std::end(buf), u'#');
        std::copy(c.start, c.start + std::char_traits<char16_t>::length(c.start) + 1, buf);
        typed = c.typed;
        ASSERT_TRUE(m_Doc->AskText(QStringLiteral("c"), QStringLiteral("p"), buf, c.len));
        EXPECT_EQ(shownText, QString::fromUtf16(c.start));
        EXPECT_EQ(QString::fromUtf16(buf), c.expect);
        for (int i = c.len; i < 10; ++i)
            EXPECT_EQ(buf[i], u'#') << "written past the buffer at " << i;
    }
    // A length of 0 has no room even for a terminator, so the question is refused and the cell
    // stays as it was. A null buffer is refused too.
    char16_t none[1] = {u'#'};
    EXPECT_FALSE(m_Doc->AskText(QString(), QString(), none, 0));
    EXPECT_EQ(none[0], u'#');
    EXPECT_FALSE(m_Doc->AskText(QString(), QString(), nullptr, 5));
}

TEST_F(AskTest, RealIsShownFormattedAndReadBack)
{
    QString typed;
    QString shown;
    DocumentAskHooks().InputQuery = [&](const QString&, const QString&, QString& text) {
        shown = text;
        // A null string stands for pressing OK without editing: the text goes back exactly as it
        // was shown.
        if (!typed.isNull())
            text = typed;
        return true;
    };
    double v = 1.23456789;
    ASSERT_TRUE(m_Doc->AskReal(QString(), QString(), v));
    EXPECT_EQ(shown, FormatRealDecimals(-1, 1.23456789));
    EXPECT_EQ(v, 1.23456789); // untouched: not rounded to the decimals shown
    typed = QStringLiteral("2.5");
    ASSERT_TRUE(m_Doc->AskReal(QString(), QString(), v));
    EXPECT_EQ(v, 2.5);
    // Text that is not a number still counts as an answer: the call returns true and the value
    // becomes UNDEFINED_REAL.
    typed = QStringLiteral("letters");
    ASSERT_TRUE(m_Doc->AskReal(QString(), QString(), v));
    EXPECT_EQ(v, UNDEFINED_REAL);
}

TEST_F(AskTest, RegularPolygonAndPolylineAttributes)
{
    DocumentAskHooks().EditRegularPolygon = [](int& sides, double& radius) {
        EXPECT_EQ(sides, 6);
        EXPECT_EQ(radius, 10);
        sides = 8;
        radius = 4;
        return true;
    };
    int sides = 6;
    double radius = 10;
    ASSERT_TRUE(m_Doc->AskRegularPolygon(sides, radius));
    EXPECT_EQ(sides, 8);
    EXPECT_EQ(radius, 4);

    double shownThickness = 0;
    // The hook sees the thickness scaled by one millionth: 250 arrives as 0.00025, and the 0.0005
    // it sets comes back as 500. Tolerances absorb the rounding of the conversion.
    DocumentAskHooks().EditPLineAttributes = [&](CCadManager* m, tagCOLORSTRUCT& c, double& t) {
        EXPECT_EQ(m, Mgr());
        shownThickness = t;
        c = tagCOLORSTRUCT::Palette(3);
        t = 0.0005;
        return true;
    };
    tagCOLORSTRUCT colour = tagCOLORSTRUCT::Palette(1);
    float thickness = 250.0f;
    ASSERT_TRUE(m_Doc->AskPLineAttributes(colour, thickness));
    EXPECT_NEAR(shownThickness, 0.00025, 1e-12);
    EXPECT_EQ(colour.Packed(), tagCOLORSTRUCT::Palette(3).Packed());
    EXPECT_NEAR(thickness, 500.0f, 1e-3);

    // The attributes hook is still installed here, so the false answer comes from the document
    // having no manager to pass to it.
    CDocument bare(nullptr, nullptr, nullptr, 1); // no CAD manager
    EXPECT_FALSE(bare.AskPLineAttributes(colour, thickness));
}

// Installs no hooks and relies on none being left from another test. Both forms of the coordinate
// question and the real one must then return false.
TEST_F(AskTest, NoDialogMeansNoAnswer)
{
    double x = 1, y = 2, z = 3;
    EXPECT_FALSE(m_Doc->AskCoordinates(x, y, z, false));
    EXPECT_FALSE(m_Doc->AskCoordinates(x, y, z, true));
    EXPECT_FALSE(m_Doc->AskReal(QString(), QString(), x));
    EXPECT_EQ(x, 1);
}
