// The rows of the map extract and the proposal, and their way into the field book.

#include "cadastre/ParcelData.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/MessageBox.h"
#include "tests/cadastre/CadastreFixture.h"
#include "tests/cadastre/FieldBookHost.h"
#include "tests/cadastre/MapGrid.h"
#include "tests/support/TestEnv.h"

#include <QFile>

namespace {

// The colour decides the first letter of a line row's style: R for red, N for black. The pen
// decides the second: C for 201, T for 202, P for 203.
const tagCOLORSTRUCT kRed = tagCOLORSTRUCT::Rgb(255, 0, 0);
const tagCOLORSTRUCT kGreen = tagCOLORSTRUCT::Rgb(0, 200, 0);
const tagCOLORSTRUCT kBlack = tagCOLORSTRUCT::Rgb(0, 0, 0);

// Holds an empty map extract and an empty proposal, and helpers that draw into either one. Tests
// compare whole rows as text, so the names of the points, their order and the pen all show in the
// result.
class FieldBookRowsTest : public CadastreTest {
protected:
    void SetUp() override
    {
        CadastreTest::SetUp();
        AddCadastreSymbols();
        m_Map = AddDrawing(kDrawingEstratto);
        m_Prop = AddDrawing(kDrawingProposta);
    }
    // Gives null when the id is unknown or belongs to an entity that is not a pen.
    CPenSymbol* Pen(uint32_t euid) const { return dynamic_cast<CPenSymbol*>(Mgr()->FindEntityByEUID(euid)); }
    // A polyline through new points named prefix1, prefix2, ... with every vertex coloured.
    CEntityPLine* Line(std::initializer_list<T_POINT2D> pts, CDrawing* d, const QString& code, uint32_t pen,
                       bool closed, const QString& prefix, tagCOLORSTRUCT color = kBlack)
    {
        // The points go into the same drawing as the line and are numbered from 1 in the order
        // given, so the expected rows can be read straight off the coordinates.
        auto* p = new CEntityPLine(Mgr());
        int i = 0;
        for (const T_POINT2D& q : pts) {
            CEntityPoint* point = NewPoint(q.X, q.Y, prefix + QString::number(++i), d);
            p->AddVertex(gcVERTEXPOS_LAST, point)->Color = color;
        }
        p->SetClosed(closed);
        p->SetCode(code);
        p->SetPenSymbol(Pen(pen));
        p->AutoCreateEUID();
        p->SetDrawing(d);
        return p;
    }
    CEntityPLine* Square(double x, double y, double side, CDrawing* d, const QString& code, const QString& prefix)
    {
        // The corners run from (x, y) along x first: prefix1 is (x, y), prefix2 (x + side, y),
        // prefix3 the opposite corner, prefix4 (x, y + side).
        return Line({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, d, code, 201, true, prefix);
    }
    // The line rows (kind 7) only.
    QStringList LineRows(bool mapExtract)
    {
        // A new object for each call, so no orientation rows are carried over from another one.
        CCatastoObject obj(m_Doc.get());
        QStringList out;
        for (const QString& r : obj.MakeFieldBookRows(mapExtract))
            if (r.startsWith(QStringLiteral("7|")))
                out.append(r);
        return out;
    }
    CDrawing* m_Map = nullptr;
    CDrawing* m_Prop = nullptr;
};

TEST_F(FieldBookRowsTest, AParcelAloneIsOneRowClosingOnItsFirstPoint)
{
    Square(0, 0, 10, m_Prop, QStringLiteral("12"), QStringLiteral("P"));
    // The fields are the kind 7, the number of points, the points, the style, two codes and the
    // area. The count is 5 for 4 corners because the first point is repeated to close the ring;
    // the area is 10 x 10 = 100.
    EXPECT_EQ(LineRows(false), QStringList{QStringLiteral("7|5|P1|P2|P3|P4|P1|NC|12|12|100|")});
}

TEST_F(FieldBookRowsTest, CodesHoldingPercentAndDigitsAreWrittenAsTheyStand)
{
    // A code like "5%1" once took the area in place of its "%1". Three squares apart, of equal
    // areas, go out in the drawing's order.
    const QString codes[] = {QStringLiteral("5%1"), QStringLiteral("%2"), QStringLiteral("7%3%")};
    const QString prefixes[] = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QStringList expected;
    for (int i = 0; i < 3; ++i) {
        Square(100.0 * i, 0, 10, m_Prop, codes[i], prefixes[i]);
        const QString& p = prefixes[i];
        // The row is joined with + and not filled in by arg(), which would take the "%1" inside a
        // code for a place of its own and spoil the expected text as well.
        expected.append(QStringLiteral("7|5|") + p + QStringLiteral("1|") + p + QStringLiteral("2|") + p +
                        QStringLiteral("3|") + p + QStringLiteral("4|") + p + QStringLiteral("1|NC|") + codes[i] +
                        u'|' + codes[i] + QStringLiteral("|100|"));
    }
    EXPECT_EQ(LineRows(false), expected);
}

TEST_F(FieldBookRowsTest, RowsSplitAtTenCodesAndOnlyTheFirstCarriesCodeAndArea)
{
    std::vector<T_POINT2D> pts;
    CEntityPLine* p = new CEntityPLine(Mgr());
    // 23 points at ten to a row give rows of 10, 10 and 3. The first row states the total, 23, and
    // the rows that continue it state 0; each row ends with the style.
    for (int i = 0; i < 23; ++i)
        p->AddVertex(gcVERTEXPOS_LAST, NewPoint(i, i % 2, QStringLiteral("Q%1").arg(i + 1), m_Prop))->Color = kBlack;
    p->SetCode(QStringLiteral("L"));
    p->SetPenSymbol(Pen(201));
    p->AutoCreateEUID();
    p->SetDrawing(m_Prop);
    // an open continuous polyline is not written; the same as a dashed line is
    CCatastoObject obj(m_Doc.get());
    EXPECT_TRUE(LineRows(false).isEmpty());
    // Only the pen changes here, so the pen alone decides whether the open line is written.
    p->SetPenSymbol(Pen(202));
    const QStringList rows = LineRows(false);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("7|23|Q1|")));
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("|Q10|NT|"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("7|0|Q11|")));
    EXPECT_EQ(rows[2], QStringLiteral("7|0|Q21|Q22|Q23|NT|"));
}

