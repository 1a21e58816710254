/*
 * Checks the document's editing operations: creating, deleting, copying, moving, mirroring and
 * arraying entities. The usual path is to build a drawing with the fixture helpers, take its
 * fingerprint, run one operation, check the resulting entities, and then send the undo list
 * through undo and redo cycles against that fingerprint. The fingerprint has to be taken after the
 * setup and right before the operation, because entities made by the helpers are not part of the
 * undo history. The cycles end with the operation applied again, so a test may go on from there,
 * but entities that the operation created should be looked up afresh.
 */
#include "tests/document/DocTestFixture.h"

#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/DocumentHooks.h"
#include "document/CopySelOptions.h"
#include "platform/cadengine/DrawSelParams.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/GhostArc.h"
#include "platform/cadengine/GhostPLine.h"
#include "tests/support/DrawingFingerprint.h"

#include <array>
#include <cmath>
#include <set>

namespace {
// Counts over the whole drawing, whether or not an entity is selected or belongs to a group.
int Count(CCadManager* m, ECadObjType type)
{
    return m->GetEntityCountByType(type);
}
} // namespace

class EditingOpsTest : public DocTest {
protected:
    // The drawing reduced to a string, so two states can be compared without listing their
    // entities.
    QString Print() const { return DrawingFingerprint(Mgr()); }
    ::testing::AssertionResult Cycles(const QString& before)
    {
        return UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before);
    }
    // Lets a test show that an operation with nothing to do leaves no step behind.
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }
};

