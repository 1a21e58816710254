/*
 * Checks that selected parcels of the proposal drawing are merged into one outline with combined
 * register data, and that the merge can be undone and redone. Each test draws 10 x 10 squares side
 * by side or apart, selects them and runs the merge through a CCatastoObject on the document. The
 * outcome is then read afresh from the manager, because a merge or an undo changes which entities
 * are there. Buildings and other parcels are treated differently when mixed, and parcels that do
 * not touch are refused.
 */
#include "cadastre/MergeParcels.h"
#include "cadastre/ParcelData.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/ui/MessageBox.h"
#include "tests/cadastre/CadastreFixture.h"

namespace {

class MergeTest : public CadastreTest {
protected:
    void SetUp() override
    {
        CadastreTest::SetUp();
        AddCadastreSymbols();
        // Made after the base set-up, and used by Parcel and InProposal, so both depend on this
        // having run.
        m_Prop = AddDrawing(kDrawingProposta);
    }
    // The drawn square always measures 100, whatever `area` says: that value goes only into the
    // AREA field of the register data.
    CEntityPLine* Parcel(double x, double y, const QString& code, double supCens, bool building = false,
                         double redditoA = 0, double area = 0)
    {
        CEntityPLine* p = NewParcel({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}}, m_Prop, code);
        SDatiParticellaCatasto d;
        d.SUP_CENS = supCens;
        d.FABBRICATO = building;
        d.REDDITO_A = redditoA;
        d.AREA = area;
        SetDatiParticellaCatasto(p, &d, true);
        p->SetSelected(true, false);
        return p;
    }
    // Pointers are collected anew on each call; lists taken before a merge or an undo should not
    // be used after it.
    std::vector<CEntityPLine*> InProposal() const
    {
        std::vector<CEntityPLine*> out;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (e->GetObjectID() == ECadObjType::PLine && e->GetDrawing() == m_Prop)
                out.push_back(static_cast<CEntityPLine*>(e));
        return out;
    }
    static SDatiParticellaCatasto Data(CCadEntity* e)
    {
        SDatiParticellaCatasto d;
        GetDatiParticellaCatasto(e, &d);
        return d;
    }
    CDrawing* m_Prop = nullptr;
};

TEST_F(MergeTest, TwoAdjacentParcelsBecomeOne)
{
    Parcel(0, 0, QStringLiteral("A"), 100);
    Parcel(10, 0, QStringLiteral("B"), 250);
    CCatastoObject obj(m_Doc.get());
    obj.MergeParcels();
    const auto now = InProposal();
    ASSERT_EQ(now.size(), 1u);
    // The merged parcel keeps the code of A, drawn first, while the SUP_CENS values add up: 100 +
    // 250 = 350.
    EXPECT_EQ(now[0]->GetCode(), QStringLiteral("A"));
    EXPECT_EQ(Data(now[0]).SUP_CENS, 350.0);
    EXPECT_NEAR(now[0]->GetArea(), 200.0, 1e-9);
    EXPECT_TRUE(now[0]->IsClosed());
    m_Doc->Undo();
    EXPECT_EQ(InProposal().size(), 2u);
}

TEST_F(MergeTest, TwoBuildingsGiveABuilding)
{
    Parcel(0, 0, QStringLiteral("A"), 1, true);
    Parcel(10, 0, QStringLiteral("B"), 1, true);
    CCatastoObject obj(m_Doc.get());
    obj.MergeParcels();
    const auto now = InProposal();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(Data(now[0]).FABBRICATO);
    // The building look comes with the flag: palette colour 2 and the brush with EUID 301.
    EXPECT_EQ(now[0]->GetColor().Packed(), tagCOLORSTRUCT::Palette(2).Packed());
    ASSERT_NE(now[0]->GetBrushSymbol(), nullptr);
    EXPECT_EQ(now[0]->GetBrushSymbol()->GetEUID(), 301u);
}

TEST_F(MergeTest, IncomesFromTheMostValuableParcel)
{
    Parcel(0, 0, QStringLiteral("A"), 0, false, 20, 2);
    Parcel(10, 0, QStringLiteral("B"), 0, false, 10, 5);
    CCatastoObject obj(m_Doc.get());
    obj.MergeParcels();
    ASSERT_EQ(InProposal().size(), 1u);
    // The result is neither the higher income nor the sum of 30. B has the larger AREA, and also
    // the larger product of income and area, 10 x 5 = 50 against 20 x 2 = 40.
    EXPECT_EQ(Data(InProposal()[0]).REDDITO_A, 10.0);
}

