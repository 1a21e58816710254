// Moving the ends of the proposal's red lines onto the map extract.

#include "cad/GCADPanel.h"
#include "cadastre/FormCatastoAdatta.h"
#include "platform/geometry/GeoTypes.h"
#include "tests/cadastre/CadastreFixture.h"

#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

const tagCOLORSTRUCT kRed = tagCOLORSTRUCT::Rgb(255, 0, 0);
const tagCOLORSTRUCT kBlack = tagCOLORSTRUCT::Rgb(0, 0, 0);

class AdaptTest : public CadastreTest {
protected:
    void SetUp() override
    {
        CadastreTest::SetUp();
        AddCadastreSymbols();
        m_Map = AddDrawing(kDrawingEstratto);
        m_Prop = AddDrawing(kDrawingProposta);
        // the map extract: one line (0,0)-(10,0)
        Line({NewPoint(0, 0, QStringLiteral("m1"), m_Map), NewPoint(10, 0, QStringLiteral("m2"), m_Map)}, m_Map, kBlack);
    }
    CEntityPLine* Line(std::initializer_list<CEntityPoint*> pts, CDrawing* d, tagCOLORSTRUCT color)
    {
        auto* p = new CEntityPLine(Mgr());
        for (CEntityPoint* q : pts)
            p->AddVertex(gcVERTEXPOS_LAST, q)->Color = color;
        p->AutoCreateEUID();
        p->SetDrawing(d);
        return p;
    }
    // Where the snap search sends (x, y) within dist: found, and then to (tx, ty).
    struct SnapCase {
        double x, y, dist;
        bool found;
        double tx, ty;
    };
    void ExpectSnaps(std::initializer_list<SnapCase> cases)
    {
        CCatastoObject obj(m_Doc.get());
        for (const SnapCase& c : cases) {
            T_POINT2D to{};
            EXPECT_EQ(obj.FindSnapPointOnMapExtract(c.x, c.y, c.dist, to), c.found) << c.x << " " << c.dist;
            if (c.found) {
                EXPECT_NEAR(to.X, c.tx, 1e-9) << c.x << " " << c.dist;
                EXPECT_NEAR(to.Y, c.ty, 1e-9) << c.x << " " << c.dist;
            }
        }
    }
    CDrawing* m_Map = nullptr;
    CDrawing* m_Prop = nullptr;
};

TEST_F(AdaptTest, AVertexWithinTheDistanceWinsOverANearerFoot)
{
    ExpectSnaps({
        {0.3, 0.1, 1.0, true, 0, 0},   // vertex 0.32 away beats the foot 0.1 away
        {0.3, 0.1, 0.2, true, 0.3, 0}, // only the foot is within
        {0.3, 0.1, -0.2, true, 0.3, 0}, // a negative distance acts as its size
        {5, 3, 1.0, false, 0, 0},      // nothing within
        {-0.5, 0.1, 0.3, false, 0, 0}, // beyond the line's end: no foot
    });
}

TEST_F(AdaptTest, OfEqualDistancesTheFirstLineDrawnWinsAndAHugeDistanceReachesTheWholeMap)
{
    // a second map line (0,2)-(10,2), drawn after (0,0)-(10,0), and a third far away
    Line({NewPoint(0, 2, QStringLiteral("m3"), m_Map), NewPoint(10, 2, QStringLiteral("m4"), m_Map)}, m_Map, kBlack);
    Line({NewPoint(1e6, 0, QStringLiteral("m5"), m_Map), NewPoint(1e6, 10, QStringLiteral("m6"), m_Map)}, m_Map,
         kBlack);
    ExpectSnaps({
        {5, 1, 1.5, true, 5, 0},           // two feet 1 away: the first line's
        {10.5, 1, 1.2, true, 10, 0},       // two vertices equally near: the first line's
        {5, 1, 1.0, false, 0, 0},          // exactly at the distance is not within
        {5, 3, 1e31, true, 0, 2},          // a huge distance: the nearest vertex anywhere
        {1e6 + 3, 5, 1e300, true, 1e6, 0}, // ... and far off the first lines
        {5, 1, std::nan(""), false, 0, 0}, // a distance that is no number finds nothing
    });
}

