// The computations of the points sorted by projection, their field texts, the CSV and the ini
// files, without the dialog.
#include "SortByPrjFixture.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PLineProjection.h"
#include "platform/ini/IniFile.h"
#include "platform/strings/StripString.h"
#include "survey/sortbyprj/DlgSortPointsByProjection_ReplRemOpt.h"
#include "survey/sortbyprj/SortPtsByPrjCsv.h"
#include "survey/sortbyprj/SortPtsByPrjLayers.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// Checks the numbers behind the sorted point list and the files made from them, on a bare CAD
// manager. Row wraps a point, then RecomputeAll projects the rows on a polyline, sorts them by
// chainage and derives the values that depend on neighbours; the grid and CSV texts are made from
// the finished rows. Other tests call the parsers, the limit and threshold rules, the layer
// helpers and the ini tables directly. U marks an undefined number throughout: it is compared
// exactly, and rows without a value carry it instead of NaN.
constexpr double U = -1e100;

// Fixture that keeps the rows twice: owned holds them alive in the order of their making, rows
// holds plain pointers that the sort may shuffle. After RecomputeAll an index into rows is
// therefore a place in chainage order, no longer the order of the Row calls.
struct Calc : ::testing::Test {
    static void SetUpTestSuite() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
    CCadManager m;
    std::vector<std::unique_ptr<SSortPtsByPrjRow>> owned;
    std::vector<SSortPtsByPrjRow*> rows;

    // Takes the next selection position from the present size of rows, so the order of the calls
    // is the selection order that decides between equal chainages. The coordinates are copied into
    // the row; a point moved later would not change them.
    SSortPtsByPrjRow* Row(CEntityPoint* p)
    {
        auto r = std::make_unique<SSortPtsByPrjRow>();
        r->point = p;
        r->SelPos = int(rows.size());
        p->GetXYZ(r->X, r->Y, r->Z);
        rows.push_back(r.get());
        owned.push_back(std::move(r));
        return rows.back();
    }
    // The order of the steps matters: sorting needs the chainages, a partial chainage is the
    // distance from the row before, and a deflection is measured against the two rows before.
    // Sorting after either of the last two would leave values that belong to other neighbours.
    void RecomputeAll(const CEntityPLine& pl, double start = 0, int origin = ZOFS_WHOLE)
    {
        ComputeProjections(rows, pl, start, origin);
        SortRowsByChainage(rows);
        ComputePartialChainages(rows);
        ComputeDeflections(rows);
    }
};
} // namespace

TEST_F(Calc, ProjectionFollowsTheEngineRules)
{
    CEntityPLine* pl = AddPLine(m, {{0, 0, 10}, {50, 0, 10.5}, {100, 0, 11}});
    // The line climbs 0.01 per metre, and the same slope goes on beyond both ends: 10 + 30 × 0.01
    // = 10.3, at -5 it is 9.95 and at 110 it is 11.1. The foot keeps y = 0 because the line lies
    // on the x axis.
    struct Case {
        double x, y, chainage, offset, footX, lineZ;
    } cases[] = {
        {30, 1, 30, -1, 30, 10.3},   // left of the direction: negative
        {30, -2, 30, 2, 30, 10.3},   // right: positive
        {-5, -2, -5, 2, -5, 9.95},   // before the start: first segment extended
        {110, 0, 110, 0, 110, 11.1}, // beyond the end: last segment extended
        {50, 3, 50, -3, 50, 10.5},   // on a vertex
    };
    for (const Case& c : cases) {
        double prog, offset, fx, fy;
        ASSERT_TRUE(pl->AbsToStrEx(c.x, c.y, prog, offset, fx, fy)) << c.x;
        EXPECT_NEAR(prog, c.chainage, 1e-9) << c.x;
        EXPECT_NEAR(offset, c.offset, 1e-9) << c.x;
        EXPECT_NEAR(fx, c.footX, 1e-9) << c.x;
        EXPECT_NEAR(fy, 0, 1e-9) << c.x;
        EXPECT_NEAR(pl->GetQuotaByProg(prog), c.lineZ, 1e-9) << c.x;
    }
    // the polyline's own start chainage counts
    pl->SetProgStart(1000);
    // With a start of 1000 the point at 30 m gets 1030, and GetQuotaByProg expects the chainage
    // with that start included, so 1030 gives the same 10.3 as 30 did before.
    double prog, offset, fx, fy;
    ASSERT_TRUE(pl->AbsToStrEx(30, 1, prog, offset, fx, fy));
    EXPECT_NEAR(prog, 1030, 1e-9);
    EXPECT_NEAR(pl->GetQuotaByProg(1030), 10.3, 1e-9);
}