TEST_F(FieldBookRowsTest, AColourChangeSplitsFromTheThirdVertexOn)
{
    // With the change at vertex 5, A1 to A4 form a black row that states all 6 points, and A5 and
    // A6 follow in a red row with count 0. With the change at vertex 2 there is no split, and the
    // whole line takes red although A1 is black: the second vertex sets the colour of the start.
    struct Case {
        int changeAt; // first vertex (1-based) of the second colour
        QStringList rows;
    } cases[] = {
        {5, {QStringLiteral("7|6|A1|A2|A3|A4|NP|"), QStringLiteral("7|0|A5|A6|RP|")}},
        {2, {QStringLiteral("7|6|A1|A2|A3|A4|A5|A6|RP|")}},
    };
    for (const Case& c : cases) {
        // Without a new document the line of the first case would still be there and add its rows
        // to those of the second.
        SetUp();
        CEntityPLine* p = Line({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, m_Prop, QStringLiteral("X"), 203,
                               false, QStringLiteral("A"));
        // changeAt counts from 1 and positions from 0. The colour is set through hVertex, so it
        // reaches the line's own vertex.
        for (int i = c.changeAt - 1; i < 6; ++i) {
            SVertex v;
            p->GetVertexByPosition(i, v);
            v.hVertex->Color = kRed;
        }
        EXPECT_EQ(LineRows(false), c.rows) << c.changeAt;
    }
}

TEST_F(FieldBookRowsTest, GreenIsRedInTheMapExtractLinesAndBlackInTheOwnDrawing)
{
    // One line is enough to show both readings, as block 11 takes the map extract's lines in two
    // passes.
    Line({{0, 0}, {5, 0}}, m_Map, QStringLiteral("F"), 202, false, QStringLiteral("G"), kGreen);
    // block 11: once as the map extract's line (green read red), once as the target's (black)
    EXPECT_EQ(LineRows(true), (QStringList{QStringLiteral("7|2|G1|G2|RT|"), QStringLiteral("7|2|G1|G2|NT|")}));
    // block 12 writes the map extract's lines once
    EXPECT_EQ(LineRows(false), QStringList{QStringLiteral("7|2|G1|G2|RT|")});
}

TEST_F(FieldBookRowsTest, AreasRoundHalfUp)
{
    // 5 x 2.5 = 12.5 must give 13, where rounding halves to even would give 12. The second parcel,
    // 4.98 x 2.5 = 12.45, lies just under the half and must give 12.
    Line({{0, 0}, {5, 0}, {5, 2.5}, {0, 2.5}}, m_Prop, QStringLiteral("A"), 201, true, QStringLiteral("a"));
    Line({{20, 0}, {24.98, 0}, {24.98, 2.5}, {20, 2.5}}, m_Prop, QStringLiteral("B"), 201, true,
         QStringLiteral("b"));
    EXPECT_EQ(LineRows(false), (QStringList{QStringLiteral("7|5|a1|a2|a3|a4|a1|NC|A|A|13|"),
                                            QStringLiteral("7|5|b1|b2|b3|b4|b1|NC|B|B|12|")}));
}

TEST_F(FieldBookRowsTest, InnerParcelsAreWrittenAsPartsOfTheirParcel)
{
    // 100 m2 parcel 7 holding parcel 8 (4 m2) and a building 9 with parcel data (1 m2), whose
    // parent code is taken in the proposal
    Square(0, 0, 10, m_Prop, QStringLiteral("7"), QStringLiteral("o"));
    Square(1, 1, 2, m_Prop, QStringLiteral("8"), QStringLiteral("i"));
    CEntityPLine* b = Square(5, 5, 1, m_Prop, QStringLiteral("9"), QStringLiteral("b"));
    SDatiParticellaCatasto d;
    d.FABBRICATO = true;
    d.COD_P_MADRE = QStringLiteral("M");
    SetDatiParticellaCatasto(b, &d, true);
    // Inner parcels come before the one that holds them. Parcel 8 is written twice, as a part of 7
    // ("7-+") and under its own code. The building is written three times, as "7-+", "9+" and "9",
    // each with its COD_P_MADRE "M" as second code. Parcel 7 comes last with what is left: 100 - 4
    // - 1 = 95.
    EXPECT_EQ(LineRows(false), (QStringList{
                                   QStringLiteral("7|5|i1|i2|i3|i4|i1|NC|7-+|7-+|4|"),
                                   QStringLiteral("7|5|i1|i2|i3|i4|i1|NC|8|8|4|"),
                                   QStringLiteral("7|5|b1|b2|b3|b4|b1|NC|7-+|M|1|"),
                                   QStringLiteral("7|5|b1|b2|b3|b4|b1|NC|9+|M|1|"),
                                   QStringLiteral("7|5|b1|b2|b3|b4|b1|NC|9|M|1|"),
                                   QStringLiteral("7|5|o1|o2|o3|o4|o1|NC|7|7|95|"),
                               }));
}

TEST_F(FieldBookRowsTest, ABuildingOfTheSameCodeTakesAPlusAndItsParcelKeepsItsArea)
{
    Square(0, 0, 10, m_Prop, QStringLiteral("7"), QStringLiteral("o"));
    CEntityPLine* b = Square(5, 5, 2, m_Prop, QStringLiteral("7"), QStringLiteral("b"));
    SDatiParticellaCatasto d;
    d.FABBRICATO = true;
    SetDatiParticellaCatasto(b, &d, true);
    // Unlike an inner parcel of another code, this building takes nothing off the area: the parcel
    // stays at 100 and not 96. The second code of the building is empty because COD_P_MADRE was
    // left unset.
    EXPECT_EQ(LineRows(false), (QStringList{QStringLiteral("7|5|b1|b2|b3|b4|b1|NC|7+||4|"),
                                            QStringLiteral("7|5|o1|o2|o3|o4|o1|NC|7|7|100|")}));
}

TEST_F(FieldBookRowsTest, PointsTextPointsAndPairsInTheirSections)
{
    // The object is made before the entities and still sees them, since it reads the drawings when
    // the rows are asked for.
    CCatastoObject obj(m_Doc.get());
    Line({{0, 0}, {1.5, 0}}, m_Map, QStringLiteral("F"), 202, false, QStringLiteral("L"));
    // In the rows Y comes before X, so (3, 4.25) is written as 4.25|3. The escapement is in tenths
    // of a degree and the row in radians: 900 is 90 degrees, or 1.5707963267948966.
    CEntityPoint* t = NewPoint(3, 4.25, QStringLiteral("T1"), m_Map);
    t->SetName(QStringLiteral("Casa"));
    t->AddLabel(QStringLiteral("Casa"))->SetEscapement(900);
    // Neither this point nor the next belongs to a line or has a label. Only PF01 is expected in
    // the rows, so its code is what gets it written; "loose" is left out.
    NewPoint(7, 8, QStringLiteral("PF01"), m_Map);
    NewPoint(7, 9, QStringLiteral("loose"), m_Map);
    // The row goes out as it was handed in, after the points and before the lines.
    obj.AddOrientationRow(QStringLiteral("6|PV|1|L1|"));
    QString header;
    const QStringList rows = obj.MakeFieldBookRows(true, &header);
    EXPECT_EQ(header, QStringLiteral("0|AUTOALLESTITO|0|0|0|0|0|0|0|0|"));
    // The order is title, points, orientation rows, lines. L1 and L2 appear twice, and so does
    // their line, because the map extract is written once as such and once as the target drawing.
    const QStringList want = {
        QStringLiteral("6|ESTRATTO DI MAPPA|"),
        QStringLiteral("8|L1|0|0|"),
        QStringLiteral("8|L2|0|1.5|"),
        QStringLiteral("8|L1|0|0|"),
        QStringLiteral("8|L2|0|1.5|"),
        QStringLiteral("8|T1|4.25|3|1.5707963267948966|Casa|"),
        QStringLiteral("8|PF01|8|7|"),
        QStringLiteral("6|PV|1|L1|"),
        QStringLiteral("7|2|L1|L2|NT|"),
        QStringLiteral("7|2|L1|L2|NT|"),
    };
    EXPECT_EQ(rows, want);
    // the proposal's block has its own title and no header
    const QStringList prop = obj.MakeFieldBookRows(false, &header);
    EXPECT_TRUE(header.isEmpty());
    EXPECT_EQ(prop.value(0), QStringLiteral("6|ESTRATTO DI MAPPA AGGIORNATO|"));
}

TEST_F(FieldBookRowsTest, ALineWithAVertexWithoutPointIsLeftOut)
{
    CEntityPLine* p = Square(0, 0, 10, m_Prop, QStringLiteral("1"), QStringLiteral("P"));
    // This vertex is given by coordinates and has no point to name in a row. One such vertex is
    // enough to keep the whole parcel out.
    p->AddVertex(gcVERTEXPOS_LAST, 5, 20, 0);
    EXPECT_TRUE(LineRows(false).isEmpty());
}

// A map of every kind of parcel block: a 12 x 12 grid (its first rows square, so of equal
// areas; the rest jittered), small parcels inside some cells (of their own code or the cell's),
// buildings inside cells (of their own code or the cell's, one holding a parcel), a building on
// its own, a parcel over 3 x 3 cells, and the points and lines of the other sections.
class GoldenRowsTest : public FieldBookRowsTest {
protected:
    void Scene(CDrawing* target, const QString& tag)
    {
        // The offsets come from a fixed formula and not from a random source, so each run makes
        // the same grid and the stored rows stay comparable. The first 59 calls give 0 and later
        // ones a value from -1 to 1; for k = 60, 475140 % 41 = 32, which gives (32 - 20) / 20 =
        // 0.6.
        int k = 0;
        BuildParcelGrid(Mgr(), target, 12, 0, 0, 10, [&] {
            ++k;
            return k < 60 ? 0.0 : double((k * 7919) % 41 - 20) / 20.0;
        });
        // Each fifth cell gets a 2 m parcel, and the cells divisible by 10 reuse the code of their
        // cell. Cell 10 has its square at (103, 3) with code P11, while cell 15 has it at (33, 13)
        // with the tag and 15.
        for (int cell = 0; cell < 144; cell += 5) {
            const double x = (cell % 12) * 10 + 3, y = (cell / 12) * 10 + 3;
            const QString code = cell % 10 == 0 ? QStringLiteral("P%1").arg(cell + 1) : tag + QString::number(cell);
            Square(x, y, 2, target, code, tag + QStringLiteral("i%1_").arg(cell));
        }
        // Buildings stand in cells 3, 10, 17 and so on; 3, 17, 31 take the code of their cell and
        // 10, 24, 38 one of their own. They start 6 m up the cell while the small parcels end at 5
        // m, so a cell that gets both, such as 10, holds them side by side.
        for (int cell = 3; cell < 144; cell += 7) {
            const double x = (cell % 12) * 10 + 2, y = (cell / 12) * 10 + 6;
            const QString code = cell % 14 == 3 ? QStringLiteral("P%1").arg(cell + 1) : tag + QStringLiteral("F%1").arg(cell);
            // The building in cell 10 is 3 m wide instead of 1 m, to leave room for the parcel put
            // inside it below.
            CEntityPLine* b = Square(x, y, cell == 10 ? 3 : 1, target, code, tag + QStringLiteral("b%1_").arg(cell));
            SDatiParticellaCatasto d;
            d.FABBRICATO = true;
            d.COD_P_MADRE = QStringLiteral("M%1").arg(cell);
            SetDatiParticellaCatasto(b, &d, true);
            if (cell == 10)
                Square(x + 1, y + 1, 1, target, tag + QStringLiteral("BI"), tag + QStringLiteral("bi"));
        }
        // x = 200 lies well beyond the grid, which ends at 120, so no parcel holds this building.
        // It also has no COD_P_MADRE.
        CEntityPLine* alone = Square(200, 0, 4, target, tag + QStringLiteral("ALONE"), tag + QStringLiteral("a"));
        SDatiParticellaCatasto d;
        d.FABBRICATO = true;
        SetDatiParticellaCatasto(alone, &d, true);
        Square(24, 24, 30, target, tag + QStringLiteral("BIG"), tag + QStringLiteral("g"));
        Line({{300, 0}, {301.25, 0.5}, {302, 3}}, target, tag + QStringLiteral("D"), 202, false, tag + QStringLiteral("PF"));
    }
    void MapExtractExtras()
    {
        // Goes into the map extract whichever drawing Scene was given, because the proposal's
        // block writes the map extract's lines as well.
        Line({{0, -5}, {60, -5}, {120, -5}}, m_Map, QStringLiteral("E"), 203, false, QStringLiteral("L"), kRed);
        CEntityPoint* t = NewPoint(50, 130, QStringLiteral("T7"), m_Map);
        t->SetName(QStringLiteral("Strada"));
        t->AddLabel(QStringLiteral("Strada"))->SetEscapement(450);
    }
    // The rows against tests/data/cadastre/<name>, which GEMRA_WRITE_GOLDEN=1 writes from the
    // rows made (run so before a change of the writer, then without it after).
    void ExpectGolden(const QStringList& rows, const QString& name)
    {
        const QString path = TestDataDir() + QStringLiteral("/cadastre/") + name;
        // In this mode the file is written and nothing is compared, so such a run shows only that
        // the rows could be made.
        if (qEnvironmentVariableIntValue("GEMRA_WRITE_GOLDEN") == 1) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
            out.write(rows.join(u'\n').toUtf8() + '\n');
            return;
        }
        // The skip leaves this helper and not the calling test, so the call should stay the last
        // statement of a test.
        if (!QFile::exists(path))
            GTEST_SKIP() << path.toStdString() << " is missing: run once with GEMRA_WRITE_GOLDEN=1";
        // Dropping empty parts removes the one after the final newline. It would drop an empty row
        // too, and the sizes would then differ.
        const QStringList want = QString::fromUtf8(ReadWholeFile(path)).split(u'\n', Qt::SkipEmptyParts);
        // Sizes are compared first so that want[i] stays in range; the loop then stops at the
        // first row that differs.
        ASSERT_EQ(rows.size(), want.size()) << name.toStdString();
        for (qsizetype i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows[i], want[i]) << name.toStdString() << " row " << i;
    }
};