TEST_F(MergeTest, ApartParcelsAreRefusedAndKept)
{
    // Answers the refusal's message box without a user; the former hook is put back at the end.
    TMsgBoxHook old = SetMsgBoxHook([](const QString&, const QString&, unsigned) { return IDOK; });
    Parcel(0, 0, QStringLiteral("A"), 1);
    // Starts at x = 50 while A ends at x = 10, so the two share no side.
    Parcel(50, 0, QStringLiteral("B"), 1);
    CCatastoObject obj(m_Doc.get());
    obj.MergeParcels();
    EXPECT_EQ(InProposal().size(), 2u);
    EXPECT_FALSE(MergePolylinesIntoParcel(&obj, nullptr, nullptr, true));
    SetMsgBoxHook(old);
}

TEST_F(MergeTest, MixedSelectionReshapesTheLastNonBuildingAndUndoRestoresItsData)
{
    CEntityPLine* building = Parcel(0, 0, QStringLiteral("F"), 10, true);
    CEntityPLine* first = Parcel(10, 0, QStringLiteral("A"), 100);
    CEntityPLine* last = Parcel(20, 0, QStringLiteral("B"), 250);
    // Kept as numbers, because the entities are looked up again after the merge and after the
    // undo.
    const uint32_t lastId = last->GetEUID(), buildingId = building->GetEUID();
    CEntityPLine* foreign = NewParcel({{30, 0}, {40, 0}, {40, 10}, {30, 10}}, nullptr, QStringLiteral("X"));
    foreign->SetSelected(true, false); // not in "Proposta": not merged, not deleted
    CCatastoObject obj(m_Doc.get());
    (void)first;
    obj.MergeParcels();
    auto* target = dynamic_cast<CEntityPLine*>(Mgr()->FindEntityByEUID(lastId));
    ASSERT_NE(target, nullptr);
    EXPECT_NE(Mgr()->FindEntityByEUID(buildingId), nullptr);
    // The target and the building remain; only the other non-building parcel is gone.
    EXPECT_EQ(InProposal().size(), 2u);
    // All three values are summed, the building's included: 10 + 100 + 250 = 360. The outline
    // likewise covers the building's square, 3 x 100 = 300, yet the target does not become a
    // building.
    EXPECT_EQ(Data(target).SUP_CENS, 360.0);
    EXPECT_FALSE(Data(target).FABBRICATO);
    EXPECT_NEAR(target->GetArea(), 300.0, 1e-9);
    EXPECT_NE(Mgr()->FindEntityByEUID(foreign->GetEUID()), nullptr);
    m_Doc->Undo();
    // Looked up again, so the checks do not rest on a pointer from before the undo.
    target = dynamic_cast<CEntityPLine*>(Mgr()->FindEntityByEUID(lastId));
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(Data(target).SUP_CENS, 250.0);
    EXPECT_NEAR(target->GetArea(), 100.0, 1e-9);
    EXPECT_EQ(InProposal().size(), 3u);
}

// Parcels drawn by hand carry no register data: undoing their merge leaves the target without
// any (not a record of defaults), and redoing gives the summed one back.
TEST_F(MergeTest, UndoLeavesATargetWithoutDataWithoutData)
{
    // Calls NewParcel directly, since the Parcel helper would write register data.
    for (double x : {0.0, 10.0})
        NewParcel({{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}}, m_Prop, QStringLiteral("P"))->SetSelected(true, false);
    CCatastoObject obj(m_Doc.get());
    obj.MergeParcels();
    ASSERT_EQ(InProposal().size(), 1u);
    // The redo has to give the data back to this same entity, so it is found by EUID later.
    const uint32_t target = InProposal()[0]->GetEUID();
    EXPECT_TRUE(HasDatiParticellaCatasto(InProposal()[0]));
    m_Doc->Undo();
    ASSERT_EQ(InProposal().size(), 2u);
    for (CEntityPLine* p : InProposal())
        EXPECT_FALSE(HasDatiParticellaCatasto(p)) << p->GetEUID();
    m_Doc->Redo();
    auto* merged = dynamic_cast<CCadEntity*>(Mgr()->FindEntityByEUID(target));
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(HasDatiParticellaCatasto(merged));
    EXPECT_EQ(InProposal().size(), 1u);
}

TEST_F(MergeTest, CheckOnlyChangesNothing)
{
    Parcel(0, 0, QStringLiteral("A"), 1);
    Parcel(10, 0, QStringLiteral("B"), 1);
    CCatastoObject obj(m_Doc.get());
    const int before = Mgr()->GetEntityCount();
    // The last argument asks for the check alone: it answers whether a merge is possible, and both
    // the entities and the selection stay as they were.
    EXPECT_TRUE(MergePolylinesIntoParcel(&obj, nullptr, nullptr, true));
    EXPECT_EQ(Mgr()->GetEntityCount(), before);
    EXPECT_EQ(Mgr()->GetSelPLineCount(), 2);
}

} // namespace
