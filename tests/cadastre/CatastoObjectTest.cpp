/*
 * Checks how CCatastoObject reads and changes the cadastre drawings: its flags, the view modes,
 * locking and restoring, the survey state and the copying of the survey book. The fixture replaces
 * the global hook that runs commands by name with one that records the names, so the tests can see
 * what is sent to the field book without running it. Most tests create drawings first and then the
 * object, because the flags are set at construction. A separate test covers the text padding
 * helper.
 */
#include "document/DocumentHooks.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "tests/cadastre/CadastreFixture.h"

#include <QStringList>

namespace {

class CatastoObjectTest : public CadastreTest {
protected:
    void SetUp() override
    {
        CadastreTest::SetUp();
        // The hook is shared by the whole process and the replacement captures this fixture, so
        // TearDown must put the old one back before the fixture is destroyed.
        m_Saved = DocumentHooks().ExecuteCommandByName;
        DocumentHooks().ExecuteCommandByName = [this](QObject*, const QString& name) { m_Commands << name; };
    }
    void TearDown() override { DocumentHooks().ExecuteCommandByName = m_Saved; }
    void AddThree()
    {
        AddDrawing(kDrawingLibretto);
        AddDrawing(kDrawingEstratto);
        AddDrawing(kDrawingProposta);
    }