TEST_F(GoldenRowsTest, MapExtractBlock)
{
    Scene(m_Map, QStringLiteral("m"));
    MapExtractExtras();
    CCatastoObject obj(m_Doc.get());
    // An orientation row is added so that this section, too, is covered by the stored rows.
    obj.AddOrientationRow(QStringLiteral("6|PV|1|L1|"));
    ExpectGolden(obj.MakeFieldBookRows(true), QStringLiteral("rows11.txt"));
}

TEST_F(GoldenRowsTest, ProposalBlock)
{
    Scene(m_Prop, QStringLiteral("p"));
    MapExtractExtras();
    CCatastoObject obj(m_Doc.get());
    ExpectGolden(obj.MakeFieldBookRows(false), QStringLiteral("rows12.txt"));
}

// Adds a field book to the scenes, so the Confirm calls can be judged by what arrives in blocks 11
// and 12 and by how often the book's views were told.
class FieldBookTransferTest : public FieldBookRowsTest {
protected:
    std::unique_ptr<CDocument> NewDocument() override
    {
        return std::make_unique<TBookDocument>(nullptr, nullptr, nullptr, 1);
    }
    void SetUp() override
    {
        FieldBookRowsTest::SetUp();
        // Must follow the base SetUp, which provides the document. When a test calls SetUp again,
        // Attach lets go of the old book and starts the counter at 0.
        m_Host.Attach(static_cast<TBookDocument*>(m_Doc.get()));
    }
    QStringList Block(int32_t block) { return m_Host.Rows(block); }
    TFieldBookHost m_Host;
};