TEST_F(EditingOpsTest, DeletingTheSelectionPutsLabelsFirstAndUndoesExactly)
{
    CEntityPoint* p = NewPoint(1, 1, 1, QStringLiteral("1"));
    CEntityText* a = p->AddLabel(QStringLiteral("a"));
    // This label is not selected; it has to go because its owner is deleted.
    p->AddLabel(QStringLiteral("b"));
    CEntityPoint* q = NewPoint(2, 2, 2, QStringLiteral("2"));
    // The opposite case: the label is selected and its owner is not, so the label goes and the
    // point stays.
    CEntityText* lone = q->AddLabel(QStringLiteral("solo"));
    CEntityPLine* l = NewPLine({{0, 0}, {1, 0}, {1, 1}});
    // Ties the last vertex to the point. Both are deleted together, so undo must also restore the
    // link between them.
    l->AddVertex(gcVERTEXPOS_LAST, p);
    auto* group = new CEntityGroup(Mgr());
    group->AutoCreateEUID();
    CEntityPoint* member = NewPoint(5, 5, 5, QStringLiteral("5"));
    group->AddEntity(member);
    CEntityPoint* locked = NewPoint(6, 6, 6, QStringLiteral("6"));
    // Selected like the others, but protected against deletion.
    locked->SetNoDelete(true);

    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, a, lone, l, group, locked})
        e->SetSelected(true, false);
    // Taken with the selection in place, directly before the operation that the cycles will undo.
    const QString before = Print();
    m_Doc->DeleteSelection(nullptr);
    EXPECT_EQ(m_Doc->GetSelEntityCount(), 0);
    EXPECT_EQ(Count(Mgr(), ECadObjType::Text), 0);  // both labels of p and q's selected label
    EXPECT_EQ(Count(Mgr(), ECadObjType::Point), 3); // q, the group's member and the protected point
    EXPECT_EQ(Count(Mgr(), ECadObjType::PLine), 0);
    EXPECT_EQ(Count(Mgr(), ECadObjType::Group), 1); // a group entity stays
    // The owner of the label deleted on its own must still be found under its identifier.
    EXPECT_NE(Mgr()->FindEntityByEUID(q->GetEUID()), nullptr);
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditingOpsTest, PointCodesFollowTheLastCodeExceptFiducialsAndOneShots)
{
    Mgr()->SetLastCode(ECodeKind::Point, QStringLiteral("10"));
    const QString pf = QStringLiteral("PF12");
    // A code starting with PF is used as given and does not become the last code, so the next
    // point continues from 10 with 11.
    m_Doc->CreatePoint(nullptr, tagCOLORSTRUCT::Palette(1), 0, 0, 0, 0.002, nullptr, nullptr, 0, nullptr, nullptr, &pf);
    // An empty code asks for the next one in the sequence.
    CEntityPoint* next = m_Doc->CreatePointWithCode(1, 1, 1, QString());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetCode(), QStringLiteral("11"));

    Mgr()->SetNextPointCode(QStringLiteral("A7"));
    CEntityPoint* oneShot = m_Doc->CreatePointFromTracker(2, 2, 2);
    ASSERT_NE(oneShot, nullptr);
    EXPECT_EQ(oneShot->GetCode(), QStringLiteral("A7"));
    // The preset code is used up by one point.
    EXPECT_TRUE(Mgr()->GetNextPointCode().isEmpty());
    // Numbering goes on from the preset code, A7 to A8, and not from the earlier 11.
    EXPECT_EQ(m_Doc->CreatePointFromTracker(3, 3, 3)->GetCode(), QStringLiteral("A8"));

    // A taken code gives the engine's unique variant.
    const QString taken = QStringLiteral("11");
    auto* cmd = m_Doc->CreatePoint(nullptr, tagCOLORSTRUCT::Palette(1), 4, 4, 4, 0.002, nullptr, nullptr, 0, nullptr,
                                   nullptr, &taken);
    ASSERT_NE(cmd, nullptr);
    // The command stores the identifier of its entity, so the point is found through the manager.
    EXPECT_NE(static_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(cmd->GetEntity()))->GetCode(), taken);

    const QString before = Print();
    m_Doc->CreatePointWithCode(9, 9, 9, QStringLiteral("X"));
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditingOpsTest, PolylinesFromGhostsDropARepeatedClosingVertex)
{
    CEntityPoint* p = NewPoint(10, 0, 3, QStringLiteral("P"));
    CGhostPLine ghost;
    ghost.AddVertex(0, 0, 0);
    // Refers to the point by its identifier; the polyline's vertex must end up linked to the point
    // itself.
    ghost.AddVertex(10, 0, 3, p->GetEUID());
    ghost.AddVertex(10, 10, 0, 0, tagCOLORSTRUCT::Palette(3), 250);
    // Differs from the first vertex by 0.00001, close enough to count as the same place. A closed
    // polyline drops it and keeps 3 vertices, while an open one keeps all 4.
    ghost.AddVertex(0.00001, 0, 0);
    struct TCase {
        bool closed;
        int vertices;
    };
    // The ghost is used for both rounds, so creating a polyline must leave its vertices untouched.
    for (const TCase c : {TCase{true, 3}, TCase{false, 4}}) {
        const QString before = Print();
        CEntityPLine* l = m_Doc->CreatePLineFromTracker(&ghost, c.closed, false);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->GetVertexCount(), c.vertices);
        EXPECT_EQ(l->VertexAt(1)->Point, p);
        // The vertex's own thickness has to survive the way from ghost to polyline.
        EXPECT_EQ(l->VertexAt(2)->Thick, 250);
        EXPECT_TRUE(Cycles(before));
    }
    CGhostPLine two;
    two.AddVertex(1, 1, 0);
    two.AddVertex(1, 1, 0);
    // Dropping the repeated vertex would leave a polyline with a single one, so with two vertices
    // both are kept.
    EXPECT_EQ(m_Doc->CreatePLineFromTracker(&two, true, false)->GetVertexCount(), 2);
    const QString code = QStringLiteral("STRADA");
    auto* contour = m_Doc->CreatePLineFromGhost(nullptr, &two, false, true, nullptr, nullptr, true, false, false,
                                                nullptr, &code, nullptr);
    ASSERT_NE(contour, nullptr);
    // A contour line carries the fixed code CDD, even though another code was passed in.
    EXPECT_EQ(Mgr()->FindEntityByEUID(contour->GetEntity())->GetCode(), QStringLiteral("CDD"));
}