TEST_F(Calc, TiesTakeTheLowerChainageAndClosedLinesHaveNoExtension)
{
    // (5,5) is 5 away from both legs of the L: its foot is at chainage 5 on the first and at 15 on
    // the second. The lower one has to win, whatever the rounding of the two distances.
    CEntityPLine* l = AddPLine(m, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
    SPLineProjection p;
    ASSERT_TRUE(CPLineProjector(*l, 0).Project(5, 5, p));
    EXPECT_NEAR(p.Chainage, 5, 1e-12);

    // The closing side from (0,10) back to (0,0) counts in the length, 4 × 10 = 40. (-3,5) falls
    // half way along it, at 30 + 5 = 35; were the square treated as open, the point would be
    // measured against other sides.
    CEntityPLine* sq = AddPLine(m, {{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}});
    sq->SetClosed(true);
    CPLineProjector closed(*sq, 0);
    EXPECT_NEAR(closed.GetLength(), 40, 1e-12);
    ASSERT_TRUE(closed.Project(-3, 5, p)); // on the closing segment, not before the start
    EXPECT_NEAR(p.Chainage, 35, 1e-12);
    EXPECT_NEAR(p.Offset, 3, 1e-12); // counter-clockwise square: outside is right
}

TEST_F(Calc, LineElevationIsUndefinedNextToAnUndefinedVertex)
{
    // One undefined vertex spoils both segments that touch it, so 30 and 70 have no elevation. 125
    // lies half way between two known vertices, 11 and 12, and gives 11.5.
    CEntityPLine* pl = AddPLine(m, {{0, 0, 10}, {50, 0, U}, {100, 0, 11}, {150, 0, 12}});
    EXPECT_EQ(pl->GetQuotaByProg(30), U);
    EXPECT_EQ(pl->GetQuotaByProg(70), U);
    EXPECT_NEAR(pl->GetQuotaByProg(125), 11.5, 1e-12);
    EXPECT_EQ(pl->GetQuotaByProg(std::nan("")), U);
    // a polyline without length projects nothing
    CEntityPLine* dot = AddPLine(m, {{5, 5, 1}, {5, 5, 1}});
    double prog = U, off, fx, fy;
    EXPECT_FALSE(dot->AbsToStrEx(1, 1, prog, off, fx, fy));
}

TEST_F(Calc, CommentsGiveTheirElevationChangeByOrigin)
{
    // A number is read from the front of the chosen part, with comma or point, and what follows it
    // is ignored: "+1.5 cm" is 1.5, with no conversion of the unit. Text in front of the number
    // makes it undefined, as with "PZ#-0.30" read whole. Without a # both the part before and the
    // part after are undefined, so "1,5" counts for the whole comment alone.
    struct Case {
        const char* comment;
        double whole, after, before;
    } cases[] = {
        {"1,25 m#x", 1.25, U, 1.25},
        {"PZ#-0.30", U, -0.3, U},
        {"1,5", 1.5, U, U},
        {"+1.5 cm", 1.5, U, U},
        {"abc", U, U, U},
        {"", U, U, U},
        {"x#2", U, 2, U},
        {"  0.30  ", 0.3, U, U},
        {"-", U, U, U},
        {"#", U, U, U},
    };
    for (const Case& c : cases) {
        const QString comment = QString::fromUtf8(c.comment);
        const double got[3] = {ReadZVariation(comment, ZOFS_WHOLE), ReadZVariation(comment, ZOFS_AFTER_HASH),
                               ReadZVariation(comment, ZOFS_BEFORE_HASH)};
        const double want[3] = {c.whole, c.after, c.before};
        for (int i = 0; i < 3; ++i) {
            if (want[i] == U)
                EXPECT_EQ(got[i], U) << c.comment << " origin " << i;
            else
                EXPECT_NEAR(got[i], want[i], 1e-12) << c.comment << " origin " << i;
        }
    }
    EXPECT_EQ(ReadZVariation(QString(10000, QLatin1Char('7')), ZOFS_WHOLE), U); // beyond any elevation
    EXPECT_EQ(ReadZVariation(QString(10000, QLatin1Char('x')), ZOFS_AFTER_HASH), U);
}

TEST_F(Calc, RowsSortByChainageKeepingTheSelectionOrderOfTies)
{
    // The chainages are 40, 10, 40, 1e39, none and -20. A and C tie at 40 and must stay in the
    // order they were selected, which an unstable sort without a second key would not ensure.
    CEntityPLine* pl = AddPLine(m, {{0, 0, 0}, {100, 0, 0}});
    Row(AddPoint(m, {40, 1, 0, "A", {}}));
    Row(AddPoint(m, {10, 1, 0, "B", {}}));
    Row(AddPoint(m, {40, -1, 0, "C", {}}));
    Row(AddPoint(m, {1e39, 0, 0, "D", {}}));         // beyond what a dialog shows
    Row(AddPoint(m, {std::nan(""), 0, 0, "E", {}})); // no chainage: last
    Row(AddPoint(m, {-20, 0, 0, "F", {}}));
    RecomputeAll(*pl);
    QStringList order;
    for (auto* r : rows)
        order << r->point->GetCode();
    EXPECT_EQ(order.join(u','), QStringLiteral("F,B,A,C,D,E"));
    EXPECT_NEAR(rows[0]->PartialChainage, -20, 1e-12); // row 0 takes its own chainage
    EXPECT_NEAR(rows[1]->PartialChainage, 30, 1e-12);
    // The undefined chainage is -1e100, below any real one here, yet E comes last: the sort has to
    // treat U apart instead of comparing it as a number.
    EXPECT_EQ(rows[5]->Chainage, U);
    EXPECT_EQ(rows[5]->PartialChainage, U);
    EXPECT_EQ(rows[4]->LineZ, U); // chainage beyond 1e38
    // The first two rows have no pair of rows before them to draw a line through, so their
    // deflection stays undefined.
    EXPECT_EQ(rows[0]->Deflection, U);
    EXPECT_EQ(rows[1]->Deflection, U);
    // B (10,1), A (40,1): C (40,-1) lies 2 off their line
    EXPECT_NEAR(rows[3]->Deflection, 2, 1e-12);
    // The context holds the manual variation, the sign and the text for undefined values. The grid
    // shows that text, also for the chainage of 1e39, while the CSV writes NAN for an undefined
    // line elevation.
    const SSortPtsValueContext ctx{0, -1, QStringLiteral("U")};
    EXPECT_EQ(GridCellText(*rows[4], 4, 3, ctx), QStringLiteral("U"));
    EXPECT_EQ(GridCellText(*rows[5], 5, 4, ctx), QStringLiteral("U"));
    EXPECT_EQ(CsvCellText(*rows[5], 5, 15, ctx), QStringLiteral("NAN"));
}

TEST_F(Calc, OnePointHasItsChainageAsPartialAndNoDeflection)
{
    CEntityPLine* pl = AddPLine(m, {{0, 0, 0}, {100, 0, 0}});
    Row(AddPoint(m, {12.5, 3, 0, "A", {}}));
    RecomputeAll(*pl, 100);
    EXPECT_NEAR(rows[0]->Chainage, 112.5, 1e-12);
    // Compared exactly, since the first row takes over its chainage, 100 + 12.5, without any
    // subtraction.
    EXPECT_EQ(rows[0]->PartialChainage, rows[0]->Chainage);
    EXPECT_EQ(rows[0]->Deflection, U);
    EXPECT_EQ(pl->GetProgStart(), 0); // the dialog's start chainage is not the polyline's
}

TEST_F(Calc, LimitsFlagOnlyWhatExceedsThem)
{
    SSortPtsByPrjRow r;
    // A value equal to its limit passes, 18.000 against 18, and 18.001 does not. An undefined
    // value passes, and an undefined limit switches its check off, so 99 goes through. The partial
    // chainage is compared with its sign: -30 is not over 18.
    struct Case {
        double partial, deflection, pMax, dMax;
        bool pOk, dOk;
    } cases[] = {
        {18.000, 0.5, 18.0, 0.5, true, true}, {18.001, 0.5, 18.0, 0.5, false, true},
        {5, 0.501, 18.0, 0.5, true, false},   {U, U, 18.0, 0.5, true, true},
        {99, 99, U, U, true, true},           {-30, 0, 18, 0.5, true, true},
    };
    for (const Case& c : cases) {
        r.PartialChainage = c.partial;
        r.Deflection = c.deflection;
        const SRowLimitCheck k = CheckRowLimits(r, c.pMax, c.dMax);
        EXPECT_EQ(k.PartialOk, c.pOk) << c.partial;
        EXPECT_EQ(k.DeflectionOk, c.dOk) << c.deflection;
    }
}

TEST_F(Calc, GridAndCsvTextsFollowTheSignAndTheManualVariation)
{
    CEntityPLine* pl = AddPLine(m, {{0, 0, 10}, {100, 0, 11}});
    Row(AddPoint(m, {30, 1, 10.2, "P1", "0.30"}));
    Row(AddPoint(m, {60, 1, U, "P2", {}}));
    RecomputeAll(*pl);
    const SSortPtsByPrjRow& a = *rows[0];
    // A manual variation of 0.05 and sign -1 on a point at 10.2 with comment 0.30. The grid's
    // field 9 shows the comment's change alone, -0.300; field 10 takes in both, 10.2 - 0.35 =
    // 9.85; field 13 is that less the line's 10.3.
    SSortPtsValueContext inverted{0.05, -1, QStringLiteral("---")};
    EXPECT_EQ(GridCellText(a, 0, 0, inverted), QStringLiteral("1"));
    EXPECT_EQ(GridCellText(a, 0, 9, inverted), QStringLiteral("-0.300"));
    EXPECT_EQ(GridCellText(a, 0, 10, inverted), QStringLiteral("9.850")); // 10.2 - 0.05 - 0.30
    EXPECT_EQ(GridCellText(a, 0, 11, inverted), QStringLiteral("0.300"));
    EXPECT_EQ(GridCellText(a, 0, 12, inverted), QStringLiteral("0.30"));
    EXPECT_EQ(GridCellText(a, 0, 13, inverted), QStringLiteral("-0.450")); // 9.85 - 10.3
    EXPECT_EQ(GridCellText(a, 0, 14, inverted), QStringLiteral("-1.000"));
    EXPECT_EQ(GridCellText(a, 0, 15, inverted), QStringLiteral("10.300"));
    // The CSV differs from the grid for the same field ids: the position counts from 0 instead of
    // 1, and fields 9 and 11 include the manual variation, 0.30 + 0.05 = 0.35.
    EXPECT_EQ(CsvCellText(a, 0, 0, inverted), QStringLiteral("0"));
    EXPECT_EQ(CsvCellText(a, 0, 9, inverted), QStringLiteral("-0.350"));
    EXPECT_EQ(CsvCellText(a, 0, 11, inverted), QStringLiteral("0.350"));
    SSortPtsValueContext plain{0, 1, QStringLiteral("---")};
    EXPECT_EQ(GridCellText(a, 0, 9, plain), QStringLiteral("0.300"));
    // P2 has neither elevation nor comment. Its change counts as 0 in the CSV, but the corrected
    // elevation in field 10 and the difference in field 13 depend on the missing elevation and
    // stay undefined.
    const SSortPtsByPrjRow& b = *rows[1];
    EXPECT_EQ(GridCellText(b, 1, 9, plain), QStringLiteral("---"));
    EXPECT_EQ(GridCellText(b, 1, 10, plain), QStringLiteral("---"));
    EXPECT_EQ(CsvCellText(b, 1, 9, plain), QStringLiteral("0.000")); // an undefined change counts as 0
    EXPECT_EQ(CsvCellText(b, 1, 10, plain), QStringLiteral("NAN"));
    EXPECT_EQ(CsvCellText(b, 1, 13, plain), QStringLiteral("NAN"));
    EXPECT_EQ(CsvCellText(b, 1, 2, plain), QStringLiteral("\"P2\""));
    EXPECT_EQ(CsvCellText(b, 1, 99, plain), QString());
}

TEST_F(Calc, CsvSeparatorsFollowTheLocaleOutsideQuotes)
{
    const QLocale it(QLocale::Italian, QLocale::Italy), us(QLocale::English, QLocale::UnitedStates);
    // The first flag turns decimal points, the second the commas between fields; the call below
    // with the first one off keeps 3.5. Both have to be judged on the original characters: turning
    // the points first and then the commas would make 3;5 out of 3.5. Points are changed outside
    // quotes even where no number stands, as x.y shows.
    EXPECT_EQ(LocaliseCsvSeparators(QStringLiteral("\"A,1.2\",3.5,x.y"), true, true, it),
              QStringLiteral("\"A,1.2\";3,5;x,y"));
    EXPECT_EQ(LocaliseCsvSeparators(QStringLiteral("\"A,1.2\",3.5"), false, true, it), QStringLiteral("\"A,1.2\";3.5"));
    EXPECT_EQ(LocaliseCsvSeparators(QStringLiteral("\"A,1.2\",3.5"), true, true, us), QStringLiteral("\"A,1.2\",3.5"));
}

TEST_F(Calc, CsvFilesReadBackAsWritten)
{
    const QLocale it(QLocale::Italian, QLocale::Italy), us(QLocale::English, QLocale::UnitedStates);
    CEntityPLine* pl = AddPLine(m, {{0, 0, 10}, {100, 0, 11}});
    Row(AddPoint(m, {30, 1, 10.2, "P,1", {}}));
    Row(AddPoint(m, {20, 1, 10.5, "P2", "1,5"}));
    RecomputeAll(*pl);
    const SSortPtsValueContext ctx{0, -1, QStringLiteral("---")};
    TOutputFieldDefs codeOnly;
    // Hidden fields leave neither a heading nor a cell. The rows come out by chainage, so P2 at 20
    // stands before the point at 30 that was selected first.
    codeOnly.Fields = {{0, false, "N", 50}, {2, true, "Codice", 50}, {3, false, "Prog.", 50}};
    const QString a = TestHome() + QStringLiteral("/code.csv");
    ASSERT_TRUE(WriteSortPtsCsv(a, rows, codeOnly, ctx, nullptr, it));
    EXPECT_EQ(ReadWholeFile(a), QByteArray("Codice\n\"P2\"\n\"P,1\"\n"));

    TOutputFieldDefs commentFirst;
    // The columns follow the order of the table, not of the ids. Field 0 is the selection
    // position: the row at 20 was selected second and carries 1, the one at 30 carries 0.
    commentFirst.Fields = {{12, true, "Commento", 50}, {0, true, "N.sel", 50}, {3, true, "Prog.", 50}};
    const QString b = TestHome() + QStringLiteral("/comment.csv");
    ASSERT_TRUE(WriteSortPtsCsv(b, rows, commentFirst, ctx, nullptr, it));
    EXPECT_EQ(ReadWholeFile(b), QByteArray("Commento;N.sel;Prog.\n1;5;1;20,000\n;0;30,000\n"));
    ASSERT_TRUE(WriteSortPtsCsv(b, rows, commentFirst, ctx, nullptr, us));
    EXPECT_EQ(ReadWholeFile(b), QByteArray("Commento,N.sel,Prog.\n1,5,1,20.000\n,0,30.000\n"));
}

// Lines are built in place, numbers written straight into them: the bytes are those of the
// cells' own texts joined and localised as a whole (a quote inside a code leaves the rest of its
// line quoted), negative zero written as zero and ties rounded as the number texts round them.
TEST_F(Calc, CsvLinesAreTheCellsJoinedAndLocalisedAsAWhole)
{
    const QLocale it(QLocale::Italian, QLocale::Italy), us(QLocale::English, QLocale::UnitedStates);
    CEntityPLine* pl = AddPLine(m, {{0, 0, 10}, {100, 0, 11}});
    Row(AddPoint(m, {10.0625, 1, 10.5, "P", {}}));
    // Sorts first, at -0.0004. Its code holds one quote and gets two around it, and this odd
    // number leaves the rest of the line inside quotes, so no separator there is localised. The
    // elevation of 1.5e38 is too large to show and gives the context's text.
    Row(AddPoint(m, {-0.0004, 2.5, 1.5e38, "A\"B", "1.5,x"}));
    RecomputeAll(*pl);
    const SSortPtsValueContext ctx{0, -1, QStringLiteral("---")};
    TOutputFieldDefs some;
    some.Fields = {{2, true, "C", 50}, {6, true, "X", 50},  {12, true, "K", 50}, {7, true, "Y", 50},
                   {8, true, "Z", 50}, {15, true, "L", 50}, {5, false, "D", 50}};
    const QString path = TestHome() + QStringLiteral("/awkward.csv");
    ASSERT_TRUE(WriteSortPtsCsv(path, rows, some, ctx, nullptr, it));
    EXPECT_EQ(ReadWholeFile(path), QByteArray("C;X;K;Y;Z;L\n"
                                              "\"A\"B\",0.000,1.5,x,2.500,---,10.000\n"
                                              "\"P\";10,062;;1,000;10,500;10,101\n"));

    TOutputFieldDefs every;
    for (int f = 0; f < 16; ++f)
        every.Fields.push_back({f, true, QStringLiteral("F%1").arg(f), 50});
    // Rebuilds the slow way, cell by cell and then localised as one string, to hold the direct way
    // of building a line against it, for both separator styles.
    for (const QLocale& locale : {it, us})
        for (int i = 0; i < int(rows.size()); ++i) {
            QStringList cells;
            for (int f = 0; f < 16; ++f)
                cells << CsvCellText(*rows[size_t(i)], i, f, ctx);
            EXPECT_EQ(SortPtsCsvLine(*rows[size_t(i)], i, every, ctx, locale),
                      LocaliseCsvSeparators(cells.join(u','), true, true, locale))
                << i;
        }
}

// The file's bytes are made straight in UTF-8, a block at a time; they must be those of the
// lines made as UTF-16 texts and converted one by one, for every awkward value and text.
TEST_F(Calc, TheCsvFileHoldsTheBytesOfItsLinesConvertedOneByOne)
{
    const double nan = std::nan("");
    // Picked for the edges of writing three decimals: halves in the last place, carries that add a
    // digit (99999.9995), numbers too large to keep decimals, values on both sides of the largest
    // shown one, and those that are no finite number.
    const double values[] = {
        -0.0004,    -0.0005,           10.0625,   2.675,  0.0005, 1.0005,  99999.9995, 9999999.9995, 1e15,
        1e15 + 0.5, 123456789012.3456, 1e16,      1.5e16, -1e20,  9.99e37, 1e38,       1.5e38,       U,
        nan,        INFINITY,          -INFINITY, 5e-324, -0.0,   0.0,     0.1 + 0.2,  500000.7,     4999998.5415,
        -12.3455,   1099511627.7765,   0.9995};
    // Halves of a surrogate pair on their own have no UTF-8 form. The direct conversion must
    // replace them by the same bytes as toUtf8 does.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x"), low = QString(QChar(0xDC01));
    QString longComment;
    // Eight characters a turn, so it ends at exactly 10000 after 1250 turns, with a quote in each
    // turn that switches quoting on or off all along the line.
    while (longComment.size() < 10000)
        longComment += QStringLiteral("a,b.c\"d ");
    const QString codes[] = {QStringLiteral("P,1"),
                             QStringLiteral("A\"B"),
                             QStringLiteral("citt\u00e0"),
                             QStringLiteral("\U0001F600x"),
                             lone,
                             QString(),
                             QStringLiteral("1.5")};
    const QString comments[] = {QStringLiteral("1,25 m#x"),        QString(),   QStringLiteral("x\"y,z.w"),
                                QStringLiteral("perch\u00e9 3.5"), longComment, low + QStringLiteral(",9.1"),
                                QStringLiteral("\"q\" 2.5")};
    const int n = int(std::size(values));
    // With 30 values and 90 rows, each field meets each value three times. The step of 3 between
    // fields mixes them within a row: row 0 has values[0] as X, values[3] as Y and values[6] as Z.
    for (int i = 0; i < 3 * n; ++i) {
        SSortPtsByPrjRow* r =
            Row(AddPoint(m, {0, 0, 0, codes[i % std::size(codes)], comments[i % std::size(comments)]}));
        // Written straight into the row, over what Row copied from the point. RecomputeAll is not
        // called in this test, as it would replace these values by computed ones.
        double* fields[] = {&r->X,          &r->Y,      &r->Z,    &r->ZVar, &r->Chainage, &r->PartialChainage,
                            &r->Deflection, &r->Offset, &r->LineZ};
        for (int f = 0; f < int(std::size(fields)); ++f)
            *fields[f] = values[(i + 3 * f) % n];
    }
    rows.back()->point = nullptr; // a row without its point
    TOutputFieldDefs every, some;
    for (int f = 0; f < 16; ++f)
        every.Fields.push_back({f, true, QStringLiteral("F.%1,\u00e8").arg(f), 50});
    some.Fields = {{12, true, "K", 50}, {3, false, "P", 50}, {2, true, "C", 50}, {9, true, "V", 50},
                   {13, true, "D", 50}, {0, false, "N", 50}, {10, true, "Q", 50}};
    const QLocale locales[] = {QLocale(QLocale::Italian, QLocale::Italy),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::Arabic, QLocale::Egypt)};
    const SSortPtsValueContext contexts[] = {{0, -1, {}}, {1.25, 1, {}}};
    const QString path = TestHome() + QStringLiteral("/lines.csv");
    for (const QLocale& locale : locales)
        for (const TOutputFieldDefs* defs : {&every, &some})
            for (const SSortPtsValueContext& ctx : contexts) {
                // The reference goes through a UTF-16 text for the header and each line, with a
                // line feed after every one, the last included.
                QByteArray expected = SortPtsCsvHeader(*defs, locale).toUtf8() + '\n';
                for (int i = 0; i < int(rows.size()); ++i)
                    expected += SortPtsCsvLine(*rows[size_t(i)], i, *defs, ctx, locale).toUtf8() + '\n';
                ASSERT_TRUE(WriteSortPtsCsv(path, rows, *defs, ctx, nullptr, locale));
                const QByteArray written = ReadWholeFile(path);
                EXPECT_EQ(written.size(), expected.size()) << locale.name().toStdString();
                // Shows the first differing line of a file and stops there; the cut at 300 bytes
                // keeps the long comment from flooding the report.
                if (written != expected) {
                    const QList<QByteArray> a = written.split('\n'), b = expected.split('\n');
                    for (qsizetype l = 0; l < std::min(a.size(), b.size()); ++l)
                        if (a[l] != b[l]) {
                            ADD_FAILURE() << locale.name().toStdString() << " line " << l << ":\n"
                                          << a[l].left(300).toStdString() << "\n"
                                          << b[l].left(300).toStdString();
                            break;
                        }
                }
            }
    // the texts that can differ did come out: a comma inside quotes stays, negative zero has no sign
    ASSERT_TRUE(WriteSortPtsCsv(path, rows, every, contexts[0], nullptr, locales[1]));
    const QByteArray us = ReadWholeFile(path);
    EXPECT_TRUE(us.contains("\"A\"B\"")) << "the code with a quote";
    EXPECT_FALSE(us.contains("-0.000"));
}