    QStringList m_Commands;
    std::function<void(QObject*, const QString&)> m_Saved;
};

TEST_F(CatastoObjectTest, FlagsFollowTheProposal)
{
    CCatastoObject without(m_Doc.get());
    EXPECT_FALSE(without.m_bOriented || without.m_bAdapted || without.m_bHasProposal);
    AddDrawing(kDrawingProposta);
    // A second object is needed because the first was built before the proposal existed. A null
    // document is accepted too: the flag stays false and SetViewMode returns null.
    CCatastoObject with(m_Doc.get());
    EXPECT_TRUE(with.m_bOriented && with.m_bAdapted && with.m_bHasProposal);
    CCatastoObject none(nullptr);
    EXPECT_FALSE(none.m_bHasProposal);
    EXPECT_EQ(none.SetViewMode(2), nullptr);
}

TEST_F(CatastoObjectTest, ViewModesShowAndLockTheDrawings)
{
    AddThree();
    CCatastoObject obj(m_Doc.get());
    // Libretto, EstrattoDiMappa, Proposta shown.
    const struct {
        // One row per mode with the drawings it shows. A drawing that is not shown must be both
        // hidden and locked, and a shown one neither: mode 2 hides and locks only Libretto.
        int mode;
        bool l, e, p;
    } cases[] = {{1, true, false, false}, {2, false, true, true}, {3, false, true, false},
                 {4, false, false, true}, {5, true, true, false}, {6, true, true, true}};
    for (const auto& c : cases) {
        m_Commands.clear();
        EXPECT_EQ(obj.SetViewMode(c.mode), Drawing(kDrawingProposta));
        const std::pair<const char*, bool> expect[] = {
            {kDrawingLibretto, c.l}, {kDrawingEstratto, c.e}, {kDrawingProposta, c.p}};
        for (const auto& [name, shown] : expect) {
            EXPECT_EQ(Drawing(name)->IsHidden(), !shown) << c.mode << name;
            EXPECT_EQ(Drawing(name)->IsLocked(), !shown) << c.mode << name;
        }
        // The order counts as well as the names: the survey and pf toggles are sent as a pair,
        // twice for each mode change.
        EXPECT_EQ(m_Commands, QStringList({"xmq.fldbk.schema.survey.toggle", "xmq.fldbk.schema.pf.toggle",
                                           "xmq.fldbk.schema.survey.toggle", "xmq.fldbk.schema.pf.toggle"}));
    }
    // An unknown mode changes no drawing but still tells the field book.
    m_Commands.clear();
    obj.SetViewMode(99);
    // Mode 6, the last in the table, left Proposta shown, so it must still be shown here.
    EXPECT_FALSE(Drawing(kDrawingProposta)->IsHidden());
    EXPECT_EQ(m_Commands.size(), 4);
}

TEST_F(CatastoObjectTest, ViewModesSkipAMissingDrawing)
{
    AddDrawing(kDrawingEstratto);
    CCatastoObject obj(m_Doc.get());
    // The return value is the proposal, which does not exist here, so null does not mean that
    // nothing was done: the extract is still hidden.
    EXPECT_EQ(obj.SetViewMode(1), nullptr);
    EXPECT_TRUE(Drawing(kDrawingEstratto)->IsHidden());
}

TEST_F(CatastoObjectTest, LockIgnoresCaseAndRestoreGivesEachStateBack)
{
    AddThree();
    CDrawing* other = AddDrawing("Altro");
    // Locked beforehand, so that the restore can be told apart from a plain unlocking of every
    // drawing.
    other->SetLocked(true);
    CCatastoObject obj(m_Doc.get());
    obj.LockDrawingsExcept(QStringLiteral("proposta"));
    EXPECT_FALSE(Drawing(kDrawingProposta)->IsLocked());
    EXPECT_TRUE(Drawing(kDrawingLibretto)->IsLocked());
    EXPECT_TRUE(Drawing(kDrawingEstratto)->IsLocked());
    EXPECT_TRUE(Mgr()->GetDrawingZero()->IsLocked());
    // One state is saved for each drawing, drawing zero included, and the restore empties the
    // list.
    EXPECT_EQ(int(obj.GetLockStates().size()), Mgr()->GetObjectCount(EObjectList::Drawings));
    obj.RestoreDrawingsLock();
    EXPECT_FALSE(Drawing(kDrawingLibretto)->IsLocked());
    EXPECT_FALSE(Mgr()->GetDrawingZero()->IsLocked());
    EXPECT_TRUE(other->IsLocked());
    EXPECT_TRUE(obj.GetLockStates().empty());
    // A second lock without restore forgets the first states.
    obj.LockDrawingsExcept(QStringLiteral("Libretto"));
    // This call saves Libretto unlocked and Proposta locked, as the previous one left them. The
    // restore therefore locks Proposta again, although it was unlocked before both calls.
    obj.LockDrawingsExcept(QStringLiteral("Proposta"));
    obj.RestoreDrawingsLock();
    EXPECT_FALSE(Drawing(kDrawingLibretto)->IsLocked()); // as the first lock left them
    EXPECT_TRUE(Drawing(kDrawingProposta)->IsLocked());
}

TEST_F(CatastoObjectTest, SurveyState)
{
    CCatastoObject obj(m_Doc.get());
    // Both start true so that the false results must have been written by the call.
    bool map = true, book = true;
    obj.GetSurveyState(map, book);
    EXPECT_FALSE(map || book);
    CDrawing* e = AddDrawing(kDrawingEstratto);
    obj.GetSurveyState(map, book);
    EXPECT_FALSE(map || book);
    // The empty extract drawing did not count as a map; it takes an entity inside it. The book
    // needs only a point with a field-book UID, here one given no drawing.
    NewParcel({{0, 0}, {1, 0}, {1, 1}}, e);
    NewPoint(0, 0, QStringLiteral("5"), nullptr)->SetFieldBookUID(42);
    obj.GetSurveyState(map, book);
    EXPECT_TRUE(map && book);
}

TEST_F(CatastoObjectTest, CopySurveyBookTwiceThenOneUndo)
{
    CEntityPoint* linked = NewPoint(0, 0, QStringLiteral("10"), nullptr);
    linked->SetFieldBookUID(7);
    CEntityPoint* loose = NewPoint(5, 5, QStringLiteral("11"), nullptr);
    CCatastoObject obj(m_Doc.get());
    // Neither drawing exists yet, so the call has to make them. It moves the linked point to
    // Libretto and leaves a copy in Proposta, while the point without a field-book UID stays out
    // of Libretto.
    obj.CopySurveyBook();
    CDrawing* libretto = Drawing(kDrawingLibretto);
    CDrawing* proposta = Drawing(kDrawingProposta);
    ASSERT_TRUE(libretto && proposta);
    EXPECT_EQ(linked->GetDrawing(), libretto);
    EXPECT_NE(loose->GetDrawing(), libretto);
    EXPECT_TRUE(libretto->IsHidden() && libretto->IsLocked());
    auto inProposta = [&] {
        int n = 0;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            n += e->GetDrawing() == proposta;
        return n;
    };
    EXPECT_EQ(inProposta(), 1);
    // Taken after the first copy, so an equal total later means that the second call replaced the
    // old copy and did not add to it.
    const int entities = Mgr()->GetEntityCount();
    obj.CopySurveyBook();
    EXPECT_EQ(inProposta(), 1); // the old copy went in the same step
    EXPECT_EQ(Mgr()->GetEntityCount(), entities);
    // The first undo brings back the earlier copy, so Proposta still holds one entity; the second
    // removes that one too.
    m_Doc->Undo();
    EXPECT_EQ(inProposta(), 1);
    EXPECT_EQ(Mgr()->GetEntityCount(), entities);
    m_Doc->Undo();
    EXPECT_EQ(inProposta(), 0);
}

TEST(PadRight, PadsThenAppends)
{
    EXPECT_EQ(PadRightAndAppendChar(QStringLiteral("ab"), 4, u'|'), QStringLiteral("ab  |"));
    EXPECT_EQ(PadRightAndAppendChar(QStringLiteral("abcd"), 4, u'|'), QStringLiteral("abcd|"));
    // Text longer than the width is kept whole, not cut, so the separator moves right: six
    // characters at width 4 end with it in seventh place.
    EXPECT_EQ(PadRightAndAppendChar(QStringLiteral("abcdef"), 4, u'|'), QStringLiteral("abcdef|"));
    EXPECT_EQ(PadRightAndAppendChar(QString(), 0, u'|'), QStringLiteral("|"));
}

} // namespace