TEST_F(EditingOpsTest, GuideLinesKeepTheGhostOrderAndGoAllAtOnce)
{
    const unsigned empty = Steps();
    // With no guide line in the drawing there must be no empty step on the undo list.
    m_Doc->DeleteAllGuideLines();
    EXPECT_EQ(Steps(), empty);
    CGhostPLine ghost;
    ghost.AddVertex(-5, 0, 0);
    ghost.AddVertex(5, 0, 0);
    // No command group is given, so the line is in the drawing as soon as the call returns.
    m_Doc->CreateGuideLineFromGhost(nullptr, &ghost);
    CEntityPLine* g = static_cast<CEntityPLine*>(Mgr()->FirstEntityObjByType(EWalkClass::PLine));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->IsGuideLine());
    // The vertices must come in the order of the ghost, from -5 to 5, because reversing them would
    // reverse the line's direction.
    EXPECT_EQ(g->VertexAt(0)->X, -5);
    EXPECT_EQ(g->VertexAt(1)->X, 5);
    const QString before = Print();
    m_Doc->DeleteAllGuideLines();
    EXPECT_EQ(Count(Mgr(), ECadObjType::PLine), 0);
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditingOpsTest, ArcsAndTextsFromTheTools)
{
    // The three points lie on a half circle with centre (10, 0) and radius 10.
    CGhostArc ghost;
    ghost.SetMode(EArcMode::By3Point);
    ghost.SetVertex(0, 0, 0, 0);
    ghost.SetVertex(1, 10, 10, 0);
    ghost.SetVertex(2, 20, 0, 0);
    QString before = Print();
    CEntityArc* arc = m_Doc->CreateArcFromGhost(&ghost);
    ASSERT_NE(arc, nullptr);
    EXPECT_TRUE(Cycles(before));

    CGhostArc copy;
    // Undo removed the arc and redo brought it back, so the pointer returned by the creation may
    // no longer be valid.
    arc = static_cast<CEntityArc*>(Mgr()->FirstEntityObjByType(EWalkClass::Arc));
    arc->SetSelected(true, false);
    ASSERT_TRUE(m_Doc->SelArcToGhost(&copy));
    EXPECT_EQ(copy.GetMode(), EArcMode::By3Point);
    // Mirrors the middle point below the chord: same circle, but the other half of it.
    copy.SetVertex(1, 10, -10, 0);
    before = Print();
    EXPECT_TRUE(m_Doc->SetArcFromGhost(arc, &copy));
    EXPECT_TRUE(Cycles(before));

    CEntityPoint* p = NewPoint(100, 200, 0, QStringLiteral("9"));
    // Given a parent, the text ignores the position (5, 5) passed here and is placed at the
    // parent's (100, 200).
    CEntityText* t = m_Doc->CreateTextEntity(QStringLiteral("[CODICE]"), 0, 5, 5, 5, 2000, p->GetEUID(), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetParent(), p);
    EXPECT_EQ(t->GetX(), 100);
    EXPECT_EQ(t->GetY(), 200);
}

