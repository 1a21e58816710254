/*
 * Offsets the selected polylines and arcs through the document's two commands, OffsetSelection for
 * a move in place and CreateOffsetCopies for parallel copies, and measures where vertices and
 * radii end up. Each test builds and selects its entities first. Where the drawing as a whole is
 * compared, its fingerprint is taken after the selection and before the command, since
 * UndoRedoCycles checks against that state.
 */
#include "tests/document/DocTestFixture.h"

#include "document/CommandList.h"
#include "platform/cadengine/EntityArc.h"
#include "tests/support/DrawingFingerprint.h"

#include <cmath>
#include <vector>

namespace {
// Passed as the elevation shift, this value means that elevations stay as they are, so it can't be
// replaced by a small number.
constexpr double kNoShift = -1e100;

std::vector<CEntityPLine*> PLines(CCadManager* m)
{
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

// The walk follows drawing order, which puts the source arc at index 0 and its copies after it,
// nearest first. The radius checks depend on that.
std::vector<CEntityArc*> Arcs(CCadManager* m)
{
    std::vector<CEntityArc*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Arc)
            out.push_back(static_cast<CEntityArc*>(e));
    return out;
}
} // namespace

class OffsetTest : public DocTest {
protected:
    QString Print() const { return DrawingFingerprint(Mgr()); }
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }

    // A full circle of radius 5 about the origin through (5,0), (0,5) and (-5,0).
    CEntityArc* NewCircle()
    {
        auto* arc = new CEntityArc(Mgr());
        // The order of the three points matters later: vertex 0 is read as the one on the X axis
        // and vertex 1 as the one on the Y axis.
        SVertex a, b, c;
        a.X = 5, a.Y = 0, a.Z = 1;
        b.X = 0, b.Y = 5, b.Z = 1;
        c.X = -5, c.Y = 0, c.Z = 1;
        EXPECT_TRUE(arc->MakeBy_3Point(a, b, c, false, true));
        arc->AutoCreateEUID();
        arc->SetSelected(true, false);
        return arc;
    }
};

TEST_F(OffsetTest, CopiesOfAPolylineLieAtMultiplesOfTheDistanceAndElevationShift)
{
    CEntityPLine* source = NewPLine({{0, 0}, {10, 0}});
    source->SetSelected(true, false);
    const QString before = Print();
    // Copy k lies at 2k from the source and is raised by 0.5k, so the third is at 6 with elevation
    // 1.5.
    m_Doc->CreateOffsetCopies(3, 2, 0.5);
    EXPECT_EQ(Steps(), 1u);
    const std::vector<CEntityPLine*> all = PLines(Mgr());
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(source->ISSelected());
    std::vector<double> offsets, heights;
    for (CEntityPLine* p : all) {
        if (p == source)
            continue;
        EXPECT_TRUE(p->ISSelected());
        EXPECT_NE(p->GetCode(), source->GetCode());
        ASSERT_EQ(p->GetVertexCount(), 2);
        const CCadVertex* v = p->VertexAt(0);
        EXPECT_NEAR(v->X, 0, 1e-9);
        EXPECT_NEAR(v->Next->Y, v->Y, 1e-9);
        // The absolute value leaves open on which side of the source the copies fall.
        offsets.push_back(std::fabs(v->Y));
        heights.push_back(v->Z);
    }
    EXPECT_NEAR(offsets[0], 2, 1e-9);
    EXPECT_NEAR(offsets[1], 4, 1e-9);
    EXPECT_NEAR(offsets[2], 6, 1e-9);
    EXPECT_NEAR(heights[0], 0.5, 1e-9);
    EXPECT_NEAR(heights[1], 1.0, 1e-9);
    EXPECT_NEAR(heights[2], 1.5, 1e-9);
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
}

