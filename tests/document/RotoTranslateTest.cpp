// A computed roto-translation on the selection and on 3D models: what each entity kind gets,
// the options, copies, one undo step, and the refit of point clouds.

#include "tests/document/DocTestFixture.h"

#include "document/CommandList.h"
#include "document/RotoTraslaApplyOptions.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/tin/ITrgManager.h"
#include "platform/tin/TrgRecords.h"
#include "tests/support/DrawingFingerprint.h"
#include "transform/rototransl/ParamRotoTraslaObj.h"

#include <cmath>
#include <numbers>
#include <random>

namespace {
// Turn takes degrees but SetParams is given radians, so each angle passes through this factor: 90
// becomes pi / 2.
constexpr double kDeg = std::numbers::pi / 180.0;

// Counter-clockwise turn by `degrees` about (px, py), scale, then a shift.
std::unique_ptr<CParamRotoTraslaObj> Turn(double degrees, double scale = 1.0, double px = 0, double py = 0,
                                          double dx = 0, double dy = 0)
{
    // With a pivot at the origin, Turn(90, 1.0, 0, 0, 100, 200) sends (10, 0) to (0, 10) by the
    // turn and then to (100, 210) by the shift.
    auto t = std::make_unique<CParamRotoTraslaObj>();
    t->SetParams(T_POINT2D{px, py}, degrees * kDeg, scale, dx, dy);
    return t;
}

// Expected positions come from the same object that the document is given, so the tests compare
// what the document did to an entity with what the transformation does to a bare point.
T_POINT2D Apply(const CRotoTraslaBaseObj& t, double x, double y)
{
    T_POINT2D out{};
    t.TransformPoint(T_POINT2D{x, y}, out);
    return out;
}

SRotoTraslaApplyOptions AllSizes()
{
    // Bytes 1 to 7 are switched on by index; byte 0 keeps its default value.
    SRotoTraslaApplyOptions o;
    for (int i = 1; i < 8; ++i)
        o.Byte(i) = 1;
    return o;
}
} // namespace

class RotoTranslateTest : public DocTest {
protected:
    QString Print() const { return DrawingFingerprint(Mgr()); }
    ::testing::AssertionResult Cycles(const QString& before)
    {
        // `before` must be a Print() taken ahead of the operation, since it is the state that the
        // undo has to bring back.
        return UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before);
    }
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }
    CEntityArc* NewArc(bool byAngle)
    {
        // Both variants use the quarter circle of radius 10 from (10, 0) to (0, 10) at z 1. One is
        // built from centre, radius and angles, the other from its two ends and the radius, so the
        // move is tried on both ways of defining an arc.
        auto* arc = new CEntityArc(Mgr());
        SVertex a, b;
        a.X = 10, a.Y = 0, a.Z = 1;
        b.X = 0, b.Y = 10, b.Z = 1;
        if (byAngle) {
            SVertex c;
            c.X = 0, c.Y = 0, c.Z = 1;
            arc->MakeBy_Angle(c, 10, 0, std::numbers::pi / 2, false, false);
        } else {
            arc->MakeBy_Ray(a, b, 10, false, false);
        }
        arc->AutoCreateEUID();
        return arc;
    }
};

