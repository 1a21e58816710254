/*
 * Runs commands that create and delete polylines, points and vertices through undo and redo, and
 * checks that a polyline gets back its vertex order, vertex UniqueIDs and links to points. A
 * vertex is either free, with its own coordinates, or linked to a point and standing where that
 * point is. Most tests build their commands first and hand them to ExpectExactUndo, which leaves
 * the edit done, so the edited state can be checked straight after it and the restored one after a
 * further Undo(). Recreated entities are looked up by EUID instead of through old pointers.
 */
#include "tests/CmdEntity/CmdEntityFixture.h"

#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"

#include <vector>

namespace {
std::vector<gcUNIQUEID> VertexIds(const CEntityPLine* p)
{
    // Ids in vertex order, so comparing two lists checks identity and order together.
    std::vector<gcUNIQUEID> ids;
    for (int i = 0; i < p->GetVertexCount(); ++i)
        ids.push_back(p->VertexAt(i)->UniqueID);
    return ids;
}
} // namespace

TEST_F(CmdEntityTest, APolylineDeletedVertexByVertexComesBackWhole)
{
    CEntityPoint* a = NewPoint(10, 10, 1, QStringLiteral("A"));
    CEntityPoint* b = NewPoint(20, 10, 2, QStringLiteral("B"));
    auto* pline = new CEntityPLine(Mgr());
    // Vertices 0 and 2 are linked to points, 1 and 3 are free; 1 has its own colour, 2 its own
    // thickness and 3 an undefined elevation, so a loss of any of these can show.
    pline->AddVertex(gcVERTEXPOS_LAST, a);
    pline->AddVertex(gcVERTEXPOS_LAST, 15.0, 15.0, 0.0)->Color = tagCOLORSTRUCT::Palette(4);
    pline->AddVertex(gcVERTEXPOS_LAST, b)->Thick = 350;
    pline->AddVertex(gcVERTEXPOS_LAST, 5.0, 5.0, UNDEFINED_REAL);
    pline->AutoCreateEUID();
    NewPoint(0, 0); // something after it in the drawing order

    std::vector<TCommandPerformer*> members;
    SVertex v;
    // Walks from last to first: the deletions run at positions 3, 2, 1, 0, and none shifts a
    // vertex still to be deleted. The polyline follows once it is empty.
    for (bool ok = pline->LastVertex(v); ok; ok = pline->PrevVertex(v))
        members.push_back(new CUCmd_Vertex_Delete(Mgr(), v));
    members.push_back(new CUCmd_PLine_DeleteEntity(pline));
    // Read before the commands run, because pline is not to be used after its deletion.
    const uint32_t euid = pline->GetEUID();
    const std::vector<gcUNIQUEID> ids = VertexIds(pline);
    ExpectExactUndo({members[0], members[1], members[2], members[3], members[4]});
    ASSERT_TRUE(Undo());
    auto* back = static_cast<CEntityPLine*>(Mgr()->FindEntityByEUID(euid));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(VertexIds(back), ids);
    // The points themselves were not deleted, so the links must lead to the same objects.
    EXPECT_EQ(back->VertexAt(0)->Point, a);
    EXPECT_EQ(back->VertexAt(2)->Point, b);
}

TEST_F(CmdEntityTest, ANewPolylineIsBuiltWithItsVerticesAndPoints)
{
    CEntityPoint* existing = NewPoint(3, 4, 5, QStringLiteral("E"));
    CUCmd_Point_CreateEntity_Params pp;
    pp.CadManager = Mgr();
    pp.X = 7;
    pp.Y = 8;
    pp.Z = 9;
    auto* pointCmd = new CUCmd_Point_CreateEntity(pp);
    CUCmd_PLine_CreateEntity_Params lp;
    lp.CadManager = Mgr();
    auto* plineCmd = new CUCmd_PLine_CreateEntity(lp);
    // The polyline has no EUID until plineCmd has run, so the vertex refers to the command. The
    // position precedes it; the point's EUID (0 for none), colour and thickness follow.
    auto* v1 = new CUCmd_Vertex_Create(Mgr(), 0, 0, 0, 0, plineCmd, 0, tagCOLORSTRUCT::Palette(2), 120);
    auto* v2 = new CUCmd_Vertex_Create(Mgr(), 0, 0, 0, 1, plineCmd, existing->GetEUID(),
                                       tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY), 100);
    auto* v3 = new CUCmd_Vertex_Create(Mgr(), 0, 0, 0, 2, plineCmd, 0, tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY), 100);
    // This point does not exist yet either, so the vertex takes it from the command that makes it.
    v3->SetPointRefCommand(pointCmd);
    // The point and the polyline go first: the vertex commands need what they create.
    ExpectExactUndo({pointCmd, plineCmd, v1, v2, v3});

    auto* pline = static_cast<CEntityPLine*>(Mgr()->FindEntityByEUID(plineCmd->GetEntity()));
    ASSERT_NE(pline, nullptr);
    ASSERT_EQ(pline->GetVertexCount(), 3);
    EXPECT_EQ(pline->VertexAt(0)->Color.Packed(), tagCOLORSTRUCT::Palette(2).Packed());
    EXPECT_EQ(pline->VertexAt(1)->Point, existing);
    EXPECT_EQ(pline->VertexAt(2)->Point, Mgr()->FindEntityByEUID(pointCmd->GetEntity()));
    // The vertex was given x = 0; reading 7 shows that a link overrides its own coordinates.
    EXPECT_EQ(pline->VertexAt(2)->GetX(), 7);
}