TEST_F(AdaptTest, OnlyRedEndsAndRedBlackJunctionsMoveInOneStep)
{
    // a red line a-b-c whose ends lie near the map line; b in its middle lies near it too
    CEntityPoint* a = NewPoint(1, 0.2, QStringLiteral("a"), m_Prop);
    CEntityPoint* b = NewPoint(5, 0.2, QStringLiteral("b"), m_Prop);
    CEntityPoint* c = NewPoint(9, 0.2, QStringLiteral("c"), m_Prop);
    Line({a, b, c}, m_Prop, kRed);
    // a black line d-e near the map line, and a black line from a (a red-black junction)
    CEntityPoint* d = NewPoint(2, 0.1, QStringLiteral("d"), m_Prop);
    CEntityPoint* e = NewPoint(3, 0.1, QStringLiteral("e"), m_Prop);
    Line({d, e}, m_Prop, kBlack);
    Line({a, NewPoint(1, 5, QStringLiteral("f"), m_Prop)}, m_Prop, kBlack);
    CCatastoObject obj(m_Doc.get());
    int markers = -1;
    obj.AdaptProposalToMapExtract(nullptr, 1.0, markers);
    EXPECT_EQ(markers, 0);
    EXPECT_TRUE(obj.m_bAdapted);
    EXPECT_DOUBLE_EQ(a->GetY(), 0.0);
    EXPECT_DOUBLE_EQ(c->GetY(), 0.0);
    EXPECT_DOUBLE_EQ(b->GetY(), 0.2) << "inside a red line";
    EXPECT_DOUBLE_EQ(d->GetY(), 0.1) << "black lines only";
    EXPECT_EQ(m_Doc->GetUndoCaption().contains(QStringLiteral("Catasto adatta")), true);
    m_Doc->Undo();
    EXPECT_DOUBLE_EQ(a->GetY(), 0.2);
    EXPECT_DOUBLE_EQ(c->GetY(), 0.2);
}

TEST_F(AdaptTest, PointsThatFindNothingAreMarkedOnce)
{
    CEntityPoint* a = NewPoint(50, 50, QStringLiteral("a"), m_Prop);
    CEntityPoint* b = NewPoint(60, 50, QStringLiteral("b"), m_Prop);
    CEntityPoint* twin = NewPoint(60.0005, 50, QStringLiteral("t"), m_Prop);
    Line({a, b}, m_Prop, kRed);
    Line({twin, NewPoint(70, 50, QStringLiteral("z"), m_Prop)}, m_Prop, kRed);
    TGCADPanel panel(nullptr, m_Doc.get());
    CCatastoObject obj(m_Doc.get());
    int markers = 0;
    obj.AdaptProposalToMapExtract(&panel, 1.0, markers);
    EXPECT_EQ(markers, 3) << "a, b and z; t lies within 0.001 of b";
    EXPECT_EQ(panel.GetPositionMarkerCount(), 3);
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
}

TEST_F(AdaptTest, ADistanceThatDoesNotReadKeepsTheDialogOpen)
{
    for (const char* text : {"abc", "", "1e999"}) {
        TFormCatastoAdatta form;
        form.DistMax->setText(QString::fromLatin1(text));
        form.accept();
        EXPECT_EQ(form.result(), int(QDialog::Rejected)) << text;
        EXPECT_FALSE(form.LabelErrore->text().isEmpty()) << text;
    }
    TFormCatastoAdatta form;
    double d = 0;
    EXPECT_TRUE(form.GetDistance(d));
    EXPECT_DOUBLE_EQ(d, 1.0);
    form.accept();
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

} // namespace