TEST_F(RotoTranslateTest, EveryKindMovesInOneStepThatUndoesAndRedoesExactly)
{
    CEntityPoint* p = NewPoint(10, 0, 5, QStringLiteral("1"));
    CEntityText* label = p->AddLabel(QStringLiteral("1"));
    CEntityPoint* unselected = NewPoint(0, 10, 7, QStringLiteral("2"));
    CEntityPLine* l = NewPLine({{0, 0}, {20, 0}});
    l->AddVertex(gcVERTEXPOS_LAST, p);          // follows the selected point, no vertex command
    l->AddVertex(gcVERTEXPOS_LAST, unselected); // moves like any vertex
    CEntityText* free = NewText(QStringLiteral("libero"), 3, 4);
    CEntityArc* byAngle = NewArc(true);
    CEntityArc* byRay = NewArc(false);
    // `unselected` is left out on purpose: the polyline has a vertex on it, and that vertex has to
    // move although its point is not part of the selection.
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, label, l, free, byAngle, byRay})
        e->SetSelected(true, false);
    // These values are read now because the call changes the entities in place, and the old ones
    // could not be recovered for the comparisons below.
    const double labelX = label->GetX(), labelY = label->GetY();
    const double ray = byRay->GetRay(), alfa = byAngle->GetAlfa();
    // Taken after the selection is set and before the call, so that the undo is compared with the
    // exact state the operation started from.
    const QString before = Print();
    const unsigned steps = Steps();
    auto t = Turn(90, 1.0, 0, 0, 100, 200);

    m_Doc->RotoTranslateSelection(t.get(), SRotoTraslaApplyOptions());

    // Six selected entities of several kinds still add a single undo step.
    EXPECT_EQ(Steps(), steps + 1);
    double x, y, z;
    p->GetXYZ(x, y, z);
    const T_POINT2D pp = Apply(*t, 10, 0);
    EXPECT_NEAR(x, pp.X, 1e-9);
    EXPECT_NEAR(y, pp.Y, 1e-9);
    // The transformation works in plan, so the height is compared exactly, without a tolerance.
    EXPECT_EQ(z, 5);
    // The vertex on the unselected point moves like any vertex; the one on the selected point
    // ends where its point went.
    std::vector<SVertex> vs;
    SVertex v;
    for (bool ok = l->FirstVertex(v); ok; ok = l->NextVertex(v))
        vs.push_back(v);
    // Two vertices come from NewPLine and two from AddVertex: index 2 sits on the selected point
    // and index 3 on the unselected one, which goes from (0, 10) to (90, 200).
    ASSERT_EQ(vs.size(), 4u);
    const T_POINT2D uv = Apply(*t, 0, 10);
    EXPECT_NEAR(vs[3].X, uv.X, 1e-9);
    EXPECT_NEAR(vs[3].Y, uv.Y, 1e-9);
    EXPECT_NEAR(vs[2].X, pp.X, 1e-9);
    EXPECT_NEAR(vs[1].X, Apply(*t, 20, 0).X, 1e-9);
    EXPECT_EQ(label->GetX(), labelX); // a label keeps its place
    EXPECT_EQ(label->GetY(), labelY);
    free->GetXYZ(x, y, z);
    EXPECT_NEAR(x, Apply(*t, 3, 4).X, 1e-9);
    EXPECT_EQ(free->GetEscapement(), 0); // no text-angle option
    // The turn shows up in the start angle of the arc made by angle, while the radius of the other
    // arc stays the same because the scale is 1.
    EXPECT_NEAR(byAngle->GetAlfa(), alfa + 90 * kDeg, 1e-9);
    EXPECT_NEAR(byRay->GetRay(), ray, 1e-9);
    // Placed last because it undoes and redoes the step, so the checks above see the direct result
    // of the call.
    EXPECT_TRUE(Cycles(before));
}

TEST_F(RotoTranslateTest, EscapementsTurnIntoZeroToFullCircleAndTruncate)
{
    struct Case {
        uint16_t from;
        double turn;
        uint16_t want;
    };
    // Escapements are tenths of a degree. 3500 turned by 20 is 370 degrees, which wraps to 10; the
    // floating-point result falls just under 100 tenths and is cut to 99, not rounded. 100 turned
    // by -20 is -10 degrees, which wraps to 3500, as an unsigned field cannot hold a negative
    // angle.
    for (const Case c : {Case{3500, 20, 99}, Case{100, -20, 3500}, Case{0, 0, 0}, Case{900, 90, 1800}}) {
        // Texts of earlier cases stay in the drawing; without this they would be turned again
        // together with the new one.
        m_Doc->UnselectAll();
        CEntityText* text = NewText(QStringLiteral("t"), 0, 0);
        text->SetEscapement(c.from);
        text->SetSelected(true, false);
        SRotoTraslaApplyOptions o;
        // Without this option the text moves but its escapement stays as it was.
        o.textAngle = 1;
        auto t = Turn(c.turn);
        m_Doc->RotoTranslateSelection(t.get(), o);
        EXPECT_EQ(text->GetEscapement(), c.want) << c.from << " turned by " << c.turn;
    }
}

