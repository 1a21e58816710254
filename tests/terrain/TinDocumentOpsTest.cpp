// The document's TIN operations on the real engine and document: what Triangola feeds the
// engine, what it keeps when the triangulation does not happen, merging, draping and the grade
// test.
#include "tests/terrain/RecordingTrgManager.h"

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/MergeTrgParams.h"
#include "document/TrgManagerFactory.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

struct SXY {
    double x, y;
};

// Fixture with a real project, document and CAD manager. What the user would see is replaced:
// progress windows and message boxes are recorded, and with Record the triangulation manager is
// wrapped as well.
class TinOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        m_oldProgress = DocumentHooks().CreateProgress;
        // m_progress is the last object asked for and stays null until the document first asks;
        // tests read it after the operation has ended.
        DocumentHooks().CreateProgress = [this]() -> IProgressInterface* {
            m_progress = new TRecordingProgress;
            return m_progress;
        };
        m_oldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_boxes << text;
            // Questions are answered yes so that an operation goes on past them.
            return IDYES;
        });
        m_project = std::make_unique<CB3DProject>(nullptr, nullptr, nullptr);
        m_doc = std::make_unique<CDocument>(nullptr, m_project.get(), nullptr, 1);
        m_doc->CreateCadManager(nullptr);
    }
    void TearDown() override
    {
        // The factory goes first because it captures this. The document is then destroyed while
        // m_keep still holds the recorders and before the project whose pointer it was given. The
        // hooks come last, so a message or progress request during destruction still reaches the
        // fixture.
        DocumentTrgManagerFactory() = nullptr;
        m_doc.reset();
        m_keep.clear();
        m_project.reset();
        SetMsgBoxHook(m_oldBox);
        DocumentHooks().CreateProgress = m_oldProgress;
    }
    CCadManager* Mgr() const { return m_doc->GetCadManager(); }
    // Every manager the document makes is recorded; the last one is kept here.
    void Record()
    {
        // Must be set before the triangulation to be watched; without it m_rec stays null and
        // FedAt cannot be used. The explicit AddRef is the reference handed to the caller through
        // out.
        DocumentTrgManagerFactory() = [this](ITrgManager** out) {
            m_rec = new TRecordingTrgManager;
            m_rec->AddRef();
            m_keep.emplace_back(m_rec); // kept for the checks when the document lets it go
            *out = m_rec;
            return S_OK;
        };
    }
    // Makes a point that is marked for triangulation; select decides whether a run picks it up by
    // itself. The tests rely on points being fed in the order they are created.
    CEntityPoint* Point(double x, double y, double z, bool select = true)
    {
        auto* p = new CEntityPoint(Mgr());
        p->SetXYZ(x, y, z);
        p->AutoCreateEUID();
        p->SetUseInTriangulation(true);
        p->SetSelected(select, false);
        return p;
    }
    CEntityPLine* PLine(std::initializer_list<SXY> pts, bool closed, uint8_t tinFlags, double z = 10.0)
    {
        auto* p = new CEntityPLine(Mgr());
        for (const SXY& q : pts)
            p->AddVertex(gcVERTEXPOS_LAST, q.x, q.y, z);
        p->SetClosed(closed);
        p->SetTinFlags(tinFlags);
        p->AutoCreateEUID();
        p->SetSelected(true, false);
        return p;
    }
    // Three selected points far away so that every triangulation has a model.
    void Frame()
    {
        Point(-100, -100, 0);
        Point(200, -100, 0);
        Point(50, 200, 0);
    }
    // mode is a set of bits, as the tests use it: 1 feeds points, 2 polyline vertices, 4
    // breaklines and 8 texts, so 1 | 2 | 4 takes all but texts.
    bool Triangulate(uint32_t mode, const QString& name = QStringLiteral("Terreno"))
    {
        return m_doc->Triangola(nullptr, name, QStringLiteral("TIN"), tagCOLORSTRUCT::Palette(3), 0.0004, mode, 0,
                                false);
    }
    // Compares in plan and ignores z. The default tolerance of 0.01 also catches a vertex shifted
    // by 0.001, so a test that must tell the two apart passes a smaller one.
    std::vector<STrgInputVertex> FedAt(double x, double y, double tol = 0.01) const
    {
        std::vector<STrgInputVertex> out;
        for (const STrgInputVertex& v : m_rec->vertices)
            if (std::hypot(v.x - x, v.y - y) < tol)
                out.push_back(v);
        return out;
    }

    std::unique_ptr<CB3DProject> m_project;
    std::unique_ptr<CDocument> m_doc;
    TRecordingTrgManager* m_rec = nullptr;
    std::vector<TSmartRef<TRecordingTrgManager>> m_keep;
    TRecordingProgress* m_progress = nullptr;
    QStringList m_boxes;
    TMsgBoxHook m_oldBox;
    std::function<IProgressInterface*()> m_oldProgress;
};