TEST_F(EditingOpsTest, AReplacedPolylineGetsItsVerticesBack)
{
    CEntityPLine* l = NewPLine({{0, 0}, {1, 0}, {2, 0}});
    CGhostPLine ghost;
    // Starts as true so that the false below proves the call wrote it.
    bool closed = true;
    ASSERT_TRUE(m_Doc->PLineToGhost(l, &ghost, false, closed));
    EXPECT_FALSE(closed);
    EXPECT_EQ(ghost.GetVertexCount(), 3);
    // The ghost now holds (0, 0) and (1, 5), so the replacement changes a position, the number of
    // vertices and the closed state in one step.
    ghost.SetVertex(1, 1, 5, 0);
    ghost.DeleteVertex(2);
    const QString before = Print();
    EXPECT_TRUE(m_Doc->ReplacePLineFromGhost(l, &ghost, true));
    // Read through the old pointer: the polyline is edited in place and keeps its identity, so
    // references to it stay valid.
    EXPECT_EQ(l->GetVertexCount(), 2);
    EXPECT_TRUE(l->IsClosed());
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditingOpsTest, CopiesInPlaceFollowTheirCopiedPoints)
{
    CEntityPoint* a = NewPoint(0, 0, 0, QStringLiteral("1"));
    CEntityPoint* b = NewPoint(10, 0, 0, QStringLiteral("2"));
    a->SetUseInTriangulation(true); // the copies take part in terrain models as their points do
    b->SetUseInTriangulation(false);
    // One of the point's two labels is selected. Copying takes just that one, so the text count
    // goes from 2 to 3.
    CEntityText* sel = a->AddLabel(QStringLiteral("sel"));
    a->AddLabel(QStringLiteral("no"));
    auto* l = new CEntityPLine(Mgr());
    l->AddVertex(gcVERTEXPOS_LAST, a);
    l->AddVertex(gcVERTEXPOS_LAST, b);
    l->AutoCreateEUID();
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{a, b, sel, l})
        e->SetSelected(true, false);
    // The copies continue from here, so the copy of the first point gets code 3.
    Mgr()->SetLastCode(ECodeKind::Point, QStringLiteral("2"));
    const QString before = Print();
    {
        // The caller creates the group, the copy operation fills it, and AddCommand records it as
        // a single undo step.
        auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("copia"));
        m_Doc->CopySelectionInPlace(group);
        m_Doc->AddCommand(group);
    }
    EXPECT_EQ(Count(Mgr(), ECadObjType::Point), 4);
    EXPECT_EQ(Count(Mgr(), ECadObjType::Text), 3);
    EXPECT_FALSE(a->ISSelected());
    // The selection passes from the originals to the copies: two points, one label and one
    // polyline.
    EXPECT_EQ(m_Doc->GetSelEntityCount(), 4);
    CEntityPLine* copy = nullptr;
    for (CCadEntity* e = Mgr()->FirstSelectEntityObj(); e; e = Mgr()->NextSelectEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            copy = static_cast<CEntityPLine*>(e);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->VertexAt(0)->Point, nullptr);
    // The copied polyline must hang on the copied points. Still linked to the originals, it would
    // follow them when they are moved.
    EXPECT_NE(copy->VertexAt(0)->Point, a);
    EXPECT_EQ(copy->VertexAt(0)->Point->GetCode(), QStringLiteral("3"));
    EXPECT_TRUE(copy->VertexAt(0)->Point->GetUseInTriangulation());
    ASSERT_NE(copy->VertexAt(1)->Point, nullptr);
    EXPECT_FALSE(copy->VertexAt(1)->Point->GetUseInTriangulation());
    EXPECT_TRUE(Cycles(before));

    // Only the polyline: its copy refers to no point; kept codes leave the last codes alone.
    m_Doc->UnselectAll();
    // Without its points in the selection, the copied vertex has no copied point to refer to and
    // must not fall back on the original one.
    l->SetSelected(true, false);
    const QString last = Mgr()->GetLastCode(ECodeKind::PLine);
    auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("copia"));
    SCopySelOptions keep;
    keep.KeepCodes = true;
    m_Doc->CopySelectionToDrawing(group, keep);
    m_Doc->AddCommand(group);
    CCadEntity* only = Mgr()->FirstSelectEntityObj();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(static_cast<CEntityPLine*>(only)->VertexAt(0)->Point, nullptr);
    // A kept code is the original with an asterisk appended, so the two can still be told apart.
    EXPECT_EQ(only->GetCode(), l->GetCode() + u'*');
    EXPECT_EQ(Mgr()->GetLastCode(ECodeKind::PLine), last);
}

// Points are copied in a walk of their own; every other kind beside them still gets its copy,
// also when it is the only one of its kind in the selection.
TEST_F(EditingOpsTest, CopiesInPlaceTakeEachKindBesideThePoints)
{
    struct TCase {
        const char* name;
        ECadObjType kind;
    };
    for (const TCase c : {TCase{"points only", ECadObjType::Point}, TCase{"free text", ECadObjType::Text},
                          TCase{"arc", ECadObjType::Arc}, TCase{"polyline", ECadObjType::PLine}}) {
        SCOPED_TRACE(c.name);
        m_Doc->UnselectAll();
        // New points in every round. The drawing keeps growing, which is why the counts below are
        // taken afresh each time.
        std::vector<CCadEntity*> chosen{NewPoint(1, 2, 3, QStringLiteral("K1")),
                                        NewPoint(4, 5, 6, QStringLiteral("K2"))};
        if (c.kind == ECadObjType::Text) {
            chosen.push_back(NewText(QStringLiteral("free"), 7, 8));
        } else if (c.kind == ECadObjType::Arc) {
            auto* arc = new CEntityArc(Mgr());
            SVertex centre;
            centre.X = 3;
            centre.Y = 3;
            centre.Z = 0;
            // A quarter circle of radius 2, open, so that it is copied as an arc and not as a full
            // circle.
            arc->MakeBy_Angle(centre, 2, 0, M_PI / 2, false, false);
            arc->AutoCreateEUID();
            chosen.push_back(arc);
        } else if (c.kind == ECadObjType::PLine) {
            chosen.push_back(NewPLine({{0, 0}, {2, 1}}));
        }
        for (CCadEntity* e : chosen)
            e->SetSelected(true, false);
        const int points = Count(Mgr(), ECadObjType::Point);
        // Zero for the round with points alone, because the points are already counted above.
        const int others = c.kind == ECadObjType::Point ? 0 : Count(Mgr(), c.kind);
        const QString before = Print();
        auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("copia"));
        m_Doc->CopySelectionInPlace(group);
        m_Doc->AddCommand(group);
        EXPECT_EQ(Count(Mgr(), ECadObjType::Point), points + 2);
        if (c.kind != ECadObjType::Point) {
            EXPECT_EQ(Count(Mgr(), c.kind), others + 1);
        }
        // As many copies as originals are selected, so the originals must have left the selection.
        EXPECT_EQ(m_Doc->GetSelEntityCount(), int(chosen.size()));
        EXPECT_TRUE(Cycles(before));
    }
}