TEST_F(Calc, AFailedCsvLeavesTheOlderFileWhole)
{
    CEntityPLine* pl = AddPLine(m, {{0, 0, 0}, {100, 0, 0}});
    Row(AddPoint(m, {30, 1, 10.2, "P1", {}}));
    RecomputeAll(*pl);
    TOutputFieldDefs defs;
    LoadDefaultSortPtsFields(defs);
    const SSortPtsValueContext ctx{0, -1, {}};
    QString why;
    EXPECT_FALSE(WriteSortPtsCsv(TestHome() + QStringLiteral("/no/such/dir/x.csv"), rows, defs, ctx, &why));
    EXPECT_FALSE(why.isEmpty());
    // a folder stands where the file should go: nothing may replace it, and no temporary stays
    const QString dir = TestHome() + QStringLiteral("/taken.csv");
    // The folder inside keeps this one from being empty, so that neither a removal nor a rename
    // over it can succeed by chance.
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/inside")));
    EXPECT_FALSE(WriteSortPtsCsv(dir, rows, defs, ctx, &why));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/inside")).isDir());
    EXPECT_TRUE(QDir(TestHome()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
}

TEST_F(Calc, FieldTablesFallBackToTheDefault)
{
    const QString path = TestHome() + QStringLiteral("/fields.ini");
    TOutputFieldDefs defs;
    EXPECT_FALSE(LoadOutputFieldTable(path, defs, true));
    // The count is taken up to 255; 300 and a text that is no number give an empty table. Loading
    // still returns true, since false was the answer for the missing file.
    struct Case {
        const char* text;
        int count;
    } cases[] = {
        {"[Header]\nCount=0\n", 0},
        {"[Header]\nCount=300\n", 0},
        {"[Header]\nCount=255\n", 255},
        {"[Header]\nCount=abc\n", 0},
    };
    for (const Case& c : cases) {
        QFile::remove(path);
        WriteHomeFile(QStringLiteral("fields.ini"), c.text);
        EXPECT_TRUE(LoadOutputFieldTable(path, defs, true)) << c.text;
        EXPECT_EQ(defs.Count(), c.count) << c.text;
        // Falls back on a table that does not have 16 entries, so the well-formed 255 is replaced
        // by the default just like the empty ones.
        const TOutputFieldDefs used = LoadSortPtsFieldsOrDefault(path, true);
        ASSERT_EQ(used.Count(), 16);
        EXPECT_EQ(used.Fields[2].Name, LoadLangString(206544));
    }
    // 16 unknown ids are a table of 16: kept, their cells are empty
    QByteArray unknown = "[Header]\nCount=16\n[Fields]\n";
    for (int i = 0; i < 16; ++i)
        unknown += "FieldId" + QByteArray::number(i) + "=" + QByteArray::number(500 + i) + "\n";
    QFile::remove(path);
    WriteHomeFile(QStringLiteral("fields.ini"), unknown);
    const TOutputFieldDefs odd = LoadSortPtsFieldsOrDefault(path, true);
    ASSERT_EQ(odd.Count(), 16);
    // Just the ids were in the file. What is missing is filled in: shown, a width of 50, and the
    // position counted from 1 as the name, so index 3 is called 4.
    EXPECT_EQ(odd.Fields[3].FieldId, 503);
    EXPECT_TRUE(odd.Fields[3].Shown);
    EXPECT_EQ(odd.Fields[3].Name, QStringLiteral("4"));
    EXPECT_EQ(odd.Fields[3].Width, 50);
    // round trip, with and without widths
    TOutputFieldDefs def;
    LoadDefaultSortPtsFields(def);
    def.Fields[0].Shown = false;
    def.Fields[5].Width = 7;
    ASSERT_TRUE(SaveOutputFieldTable(path, def, true));
    TOutputFieldDefs back;
    ASSERT_TRUE(LoadOutputFieldTable(path, back, true));
    ASSERT_EQ(back.Count(), 16);
    EXPECT_FALSE(back.Fields[0].Shown);
    EXPECT_EQ(back.Fields[5].Width, 7);
    // The last argument decides whether widths take part; with false the file has no width keys at
    // all.
    ASSERT_TRUE(SaveOutputFieldTable(path, def, false));
    EXPECT_FALSE(ReadWholeFile(path).contains("FieldWidth"));
}

TEST_F(Calc, ThresholdIsWrittenWithAPointAndReadWithEither)
{
    const QString path = TestHome() + QStringLiteral("/opts.ini");
    TDlgSortPointsByProjection_ReplRemOpt_Op op;
    op.M = 0.75;
    // Keeps the default locale to put it back after the save, so that the following tests do not
    // run under the Italian one. The save happens under a locale whose decimal sign is a comma,
    // and must write a point even so.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    {
        TIniFile ini(path);
        ASSERT_TRUE(op.SaveOptions(ini));
    }
    QLocale::setDefault(before);
    EXPECT_TRUE(ReadWholeFile(path).contains("threshold=0.75"));
    // Gives nothing but the threshold, so the layer name and the two flags checked below are the
    // values the options start with.
    WriteHomeFile(QStringLiteral("opts.ini"), "[SortPointsByProjection_ReplRemOpt]\nthreshold=0,6\n");
    TDlgSortPointsByProjection_ReplRemOpt_Op read;
    read.LoadOptions(TIniFile(path));
    EXPECT_DOUBLE_EQ(read.M, 0.6);
    EXPECT_EQ(read.BelowLayer, QStringLiteral("NminoreM"));
    EXPECT_TRUE(read.MoveAbove);
    EXPECT_FALSE(read.MoveByThreshold);
}

TEST_F(Calc, ThresholdRuleAndLayers)
{
    EXPECT_FALSE(ZDiffBelowThreshold(0.90, 0.90));
    EXPECT_FALSE(ZDiffBelowThreshold((-0.89 + -0.01) * -1, 0.90)); // 0.9 up to the sum's rounding
    EXPECT_TRUE(ZDiffBelowThreshold(0.899, 0.90));
    // The difference is compared with its sign, not by its size: -5 is below 0.90.
    EXPECT_TRUE(ZDiffBelowThreshold(-5, 0.90));

    CLayer* existing = GetOrCreateLayer(&m, QStringLiteral("Kerb"));
    existing->SetColor(tagCOLORSTRUCT::Palette(5));
    // A layer that is already there is handed back as it is; the colour asked for counts for a new
    // layer alone.
    EXPECT_EQ(GetOrCreateColouredLayer(&m, QStringLiteral("Kerb"), qRgb(255, 0, 0)), existing);
    EXPECT_EQ(existing->GetColor().Packed(), tagCOLORSTRUCT::Palette(5).Packed());
    bool created = false;
    CLayer* fresh = GetOrCreateLayer(&m, QStringLiteral("NminoreM"), &created);
    EXPECT_TRUE(created);
    EXPECT_TRUE(fresh->IsVisible());
    // An empty name gives the layer zero instead of making a layer without a name.
    EXPECT_EQ(GetOrCreateLayer(&m, QString()), m.GetLayerZero());
    CLayer* red = GetOrCreateColouredLayer(&m, QStringLiteral("Rosso"), qRgb(255, 0, 0));
    ASSERT_EQ(red->GetColor().kind, gcCOLOR_PALETTE);
    // The red is stored as a palette index, so it is looked up again in the palette; the mask
    // leaves out the top byte and compares red, green and blue.
    EXPECT_EQ(m.GetPalette().GetScreenColor(red->GetColor().value[0]) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Calc, LayerNamesAreStripped)
{
    // Letters and digits stay, and of the other signs just those in the last argument: the spaces
    // and the slash go. The number is the greatest length, and the flag turns the result into
    // capitals.
    EXPECT_EQ(brvStripStringW(QStringLiteral(" N minore/M<1>_.-x "), 99, false, QStringLiteral("<>_.-")),
              QStringLiteral("NminoreM<1>_.-x"));
    EXPECT_EQ(brvStripStringW(QString(200, QLatin1Char('a')), 99, false, {}).size(), 99);
    EXPECT_EQ(brvStripStringW(QStringLiteral("a b"), 99, true, {}), QStringLiteral("AB"));
}