TEST_F(FieldBookTransferTest, ConfirmReplacesTheBlockAndLeavesTheOtherAlone)
{
    // Each block gets a row beforehand: the one in block 11 has to make way for the new rows, the
    // one in block 12 has to survive.
    m_Host.Book()->AddSectionRow(11, u"old");
    m_Host.Book()->AddSectionRow(12, u"kept");
    Square(0, 0, 10, m_Map, QStringLiteral("5"), QStringLiteral("P"));
    CCatastoObject obj(m_Doc.get());
    EXPECT_TRUE(obj.ConfirmMapExtract(nullptr));
    EXPECT_EQ(Block(11).value(0), QStringLiteral("6|ESTRATTO DI MAPPA|"));
    EXPECT_EQ(Block(11).last(), QStringLiteral("7|5|P1|P2|P3|P4|P1|NC|5|5|100|"));
    EXPECT_EQ(Block(12), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(m_Host.Header(), QStringLiteral("0|AUTOALLESTITO|0|0|0|0|0|0|0|0|"));
    // The whole transfer is reported once and not row by row.
    EXPECT_EQ(m_Host.Updates(), 1);
}

TEST_F(FieldBookTransferTest, AnEmptyProposalRemovesItsBlock)
{
    m_Host.Book()->AddSectionRow(12, u"old");
    CCatastoObject obj(m_Doc.get());
    // An empty proposal is no refusal: the call succeeds, and not even a title row is left in the
    // block.
    EXPECT_TRUE(obj.ConfirmProposal(nullptr));
    EXPECT_EQ(m_Host.Book()->GetSectionRowCount(12), 0);
}

TEST_F(FieldBookTransferTest, RefusalsWriteNothing)
{
    // '|' separates the fields of a row, and a line break would cut a row in two, so neither may
    // occur in a code or a comment. The last two cases hold a '$', as the codes given to new faces
    // do, and the proposal is refused while such a code remains.
    struct Case {
        const char* code;
        const char* comment;
        bool proposal;
        int message;
    } cases[] = {
        {"A|B", "", false, 33020}, {"A", "two\nlines", false, 33020}, {"A\rB", "", true, 33020},
        {"12$1", "", true, 1316},  {"$3", "", true, 1316},
    };
    for (const Case& c : cases) {
        SetUp();
        m_Host.Book()->AddSectionRow(11, u"old");
        m_Host.Book()->AddSectionRow(12, u"old");
        CDrawing* d = c.proposal ? m_Prop : m_Map;
        Square(0, 0, 10, d, QString::fromLatin1(c.code), QStringLiteral("P"));
        // The point always lies in the map extract; its comment is the cause of refusal in the
        // second case only, where the parcel's code is good.
        CEntityPoint* t = NewPoint(1, 1, QStringLiteral("T9"), m_Map);
        t->SetName(QString::fromLatin1(c.comment));
        QString said;
        SetMsgBoxHook([&](const QString& text, const QString&, unsigned) {
            said = text;
            return IDOK;
        });
        CCatastoObject obj(m_Doc.get());
        EXPECT_FALSE(c.proposal ? obj.ConfirmProposal(nullptr) : obj.ConfirmMapExtract(nullptr)) << c.code;
        // The hook refers to the local variable said, so it has to be taken off before the end of
        // this round.
        SetMsgBoxHook({});
        EXPECT_FALSE(said.isEmpty()) << c.code;
        // The message about '$' codes states how many there are, here one. The other message
        // quotes the text at fault: the comment if the case has one, else the code.
        if (c.message == 1316)
            EXPECT_TRUE(said.contains(QStringLiteral("1"))) << said.toStdString();
        else
            EXPECT_TRUE(said.contains(QString::fromLatin1(*c.comment ? c.comment : c.code))) << said.toStdString();
        // The checks must all come before anything is written: both old rows are still there and
        // the views heard of no update.
        EXPECT_EQ(Block(11), QStringList{QStringLiteral("old")});
        EXPECT_EQ(Block(12), QStringList{QStringLiteral("old")});
        EXPECT_EQ(m_Host.Updates(), 0);
    }
}

TEST_F(FieldBookTransferTest, TwoProvisionalCodesAreCounted)
{
    Square(0, 0, 10, m_Prop, QStringLiteral("$1"), QStringLiteral("P"));
    Square(20, 0, 10, m_Prop, QStringLiteral("$2"), QStringLiteral("Q"));
    QString said;
    SetMsgBoxHook([&](const QString& text, const QString&, unsigned) {
        said = text;
        return IDOK;
    });
    CCatastoObject obj(m_Doc.get());
    EXPECT_FALSE(obj.ConfirmProposal(nullptr));
    SetMsgBoxHook({});
    // The blanks around the 2 keep a number such as 12 or 20 from passing for the count.
    EXPECT_TRUE(said.contains(QStringLiteral(" 2 "))) << said.toStdString();
}

} // namespace