TEST_F(EditingOpsTest, CopiesTakeTheCodesThatFollowTheLastOneInTurn)
{
    // Whatever the last code looks like, the copies get what the engine's increment gives, one
    // after the other, and the last code ends at the last copy's.
    const QStringList starts = {QStringLiteral("A009"),    QStringLiteral("998"),
                                QStringLiteral("P"),       QStringLiteral("07"),
                                QStringLiteral("X\u0663"), QStringLiteral("99999999999999999999"),
                                QStringLiteral("A98"),     QStringLiteral("9"),
                                QStringLiteral("0998"),    QString(),
                                QStringLiteral("12.9"),    QStringLiteral("999999999999999998")};
    // Their own codes play no part in the result; the copies are numbered from the last code
    // alone.
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < 3; ++i)
        points.push_back(NewPoint(i, 0, 0, QStringLiteral("S%1").arg(i)));
    for (const QString& start : starts) {
        SCOPED_TRACE(start.toStdString());
        QStringList expected;
        // Passed to the engine again and again, so each result is the start of the next one. The
        // expected codes come from the engine's own rule and not from a list written here.
        QString code = start;
        Mgr()->SetLastCode(ECodeKind::Point, start); // an empty code continues from the last one
        for (int i = 0; i < 3; ++i) {
            Mgr()->MakeNextIncrementalCode(code, ECodeKind::Point);
            expected << code;
        }
        m_Doc->UnselectAll();
        for (CEntityPoint* p : points)
            p->SetSelected(true, false);
        // Sets the starting code again, so the copy begins exactly where the expected list began.
        Mgr()->SetLastCode(ECodeKind::Point, start);
        auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("copia"));
        m_Doc->CopySelectionInPlace(group);
        m_Doc->AddCommand(group);
        QStringList got;
        // Walks the selection from its first entity, so the comparison checks the order of the
        // codes as well as their values.
        for (CCadEntity* e = Mgr()->FirstSelectEntityObj(); e; e = Mgr()->NextSelectEntityObj(e))
            got << e->GetCode();
        EXPECT_EQ(got, expected);
        EXPECT_EQ(Mgr()->GetLastCode(ECodeKind::Point), expected.back());
    }
}