TEST_F(RotoTranslateTest, SizeOptionsScaleOnlyTheirKindsAndScaleOneLeavesThem)
{
    // Scale 2 doubles each size; scale 1 runs with the same options on and must give back the
    // starting sizes.
    for (double scale : {2.0, 1.0}) {
        SCOPED_TRACE(scale);
        m_Doc->UnselectAll();
        CEntityPoint* p = NewPoint(1, 1);
        p->SetSymbolSize(1000.0f);
        CEntityText* t = NewText(QStringLiteral("t"), 2, 2);
        t->SetFontSize(300.0f);
        CEntityPLine* l = NewPLine({{0, 0}, {5, 5}});
        l->SetPenThick(100.0f);
        l->SetPenSymbolSize(2000.0f);
        l->SetBrushSymbolSize(5000.0f);
        l->SetBrushThick(50.0f);
        for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, t, l})
            e->SetSelected(true, false);
        const QString before = Print();
        // The 30 degree turn is there to show that sizes follow the scale alone and not the angle.
        auto tr = Turn(30, scale);
        m_Doc->RotoTranslateSelection(tr.get(), AllSizes());
        EXPECT_FLOAT_EQ(p->GetSymbolSize(), float(1000 * scale));
        EXPECT_FLOAT_EQ(t->GetFontSize(), float(300 * scale));
        EXPECT_FLOAT_EQ(l->GetPenThick(), float(100 * scale));
        EXPECT_FLOAT_EQ(l->GetPenSymbolSize(), float(2000 * scale));
        EXPECT_FLOAT_EQ(l->GetBrushSymbolSize(), float(5000 * scale));
        EXPECT_FLOAT_EQ(l->GetBrushThick(), float(50 * scale));
        EXPECT_TRUE(Cycles(before));
    }
}

TEST_F(RotoTranslateTest, ACopyGoesToItsDrawingAndUndoRemovesItButNotTheDrawing)
{
    CEntityPoint* p = NewPoint(1, 2, 3, QStringLiteral("7"));
    CEntityPLine* l = NewPLine({{0, 0}, {4, 0}});
    p->SetSelected(true, false);
    l->SetSelected(true, false);
    // No turn and a shift of 10 along x, so the copy of the point at x = 1 lands exactly on 11 and
    // can be compared without a tolerance.
    auto t = Turn(0, 1.0, 0, 0, 10, 0);
    SRotoTraslaApplyOptions o;
    o.copy = 1;
    m_Doc->RotoTranslateSelection(t.get(), o);

    double x, y, z;
    p->GetXYZ(x, y, z);
    EXPECT_EQ(x, 1); // the original stays
    // The selection passes from the originals to the copies, which is why the loop below finds the
    // copies by walking the selected entities.
    EXPECT_FALSE(p->ISSelected());
    EXPECT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Point), 2);
    // The cast gives null both when no such drawing was found and when the object is of another
    // type, so the assertion covers the two cases.
    auto* drawing = dynamic_cast<CDrawing*>(Mgr()->GetObjectByName(QStringLiteral("Rototraslati"), EObjectList::Drawings));
    ASSERT_NE(drawing, nullptr);
    int copies = 0;
    for (CCadEntity* e = Mgr()->FirstSelectEntityObj(); e; e = Mgr()->NextSelectEntityObj(e)) {
        EXPECT_EQ(e->GetDrawing(), drawing);
        ++copies;
        if (e->GetObjectID() == ECadObjType::Point) {
            static_cast<CEntityPoint*>(e)->GetXYZ(x, y, z);
            EXPECT_EQ(x, 11);
            // The copied point gets an asterisk after its code, 7 becoming 7*, which tells it from
            // the original.
            EXPECT_EQ(static_cast<CEntityPoint*>(e)->GetCode(), QStringLiteral("7*"));
        }
    }
    EXPECT_EQ(copies, 2);
    // One undo takes back the copies, leaving the original point; the drawing that received them
    // remains.
    m_Doc->GetUndoList()->Undo(1);
    EXPECT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Point), 1);
    EXPECT_NE(Mgr()->GetObjectByName(QStringLiteral("Rototraslati"), EObjectList::Drawings), nullptr);
}

TEST_F(RotoTranslateTest, NothingHappensWithoutATransformationOrASelection)
{
    NewPoint(1, 1);
    const QString before = Print();
    const unsigned steps = Steps();
    // A null transformation must return before anything is recorded: neither the undo count nor
    // the print may change.
    m_Doc->RotoTranslateSelection(nullptr, AllSizes());
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Print(), before);
}