TEST_F(OffsetTest, InPlaceOffsetMovesPolylinesBothWaysAndLeavesOtherEntitiesAlone)
{
    CEntityPLine* line = NewPLine({{0, 0}, {10, 0}});
    line->VertexAt(0)->Z = 3;
    CEntityPoint* point = NewPoint(1, 1, 7);
    line->SetSelected(true, false);
    point->SetSelected(true, false);
    const QString before = Print();
    m_Doc->OffsetSelection(1.5, kNoShift);
    const double y = line->VertexAt(0)->Y;
    EXPECT_NEAR(std::fabs(y), 1.5, 1e-9);
    EXPECT_NEAR(line->VertexAt(0)->Z, 3, 1e-12); // no shift keeps every elevation
    double px, py, pz;
    point->GetXYZ(px, py, pz);
    EXPECT_EQ(px, 1);
    EXPECT_EQ(py, 1);
    // The cycles end with the offset applied. The next call therefore starts from y, and -3
    // carries the line from 1.5 on one side to 1.5 on the other.
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
    // The other sign goes to the other side.
    m_Doc->OffsetSelection(-3, kNoShift);
    EXPECT_NEAR(line->VertexAt(0)->Y, -y, 1e-9);
}

TEST_F(OffsetTest, OnlyPointsSelectedRecordsNothing)
{
    NewPoint(1, 1)->SetSelected(true, false);
    m_Doc->OffsetSelection(1, kNoShift);
    m_Doc->CreateOffsetCopies(2, 1, kNoShift);
    m_Doc->CreateOffsetCopies(0, 1, kNoShift);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(OffsetTest, ArcsShrinkInPlaceAndGrowAsCopiesAlongTheirRadii)
{
    CEntityArc* circle = NewCircle();
    const QString before = Print();
    // For copies a positive distance goes outwards: 5 + 1 = 6 and 5 + 2 = 7. Elevations start at
    // 1, so the second copy is at 1 + 2 * 0.25 = 1.5.
    m_Doc->CreateOffsetCopies(2, 1, 0.25);
    std::vector<CEntityArc*> arcs = Arcs(Mgr());
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_NEAR(arcs[1]->GetRay(), 6, 1e-9);
    EXPECT_NEAR(arcs[2]->GetRay(), 7, 1e-9);
    // The vertex on the horizontal through the centre moves along it.
    EXPECT_NEAR(arcs[2]->PrivateGetVertex(0)->X, 7, 1e-9);
    EXPECT_NEAR(arcs[2]->PrivateGetVertex(0)->Y, 0, 1e-9);
    EXPECT_NEAR(arcs[2]->PrivateGetVertex(0)->Z, 1.5, 1e-9);
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));

    // The copies are undone first, so the offset in place starts from the circle of radius 5. Here
    // a positive distance goes inwards, 5 - 1 = 4, the opposite of the copies above.
    m_Doc->GetUndoList()->Undo(1);
    m_Doc->OffsetSelection(1, kNoShift);
    EXPECT_NEAR(circle->GetRay(), 4, 1e-9);
    EXPECT_NEAR(circle->PrivateGetVertex(0)->X, 4, 1e-9);
    EXPECT_NEAR(circle->PrivateGetVertex(1)->Y, 4, 1e-9);
    EXPECT_NEAR(circle->PrivateGetVertex(0)->Z, 1, 1e-12);
}

TEST_F(OffsetTest, AnArcOffsetThroughItsCentreIsLeftAsItIs)
{
    CEntityArc* circle = NewCircle();
    const QString before = Print();
    // The distance equals the radius and would leave a circle of radius 0, so the arc is skipped.
    m_Doc->OffsetSelection(5, kNoShift);
    EXPECT_NEAR(circle->GetRay(), 5, 1e-12);
    EXPECT_EQ(Print(), before);
    // Copies towards the centre stop before the radius vanishes.
    m_Doc->CreateOffsetCopies(10, -2, kNoShift);
    EXPECT_EQ(Arcs(Mgr()).size(), 3u); // radii 3 and 1
}