// Uses one entity for each rule: a free point, a label whose parent is not selected, a polyline,
// and a point with a locked position.
TEST_F(EditingOpsTest, MovingTheSelectionMovesFreeLabelsOnlyWithAMove)
{
    CEntityPoint* p = NewPoint(0, 0, 5, QStringLiteral("1"));
    CEntityPoint* other = NewPoint(50, 50, 5, QStringLiteral("2"));
    CEntityText* label = other->AddLabel(QStringLiteral("L"));
    CEntityPLine* l = NewPLine({{0, 0}, {1, 0}});
    CEntityPoint* locked = NewPoint(7, 7, 7, QStringLiteral("3"));
    locked->SetPositionLocked(true);
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, label, l, locked})
        e->SetSelected(true, false);
    QString before = Print();
    m_Doc->TranslateSelection(false, nullptr, 10, 20, UNDEFINED_REAL);
    EXPECT_EQ(p->GetX(), 10);
    EXPECT_EQ(p->GetZ(), 5); // no elevation given: kept
    // The label started at its parent's x of 50 and moves by 10, although the parent itself stays
    // where it is.
    EXPECT_EQ(label->GetX(), 60);
    EXPECT_EQ(l->VertexAt(1)->X, 11);
    // Selected, but locked, so it remains at 7 while the others move.
    EXPECT_EQ(locked->GetX(), 7);
    EXPECT_TRUE(Cycles(before));

    SDrawSelParams rotate;
    rotate.Operation = SDrawSelParams::Rotate;
    rotate.Angle = M_PI / 2;
    before = Print();
    // Noted after the move, since the rotation must leave the label exactly there.
    const double lx = label->GetX();
    ASSERT_TRUE(m_Doc->DragTransformSelection(0, &rotate, false));
    // The move left the point at (10, 20); a quarter turn counter-clockwise about the origin takes
    // it to (-20, 10).
    EXPECT_NEAR(p->GetX(), -20, 1e-9);
    EXPECT_EQ(label->GetX(), lx); // a label of an unselected parent stays
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditingOpsTest, LabelsFollowTheirMovedParentsAlsoInsideAGroup)
{
    // A selected point with its label selected too, a selected polyline with a label, and a point
    // with a label moved as a member of a selected group.
    CEntityPoint* p = NewPoint(0, 0, 5, QStringLiteral("1"));
    CEntityText* pl = p->AddLabel(QStringLiteral("[Codice]"));
    // Gives the label an offset of (1, 2) from its point, which the checks below rely on.
    pl->SetXYZ(1, 2, 0);
    CEntityPLine* line = NewPLine({{0, 0}, {4, 0}});
    CEntityText* ll = line->AddLabel(QStringLiteral("Confine"));
    CEntityPoint* member = NewPoint(30, 30, 0, QStringLiteral("2"));
    CEntityText* ml = member->AddLabel(QStringLiteral("[Codice]"));
    ml->SetXYZ(31, 31, 0);
    member->SetSelected(true, false);
    // Grouping works on the selection, so the member is selected for this call and then cleared.
    // Afterwards it is reached through its group alone.
    m_Doc->GroupSelection();
    CCadEntity* group = member->GetEntityGroup();
    ASSERT_NE(group, nullptr);
    m_Doc->UnselectAll();
    for (CCadEntity* e : std::initializer_list<CCadEntity*>{p, pl, line, group})
        e->SetSelected(true, false);
    // The engine chose where to place the polyline's label, so its position is read here and not
    // assumed.
    double llx, lly, llz;
    ll->GetXYZ(llx, lly, llz);
    const QString before = Print();
    m_Doc->TranslateSelection(false, nullptr, 10, 20, UNDEFINED_REAL);
    EXPECT_EQ(member->GetX(), 40);
    // Each label must move by (10, 20) exactly once. The first is selected together with its owner
    // and goes from (1, 2) to (11, 22); a second move would put it at (21, 42). The label of the
    // group's member goes from (31, 31) to (41, 51).
    struct Case {
        CEntityText* label;
        double x, y;
    } cases[] = {{pl, 11, 22}, {ll, llx + 10, lly + 20}, {ml, 41, 51}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.label->GetX(), c.x) << c.label->GetUnparsedText().toStdString();
        EXPECT_DOUBLE_EQ(c.label->GetY(), c.y) << c.label->GetUnparsedText().toStdString();
    }
    EXPECT_TRUE(Cycles(before));
    // A rotation moves a label with its parent's place; the label keeps its own angle.
    SDrawSelParams rotate;
    rotate.Operation = SDrawSelParams::Rotate;
    rotate.Angle = M_PI / 2;
    const uint16_t angle = pl->GetEscapement();
    ASSERT_TRUE(m_Doc->DragTransformSelection(0, &rotate, false));
    // The offset is still (1, 2). Turning the label about the origin along with its point would
    // have made it (-2, 1).
    EXPECT_NEAR(pl->GetX() - p->GetX(), 1, 1e-9);
    EXPECT_NEAR(pl->GetY() - p->GetY(), 2, 1e-9);
    EXPECT_EQ(pl->GetEscapement(), angle);
}