TEST_F(CmdEntityTest, AVertexWhosePointIsGoneComesBackFree)
{
    CEntityPoint* a = NewPoint(10, 20, 30, QStringLiteral("A"));
    auto* pline = new CEntityPLine(Mgr());
    pline->AddVertex(gcVERTEXPOS_LAST, 0.0, 0.0, 0.0);
    pline->AddVertex(gcVERTEXPOS_LAST, a);
    pline->AddVertex(gcVERTEXPOS_LAST, 1.0, 0.0, 0.0);
    pline->AutoCreateEUID();
    SVertex v;
    pline->GetVertexByPosition(1, v);
    // Taken now, since the vertex behind v.hVertex goes with the deletion.
    const gcUNIQUEID uid = v.hVertex->UniqueID;
    ASSERT_TRUE(m_Doc->GetUndoList()->Add(new CUCmd_Vertex_Delete(Mgr(), v)));
    EXPECT_EQ(pline->GetVertexCount(), 2);
    delete a; // lost outside the undo history
    ASSERT_TRUE(Undo());
    ASSERT_EQ(pline->GetVertexCount(), 3);
    const CCadVertex* back = pline->VertexAt(1);
    EXPECT_EQ(back->Point, nullptr);
    EXPECT_EQ(back->UniqueID, uid);
    // With the point gone, the vertex holds the place where the point stood, not a zero position.
    EXPECT_EQ(back->X, 10);
    EXPECT_EQ(back->Y, 20);
    EXPECT_EQ(back->Z, 30);
}

TEST_F(CmdEntityTest, ADeletedPointTakesBackTheVerticesThatFollowedIt)
{
    CEntityPoint* a = NewPoint(10, 20, 30, QStringLiteral("A"));
    CEntityPLine* one = NewPLine({{0, 0}});
    one->AddVertex(gcVERTEXPOS_LAST, a);
    auto* two = new CEntityPLine(Mgr());
    // Both vertices of this polyline share the point, so restoring a single link per polyline
    // would not be enough.
    two->AddVertex(gcVERTEXPOS_LAST, a);
    two->AddVertex(gcVERTEXPOS_LAST, a);
    two->AutoCreateEUID();
    auto* del = new CUCmd_Point_DeleteEntity(a);
    ExpectExactUndo({del});
    // Deleting the point leaves the vertex in place and just frees it.
    EXPECT_EQ(one->VertexAt(1)->Point, nullptr);
    ASSERT_TRUE(Undo());
    // The restored point may be a new object, so the links are compared with what the EUID finds,
    // not with a.
    auto* back = static_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(del->GetEntity()));
    EXPECT_EQ(one->VertexAt(1)->Point, back);
    EXPECT_EQ(two->VertexAt(0)->Point, back);
    EXPECT_EQ(two->VertexAt(1)->Point, back);
}

namespace {
struct TVertexRemovals : INotifyReceiver {
    struct TRemoval {
        void* Object;
        double X, Y, Z;
    };
    std::vector<TRemoval> removals;
    int others = 0;
    void OnNotify(const SGCadNotice& n) override
    {
        if (n.Code == gcNOTIFY_VERTEX_REMOVED)
            removals.push_back({n.Object, n.X, n.Y, n.Z});
        else
            ++others;
    }
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The receiver lives on the test's stack, so reference counting must not control its lifetime.
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
};
} // namespace

TEST_F(CmdEntityTest, RemovingAVertexTellsTheReceiversWhereItWas)
{
    CEntityPoint* a = NewPoint(7, 8, 9, QStringLiteral("A"));
    auto* pline = new CEntityPLine(Mgr());
    pline->AddVertex(gcVERTEXPOS_LAST, 0.0, 0.0, 0.0);
    pline->AddVertex(gcVERTEXPOS_LAST, a);
    pline->AddVertex(gcVERTEXPOS_LAST, 3.0, 4.0, 5.0);
    pline->AutoCreateEUID();
    TVertexRemovals notices;
    Mgr()->IGetNotifyManager()->RegisterReceiver(&notices);

    SVertex linked, free;
    pline->GetVertexByPosition(1, linked);
    pline->GetVertexByPosition(2, free);
    // Position 2 goes before position 1, so the first removal does not move the second vertex.
    ExpectExactUndo({new CUCmd_Vertex_Delete(Mgr(), free), new CUCmd_Vertex_Delete(Mgr(), linked)});
    // Each run removes both: do, redo, and the redo of every cycle; the undo adds them back.
    ASSERT_EQ(notices.removals.size(), 8u);
    // Each run adds a pair, free vertex first: 8 notices are 4 runs.
    for (size_t i = 0; i < notices.removals.size(); i += 2) {
        SCOPED_TRACE(i);
        const auto& f = notices.removals[i];
        const auto& l = notices.removals[i + 1];
        EXPECT_EQ(f.Object, pline);
        EXPECT_EQ(l.Object, pline);
        EXPECT_EQ((std::vector<double>{f.X, f.Y, f.Z}), (std::vector<double>{3, 4, 5}));
        EXPECT_EQ((std::vector<double>{l.X, l.Y, l.Z}), (std::vector<double>{7, 8, 9})); // its point's place
    }

    // Undoing an added vertex removes it, and says so too.
    notices.removals.clear();
    ExpectExactUndo({new CUCmd_Vertex_CreateForExistingPline(Mgr(), 1, 2, 3, gcVERTEXPOS_LAST, pline->GetEUID(), 0,
                                                             tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER), 100)});
    ASSERT_EQ(notices.removals.size(), 3u); // one per undo
    EXPECT_EQ(notices.removals[0].X, 1);
    // Must happen before notices goes out of scope, as the manager was given its address.
    Mgr()->IGetNotifyManager()->UnregisterReceiver(&notices);
}