TEST_F(TinOpsTest, PointsModeFeedsThePointsWithTheirEUIDsAndListsThemAsSources)
{
    Record();
    std::vector<CEntityPoint*> pts = {Point(0, 0, 1), Point(10, 0, 2), Point(0, 10, 3), Point(10, 10, 4)};
    Point(5, 5, 9, false); // not selected: not used
    ASSERT_TRUE(Triangulate(1));
    ASSERT_EQ(m_rec->vertices.size(), 4u);
    // Feeding follows creation order, so index i links the point, the fed record and the engine's
    // answer. The handle must also be written back to the point, where the next test reads it.
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(m_rec->vertices[i].entityId, pts[i]->GetEUID());
        EXPECT_EQ(m_rec->vertices[i].z, pts[i]->GetZ());
        EXPECT_EQ(pts[i]->GetTinVertexHandle(), m_rec->answers[i]);
    }
    CEntityTriangles* tin = Mgr()->GetTrianglesByName(QStringLiteral("Terreno"));
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(Mgr()->GetActiveTriangles(), tin);
    EXPECT_EQ(tin->GetCode(), QStringLiteral("T01"));
    // The thickness passed as 0.0004 is given back a million times larger: 0.0004 x 1000000 = 400.
    EXPECT_EQ(tin->GetPenThick(), 400.0f);
    // GetTRGManagerObject hands over a reference, so Adopt takes it without adding another.
    TSmartRef<ITrgManager> m = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    EXPECT_EQ(m.Get(), static_cast<ITrgManager*>(m_rec));
    EXPECT_EQ(m->GetTriangleCount(), 2u);
    ASSERT_NE(tin->GetListOfSourceEntityIDs(false), nullptr);
    EXPECT_EQ(tin->GetListOfSourceEntityIDs(false)->size(), 4u);
    // The progress: title 17, one line of 18, a percentage before each entity, ended.
    ASSERT_NE(m_progress, nullptr);
    EXPECT_EQ(m_progress->calls.first(), QStringLiteral("title:") + LoadLangString(17));
    EXPECT_TRUE(m_progress->calls.contains(QStringLiteral("line0:") + LoadLangString(18)));
    // Then the engine's own percentages.
    ASSERT_GE(m_progress->percents.size(), 4u);
    // The percentage is entities done over entities in all: for four, 0/4, 1/4, 2/4 and 3/4. Only
    // the first four are compared because the engine adds its own.
    EXPECT_EQ(std::vector<int>(m_progress->percents.begin(), m_progress->percents.begin() + 4),
              (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(m_progress->calls.last(), QStringLiteral("end"));
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(TinOpsTest, PolylineVertexOnATriangulatedPointReusesItsVertex)
{
    Record();
    Frame();
    CEntityPoint* a = Point(0, 0, 5);
    CEntityPoint* b = Point(20, 0, 6);
    auto* pl = new CEntityPLine(Mgr());
    // These two vertices are tied to point entities, while the third has just coordinates. Points
    // mode runs as well, so a and b already have engine handles and only (20, 20) is fed anew.
    pl->AddVertex(gcVERTEXPOS_LAST, a);
    pl->AddVertex(gcVERTEXPOS_LAST, b);
    pl->AddVertex(gcVERTEXPOS_LAST, 20, 20, 7);
    pl->SetTinFlags(1 | 2);
    pl->AutoCreateEUID();
    pl->SetSelected(true, false);
    ASSERT_TRUE(Triangulate(1 | 2 | 4));
    EXPECT_EQ(FedAt(0, 0).size(), 1u);
    EXPECT_EQ(FedAt(20, 0).size(), 1u);
    EXPECT_EQ(FedAt(20, 20).size(), 1u);
    ASSERT_EQ(m_rec->breaklineVertices.size(), 3u);
    EXPECT_EQ(m_rec->breaklineVertices[0].vertex, a->GetTinVertexHandle());
    EXPECT_EQ(m_rec->breaklineVertices[1].vertex, b->GetTinVertexHandle());
}

// Repeated vertices: where each input vertex of the polyline goes.
struct SRepeatCase {
    const char* name;
    std::vector<SXY> polyline;
    std::vector<SXY> fed;
};

class TinRepeatTest : public TinOpsTest, public ::testing::WithParamInterface<SRepeatCase> {};

// A repeated vertex would give a breakline side of zero length, so it is moved by 0.001 along a
// neighbouring side. In PPB the second goes towards B, giving 5.001. In APPB the first goes on in
// the direction from A, to (5.001, 5), and the second towards B, to (5, 5.001). PP has no other
// vertex to give a direction and stays as it is.
TEST_P(TinRepeatTest, RepeatedVerticesAreShiftedOneMillimetre)
{
    Record();
    Frame();
    const SRepeatCase& c = GetParam();
    auto* pl = new CEntityPLine(Mgr());
    for (const SXY& q : c.polyline)
        pl->AddVertex(gcVERTEXPOS_LAST, q.x, q.y, 10);
    pl->SetTinFlags(1 | 2);
    pl->AutoCreateEUID();
    pl->SetSelected(true, false);
    // The result is not checked: in the PP case all input is at one place and no triangle can come
    // out. What was fed is what counts.
    Triangulate(2 | 4);
    // Points mode is off: the frame's points are not fed, only the polyline's vertices.
    ASSERT_EQ(m_rec->vertices.size(), c.fed.size());
    for (size_t i = 0; i < c.fed.size(); ++i) {
        EXPECT_NEAR(m_rec->vertices[i].x, c.fed[i].x, 1e-9) << i;
        EXPECT_NEAR(m_rec->vertices[i].y, c.fed[i].y, 1e-9) << i;
        EXPECT_EQ(m_rec->vertices[i].entityId, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TinRepeatTest,
    ::testing::Values(SRepeatCase{"PPB", {{5, 5}, {5, 5}, {15, 5}}, {{5, 5}, {5.001, 5}, {15, 5}}},
                      SRepeatCase{"APPB", {{0, 5}, {5, 5}, {5, 5}, {5, 15}}, {{0, 5}, {5.001, 5}, {5, 5.001}, {5, 15}}},
                      SRepeatCase{"PP", {{5, 5}, {5, 5}}, {{5, 5}, {5, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TinOpsTest, TwoVerticesAtOnePlaceAreBothFedAndTheEngineMergesThem)
{
    Record();
    Point(0, 0, 1);
    Point(10, 0, 1);
    Point(0, 10, 1);
    // Flag 1 with mode 1 | 2 makes no breakline, so the 0.001 shift does not apply.
    PLine({{5, 5}, {5, 5}}, false, 1);
    ASSERT_TRUE(Triangulate(1 | 2));
    ASSERT_EQ(FedAt(5, 5, 1e-12).size(), 2u);
    // Indexes 0 to 2 are the three points; 3 and 4 are the two vertices, and the engine answers
    // both with one handle.
    EXPECT_EQ(m_rec->answers[3], m_rec->answers[4]);
    STrgStats stats;
    ASSERT_EQ(m_rec->GetTriangulationStats(&stats), S_OK);
    EXPECT_EQ(stats.merged, 1u);
}

TEST_F(TinOpsTest, BreaklinesOnlySkipAPolylineWithAFreeVertex)
{
    Record();
    // Not selected, so these can get into the model only through a polyline that stands on them.
    CEntityPoint* a = Point(0, 0, 1, false);
    CEntityPoint* b = Point(10, 0, 2, false);
    CEntityPoint* c = Point(0, 10, 3, false);
    auto onPoints = [&](bool freeVertex) {
        auto* pl = new CEntityPLine(Mgr());
        pl->AddVertex(gcVERTEXPOS_LAST, a);
        pl->AddVertex(gcVERTEXPOS_LAST, b);
        if (freeVertex)
            pl->AddVertex(gcVERTEXPOS_LAST, 30, 30, 3);
        else
            pl->AddVertex(gcVERTEXPOS_LAST, c);
        pl->SetTinFlags(1 | 2);
        pl->AutoCreateEUID();
        pl->SetSelected(true, false);
        return pl;
    };
    CEntityPLine* skipped = onPoints(true);
    CEntityPLine* used = onPoints(false);
    // One vertex without a point is enough to leave the whole polyline out. Three vertices fed and
    // one breakline are what the other polyline gives by itself.
    ASSERT_TRUE(Triangulate(4));
    EXPECT_TRUE(FedAt(30, 30).empty());
    EXPECT_EQ(m_rec->breaklineKinds.size(), 1u);
    EXPECT_EQ(m_rec->vertices.size(), 3u);
    const auto* ids = Mgr()->GetTrianglesByName(QStringLiteral("Terreno"))->GetListOfSourceEntityIDs(false);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(std::count(ids->begin(), ids->end(), skipped->GetGCADUniqueID()), 0);
    EXPECT_EQ(std::count(ids->begin(), ids->end(), used->GetGCADUniqueID()), 1);
}

TEST_F(TinOpsTest, ClosedBreaklineOfFourVerticesHasFiveHandlesLastEqualFirst)
{
    Record();
    Frame();
    PLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, 1 | 2 | 4); // a hole
    ASSERT_TRUE(Triangulate(1 | 2 | 4));
    ASSERT_EQ(m_rec->breaklineVertices.size(), 5u);
    // The closing vertex is the first handle given again, so four corners make five entries.
    EXPECT_EQ(m_rec->breaklineVertices[4].vertex, m_rec->breaklineVertices[0].vertex);
    ASSERT_EQ(m_rec->breaklineKinds.size(), 1u);
    EXPECT_EQ(m_rec->breaklineKinds[0], 1u);
}

TEST_F(TinOpsTest, MissingElevationsAreCountedInOneWarning)
{
    Record();
    Frame();
    Point(5, 5, UNDEFINED_REAL);
    auto* t = new CEntityText(Mgr());
    t->SetText(QStringLiteral("q"));
    t->SetXYZ(7, 7, UNDEFINED_REAL);
    t->AutoCreateEUID();
    t->SetUseInTriangulation(true);
    t->SetSelected(true, false);
    // Two of its three vertices lose their elevation, yet the warning counts it once: the number
    // is of polylines, not of vertices.
    auto* pl = PLine({{1, 1}, {2, 1}, {3, 2}}, false, 1);
    SVertex v;
    pl->FirstVertex(v);
    v.Z = UNDEFINED_REAL;
    // v is a copy, so the changed elevation has to be written back to the manager before moving
    // on.
    Mgr()->SetVertexCoord(v);
    pl->NextVertex(v);
    v.Z = UNDEFINED_REAL;
    Mgr()->SetVertexCoord(v);
    Triangulate(1 | 2 | 8);
    ASSERT_FALSE(m_boxes.isEmpty());
    EXPECT_EQ(m_boxes.last(), FormatLangString(1140, 1, 1, 1));
}

TEST_F(TinOpsTest, StopKeepsTheEarlierModelAndItsSources)
{
    Frame();
    ASSERT_TRUE(Triangulate(1));
    CEntityTriangles* tin = Mgr()->GetTrianglesByName(QStringLiteral("Terreno"));
    // Holding this reference keeps the old manager alive, so a new one cannot land on the same
    // address and make the comparison below pass by chance.
    TSmartRef<ITrgManager> before = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    ASSERT_EQ(before->GetTriangleCount(), 1u);
    const std::vector<gcUNIQUEID> kept = *tin->GetListOfSourceEntityIDs(false);
    Point(50, 50, 3);
    Mgr()->SelectAllEntity(EPickMask::Points);
    Record();
    ASSERT_NE(m_progress, nullptr);
    // The flag is set on the object from the first run, so the test needs the document to use that
    // same object again.
    m_progress->stopNow = true;
    EXPECT_FALSE(Triangulate(1));
    // The stop comes from a SetPercent during feeding, before the engine is asked to triangulate.
    EXPECT_EQ(m_rec->triangulateCalls, 0);
    TSmartRef<ITrgManager> after = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    EXPECT_EQ(after.Get(), before.Get());
    EXPECT_EQ(after->GetTriangleCount(), 1u);
    EXPECT_EQ(*tin->GetListOfSourceEntityIDs(false), kept);
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(TinOpsTest, AFailedTriangulationKeepsTheEarlierModelAndSaysWhy)
{
    Frame();
    ASSERT_TRUE(Triangulate(1));
    CEntityTriangles* tin = Mgr()->GetTrianglesByName(QStringLiteral("Terreno"));
    TSmartRef<ITrgManager> before = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    // The frame's points are left out, so the run has two points, too few for a triangle.
    Mgr()->UnselectAllEntity();
    Point(0, 0, 1);
    Point(1, 1, 1);
    EXPECT_FALSE(Triangulate(1));
    TSmartRef<ITrgManager> after = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    EXPECT_EQ(after.Get(), before.Get());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0], LoadLangString(206701));
}

// A TIN of a plane z = 100 + 0.1 x over a grid.
CEntityTriangles* PlaneTin(CDocument* doc, const QString& name, double x0, double y0, int n, double step)
{
    CCadManager* m = doc->GetCadManager();
    // Clears the selection so that the TIN is made of this grid and nothing selected earlier.
    m->UnselectAllEntity();
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j) {
            auto* p = new CEntityPoint(m);
            // The surface is linear, so its height is the same however the engine splits the grid
            // cells; n steps make n + 1 points a side, 121 in all for n = 10.
            const double x = x0 + i * step, y = y0 + j * step;
            p->SetXYZ(x, y, 100 + 0.1 * x);
            p->AutoCreateEUID();
            p->SetUseInTriangulation(true);
            p->SetSelected(true, false);
        }
    doc->Triangola(nullptr, name, QStringLiteral("TIN"), tagCOLORSTRUCT::Palette(3), 0.0004, 1, 0, false);
    return m->GetTrianglesByName(name);
}

TEST_F(TinOpsTest, DrapedClosedSquareFollowsTheTriangleSidesAndStaysClosed)
{
    CEntityTriangles* tin = PlaneTin(m_doc.get(), QStringLiteral("Piano"), 0, 0, 10, 10);
    ASSERT_NE(tin, nullptr);
    // Drawn without elevations, so the heights checked at the end must come from the model. Its
    // sides run between grid lines and cross others.
    CEntityPLine* square = PLine({{15, 15}, {45, 15}, {45, 45}, {15, 45}}, true, 0, UNDEFINED_REAL);
    const int before = Mgr()->GetPLineCount();
    m_doc->ProjectPolylinesOnTin(tin);
    ASSERT_EQ(Mgr()->GetPLineCount(), before + 1);
    CEntityPLine* draped = nullptr;
    for (CCadEntity* e = Mgr()->FirstEntityObjByType(EWalkClass::PLine); e;
         e = Mgr()->NextEntityObjByType(e, EWalkClass::PLine))
        if (e != square)
            draped = static_cast<CEntityPLine*>(e);
    ASSERT_NE(draped, nullptr);
    EXPECT_TRUE(draped->IsClosed());
    // Each side crosses several triangle sides: many more vertices than the square's four.
    EXPECT_GT(draped->GetVertexCount(), 12);
    SVertex v;
    for (bool ok = draped->FirstVertex(v); ok; ok = draped->NextVertex(v))
        EXPECT_NEAR(v.Z, 100 + 0.1 * v.X, 1e-6);
    EXPECT_EQ(m_doc->GetUndoCount(), 1);
    EXPECT_EQ(m_doc->GetUndoCaption().contains(LoadLangString(3051)), true);
}

struct SGradeCase {
    double offset; // grade elevation minus the model's
    bool above, below;
};

class TinGradeTest : public TinOpsTest, public ::testing::WithParamInterface<SGradeCase> {};

// The grade runs parallel to the plane: 100.5 at x = 5 and 103.5 at x = 35 are on it. An offset of
// 0.0005 either way counts as touching; at -0.01 the grade is lower, so the model is above, and at
// 0.01 it is below.
TEST_P(TinGradeTest, ModelAgainstAStraightGrade)
{
    CEntityTriangles* tin = PlaneTin(m_doc.get(), QStringLiteral("Piano"), 0, 0, 4, 10);
    ASSERT_NE(tin, nullptr);
    const SGradeCase& c = GetParam();
    // Both start true so that a false result must have been written by the call.
    bool above = true, below = true;
    // Along the plane z = 100 + 0.1 x from x = 5 to x = 35.
    m_doc->CountModelPointsAboveBelowSegment(tin, above, 5, 12, 100.5 + c.offset, 35, 12, 103.5 + c.offset, below);
    EXPECT_EQ(above, c.above);
    EXPECT_EQ(below, c.below);
}

INSTANTIATE_TEST_SUITE_P(Offsets, TinGradeTest,
                         ::testing::Values(SGradeCase{-0.0005, false, false}, SGradeCase{0.0005, false, false},
                                           SGradeCase{-0.01, true, false}, SGradeCase{0.01, false, true}));

TEST_F(TinOpsTest, MergeWithNewModelFlagAndNoNameMergesIntoTheBase)
{
    CEntityTriangles* base = PlaneTin(m_doc.get(), QStringLiteral("Base"), 0, 0, 4, 10);
    CEntityTriangles* other = PlaneTin(m_doc.get(), QStringLiteral("Altro"), 10, 10, 2, 5);
    ASSERT_TRUE(base && other);
    TSmartRef<ITrgManager> baseMgr = TSmartRef<ITrgManager>::Adopt(base->GetTRGManagerObject());
    std::vector<uint8_t> before;
    baseMgr->Save(&before);
    // The square contains all of Altro, which spans 10 to 20, and lies within Base, which spans 0
    // to 40.
    CEntityPLine* boundary = PLine({{8, 8}, {22, 8}, {22, 22}, {8, 22}}, true, 0);
    sMergeTrgParams params;
    params.newModel = true;
    // A name of blanks counts as no name, so despite newModel no third model appears and Base
    // itself changes.
    params.name = "   ";
    m_doc->MergeTins(boundary, QStringLiteral("Altro"), QStringLiteral("Base"), params);
    EXPECT_EQ(Mgr()->GetTrianglesCount(), 2);
    std::vector<uint8_t> after;
    TSmartRef<ITrgManager>::Adopt(base->GetTRGManagerObject())->Save(&after);
    EXPECT_NE(after, before);
}

TEST_F(TinOpsTest, AMergeThatCannotRunKeepsTheUndoHistory)
{
    PlaneTin(m_doc.get(), QStringLiteral("Base"), 0, 0, 4, 10);
    PlaneTin(m_doc.get(), QStringLiteral("Altro"), 10, 10, 2, 5);
    m_doc->AddLineThroughPoints(false, T_POINT2D{0, 0}, T_POINT2D{1, 1}); // one undo step
    ASSERT_FALSE(m_doc->IsUndoEmpty());
    // Three merges that cannot run follow: an open boundary, a model name that does not exist, and
    // a model with no triangulation. None may clear the undo step made above or show a message.
    CEntityPLine* open = PLine({{8, 8}, {22, 8}, {22, 22}}, false, 0);
    sMergeTrgParams params;
    m_doc->MergeTins(open, QStringLiteral("Altro"), QStringLiteral("Base"), params);
    m_doc->MergeTins(nullptr, QStringLiteral("Nessuno"), QStringLiteral("Base"), params);
    auto* bare = new CEntityTriangles(Mgr(), 7);
    bare->AutoCreateEUID();
    bare->SetName(QStringLiteral("Vuoto"));
    m_doc->MergeTins(nullptr, QStringLiteral("Vuoto"), QStringLiteral("Base"), params);
    EXPECT_FALSE(m_doc->IsUndoEmpty());
    EXPECT_TRUE(m_boxes.isEmpty());
}

} // namespace