TEST_F(EditingOpsTest, MirroringAHalfCircleFlipsItsDirection)
{
    auto* arc = new CEntityArc(Mgr());
    SVertex c;
    c.X = 0;
    c.Y = 0;
    c.Z = 0;
    // A half circle of radius 5 about the origin, from angle 0 to pi.
    arc->MakeBy_Angle(c, 5, 0, M_PI, false, false);
    arc->AutoCreateEUID();
    arc->SetSelected(true, false);
    SDrawSelParams mirror;
    mirror.Operation = SDrawSelParams::Mirror;
    // The mirror axis is the vertical line x = 10, given by two points on it.
    mirror.X1 = 10;
    mirror.Y1 = 0;
    mirror.X2 = 10;
    mirror.Y2 = 1;
    const QString before = Print();
    ASSERT_TRUE(m_Doc->DragTransformSelection(0, &mirror, false));
    // Mirroring reverses the sense of rotation, so without the flipped flag the arc would be drawn
    // as the other half of the circle.
    EXPECT_TRUE(arc->GetInvert());
    // Vertex 0 is the centre: 0 mirrored at x = 10 gives 20.
    EXPECT_NEAR(arc->PrivateGetVertex(0)->X, 20, 1e-9);
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditingOpsTest, RectangularArraysWalkASerpentine)
{
    CEntityPoint* p = NewPoint(0, 0, 0, QStringLiteral("1"));
    p->SetSelected(true, false);
    const unsigned steps = Steps();
    // One row of one element is the original itself, so no step is added, yet the selection is
    // still cleared.
    m_Doc->ArrayCopyRectangular(1, 1, 5, 5, 0, UNDEFINED_REAL, UNDEFINED_REAL);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(m_Doc->GetSelEntityCount(), 0);

    // Needed again because the call above emptied the selection.
    p->SetSelected(true, false);
    const QString before = Print();
    // Two rows 5 apart with three elements 2 apart, and an elevation rising by 1 per element
    // within a row. The first row runs from (0, 0, 0) to (0, 4, 2); the second lies at x = 5 with
    // the same elevations.
    m_Doc->ArrayCopyRectangular(2, 3, 5, 2, 0, UNDEFINED_REAL, 1);
    EXPECT_EQ(Count(Mgr(), ECadObjType::Point), 6);
    EXPECT_EQ(m_Doc->GetSelEntityCount(), 5); // the copies
    // Angle 0: a row runs along y, rows step along x; odd rows run back, the elevation with them.
    std::set<std::array<double, 3>> cells;
    for (CCadEntity* e = Mgr()->FirstEntityObjByType(EWalkClass::Point); e;
         e = Mgr()->NextEntityObjByType(e, EWalkClass::Point)) {
        auto* q = static_cast<CEntityPoint*>(e);
        // Rounded to six decimals, because the set compares exactly and a tiny error from the
        // angle arithmetic would make a cell look different.
        cells.insert({std::round(q->GetX() * 1e6) / 1e6, std::round(q->GetY() * 1e6) / 1e6, q->GetZ()});
    }
    const std::set<std::array<double, 3>> want = {{0, 0, 0}, {0, 2, 1}, {0, 4, 2}, {5, 4, 2}, {5, 2, 1}, {5, 0, 0}};
    EXPECT_EQ(cells, want);
    EXPECT_TRUE(Cycles(before));
}

TEST_F(EditingOpsTest, RadialArraysTurnOrMoveAlongTheCircle)
{
    CEntityText* t = NewText(QStringLiteral("T"), 10, 0);
    t->SetSelected(true, false);
    const QString before = Print();
    m_Doc->ArrayCopyRadial(true, 3, 0, 0, 0, 0, M_PI / 2, UNDEFINED_REAL); // reference at the centre: turns
    EXPECT_EQ(Count(Mgr(), ECadObjType::Text), 4);
    // Each copy turned a further quarter clockwise: (0, -10), (-10, 0), (0, 10).
    const CCadEntity* last = Mgr()->FirstSelectEntityObj();
    for (const CCadEntity* e = last; e; e = Mgr()->NextSelectEntityObj(e))
        last = e;
    ASSERT_NE(last, nullptr);
    auto* turned = static_cast<const CEntityText*>(last);
    EXPECT_NEAR(turned->GetX(), 0, 1e-9);
    EXPECT_NEAR(turned->GetY(), 10, 1e-9);
    EXPECT_NE(turned->GetEscapement(), 0);
    EXPECT_TRUE(Cycles(before));

    m_Doc->UnselectAll();
    CEntityText* u = NewText(QStringLiteral("U"), 0, 10);
    u->SetSelected(true, false);
    // The reference point (0, 10) is now away from the centre. It travels a quarter clockwise to
    // (10, 0), and the text is shifted by the same (10, -10) without being turned.
    m_Doc->ArrayCopyRadial(true, 1, 0, 0, 0, 10, M_PI / 2, UNDEFINED_REAL);
    auto* moved = static_cast<const CEntityText*>(Mgr()->FirstSelectEntityObj());
    ASSERT_NE(moved, nullptr);
    // The selection must hold the copy and no longer the original.
    EXPECT_NE(moved, u);
    EXPECT_NEAR(moved->GetX(), 10, 1e-9);
    EXPECT_NEAR(moved->GetY(), 0, 1e-9);
    EXPECT_EQ(moved->GetEscapement(), 0); // moved along the circle, not turned
}