namespace {
CEntityPointCloud* MakeCloud(CCadManager* m, int n, bool georeferenced)
{
    auto* c = new CEntityPointCloud(m);
    c->AutoCreateEUID();
    c->SetName(QStringLiteral("Nuvola"));
    // The fixed seed gives the same cloud in each run, so a failing index can be looked at again.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(0, 100);
    std::vector<tin::SCloudPoint> pts;
    // The braces evaluate from left to right, so the draws go to x, y and z in that order. x and y
    // lie between 0 and 100, z between 20 and 30.
    for (int i = 0; i < n; ++i)
        pts.push_back({d(rng), d(rng), 20 + d(rng) / 10, -1});
    c->AddPoints(pts.data(), pts.size());
    if (georeferenced) {
        tin::gcPTCLOUD3DTRANSFORMPARAMS g;
        // Large offsets, a rotation of 0.3 on the third axis and unit scale give the cloud a
        // placement of its own, which the refit has to cope with.
        g.flagValid = g.flagActive = 1;
        g.translation[0] = 500000, g.translation[1] = 5000000, g.translation[2] = 3;
        g.rotation[2] = 0.3;
        g.scale[0] = g.scale[1] = g.scale[2] = 1.0;
        c->Set3DTransformParams(g);
    }
    return c;
}

std::vector<tin::SCloudPoint> Points(const CEntityPointCloud* c)
{
    // The points are copied out, so a list taken before the call keeps the old coordinates after
    // the cloud has moved.
    std::vector<tin::SCloudPoint> out(c->GetPointCount());
    for (uint64_t i = 0; i < out.size(); ++i)
        c->Store().GetPoint(i, out[i]);
    return out;
}
} // namespace

TEST_F(RotoTranslateTest, CloudsOfThreeOrMorePointsAreRefittedOntoTheirImages)
{
    for (const bool geo : {false, true})
        for (const int n : {2, 3, 1000}) {
            SCOPED_TRACE(testing::Message() << n << " points, georeferenced " << geo);
            CEntityPointCloud* c = MakeCloud(Mgr(), n, geo);
            const auto before = Points(c);
            auto t = Turn(37, 1.0, 10, 20, -5, 8);
            m_Doc->RotoTranslateModels(t.get(), {c}, SRotoTraslaApplyOptions());
            const auto after = Points(c);
            for (size_t i = 0; i < before.size(); ++i) {
                // Two points do not fix a rotation in space, as the turn about their own line
                // stays free; the cloud must keep its coordinates exactly.
                if (n < 3) { // not refitted
                    EXPECT_EQ(after[i].x, before[i].x);
                    continue;
                }
                const T_POINT2D w = Apply(*t, before[i].x, before[i].y);
                // The images come from a fitted motion, hence a wider tolerance than for directly
                // moved entities. ASSERT stops at the first bad point instead of reporting up to
                // 1000.
                ASSERT_NEAR(after[i].x, w.X, 1e-6) << i;
                ASSERT_NEAR(after[i].y, w.Y, 1e-6) << i;
                ASSERT_NEAR(after[i].z, before[i].z, 1e-6) << i;
            }
        }
}

TEST_F(RotoTranslateTest, TinsMoveInPlanAndNullOrForeignModelsAreSkipped)
{
    auto* tin = new CEntityTriangles(Mgr(), 7);
    tin->AutoCreateEUID();
    TSmartRef<ITrgManager> trg;
    GetTDIObject(trg.Put());
    // Nine vertices on a grid 10 apart, with x and y from 0 to 20 and z from 100 to 102.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            STrgInputVertex v;
            v.x = i * 10, v.y = j * 10, v.z = 100 + i;
            trg->AddVertex(&v);
        }
    ASSERT_EQ(trg->Triangulate(nullptr, nullptr), S_OK);
    // The test keeps its own reference to the triangulation and later reads the moved vertices
    // through it.
    tin->SetTRGManagerObject(trg.Get());
    CCadManager other;
    CEntityPointCloud* foreign = MakeCloud(&other, 10, false);
    const auto foreignBefore = Points(foreign);

    auto t = Turn(90, 1.0, 0, 0, 1000, 0);
    // The TIN comes last, so its move also shows that the null and the model of another manager
    // are passed over without ending the loop.
    m_Doc->RotoTranslateModels(t.get(), {nullptr, foreign, tin}, SRotoTraslaApplyOptions());

    // A handle of 0 ends the walk.
    for (uint32_t h = trg->FirstVertex(); h; h = trg->NextVertex(h)) {
        STrgVertex v;
        ASSERT_EQ(trg->GetVertex(h, &v), S_OK);
        // y runs from 0 to 20, so the new x must lie between 980 and 1000; an unmoved vertex, with
        // x at most 20, would fail.
        EXPECT_GE(v.x, 980 - 1e-9); // (x, y) -> (1000 - y, x)
        EXPECT_LE(v.x, 1000 + 1e-9);
        EXPECT_GE(v.z, 100);
    }
    EXPECT_EQ(Points(foreign)[3].x, foreignBefore[3].x);
}