TEST_F(EditingOpsTest, TheBuildingSurveyTurnsEveryEntityOntoTheAxis)
{
    CEntityPoint* a = NewPoint(10, 10, 1, QStringLiteral("1"));
    CEntityPoint* b = NewPoint(10, 20, 2, QStringLiteral("2"));
    const QString before = Print();
    // The line from (10, 10) to (10, 20) becomes the x axis with its first point as the origin.
    // Nothing is selected here: the operation works on the whole drawing.
    m_Doc->TransformBuildingSurvey(10, 10, 10, 20);
    EXPECT_NEAR(a->GetX(), 0, 1e-9);
    EXPECT_NEAR(a->GetY(), 0, 1e-9);
    EXPECT_NEAR(b->GetX(), 10, 1e-9);
    EXPECT_NEAR(b->GetY(), 0, 1e-9);
    // The change is in plan only; elevations are kept.
    EXPECT_EQ(b->GetZ(), 2);
    EXPECT_TRUE(Cycles(before));
    T_POINT2D p1, p2;
    // Both points lie on the new axis, so the fitted line runs along it from x = 0 to x = 10.
    ASSERT_TRUE(m_Doc->FitLineToPoints(p1, p2));
    EXPECT_NEAR(p1.X, 0, 1e-9);
    EXPECT_NEAR(p2.X, 10, 1e-9);
    EXPECT_NEAR(p2.Y, 0, 1e-9);
    NewPoint(3, 3, 3, QStringLiteral("V"))->SetXYZ(0, 5, 0); // a vertical row: its own line
    b->SetXYZ(0, 7, 0);
    a->SetXYZ(0, 1, 0);
    // The points at y = 5, 7 and 1 share x = 0, where a line written as y over x has no finite
    // slope. The result spans the outermost two, from 1 to 7.
    ASSERT_TRUE(m_Doc->FitLineToPoints(p1, p2));
    EXPECT_NEAR(p1.X, 0, 1e-9);
    EXPECT_NEAR(p1.Y, 1, 1e-9);
    EXPECT_NEAR(p2.Y, 7, 1e-9);
}

TEST_F(EditingOpsTest, AnAutomaticLabelComesAndGoesWithItsPoint)
{
    // Stands in for the label settings: the document calls it while creating the point and adds a
    // label when it returns true.
    DocumentHooks().AutoLabel = [](TAutoLabel& label) {
        label.Text = QStringLiteral("[Codice]");
        label.Size = 0.003;
        label.DeltaX = 1;
        label.DeltaY = -1;
        return true;
    };
    const QString before = Print();
    CEntityPoint* p = m_Doc->CreatePointWithCode(10, 20, 5, QStringLiteral("77"));
    // Cleared before the first assertion can end the test. With the hook gone, redo has to bring
    // the label back from the recorded step and cannot ask for it again.
    DocumentHooks().AutoLabel = nullptr;
    ASSERT_NE(p, nullptr);
    CEntityText* label = p->GetFirstLabel();
    ASSERT_NE(label, nullptr);
    // The placeholder in the text is replaced by the code of the label's point.
    EXPECT_EQ(label->GetParsedText(), QStringLiteral("77"));
    // The hook's offsets are added to the point: 10 + 1 = 11 and 20 - 1 = 19.
    EXPECT_EQ(label->GetX(), 11);
    EXPECT_EQ(label->GetY(), 19);
    // The size of 0.003 given by the hook is stored multiplied by a million, as 3000.
    EXPECT_EQ(label->GetFontSize(), 3000);
    EXPECT_TRUE(Cycles(before)); // one step: both go and come back together
}
