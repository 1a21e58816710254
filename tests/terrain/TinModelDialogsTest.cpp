// The 3D model dialogs offscreen on a real document: translating, the two merge dialogs and the
// models manager.
#include "tests/support/ScriptedInOut.h"
#include "tests/terrain/RecordingTrgManager.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/FormLayersParams.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/ui/MessageBox.h"
#include "terrain/models/DlgTINsMgr.h"
#include "terrain/models/DlgTraslaTriangolazioni.h"
#include "terrain/models/FormMergeModelli.h"
#include "terrain/models/FormSimpleMerge.h"
#include "terrain/models/ImageListTIN.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture for the dialog tests: a real document and CAD manager with no parent window, and a
// message box replaced by a hook. Texts a dialog would show collect in m_boxes, and the hook
// answers with m_answer, so a test can accept or decline by setting it before the click.
class ModelDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Expected texts in the tests come from LoadLangString too, so they check which message
        // appears and do not depend on its wording.
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        // The hook is global and captures this. It goes in before the document exists, so a box
        // raised while the document is being created is recorded as well.
        m_oldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_boxes << text;
            return m_answer;
        });
        m_doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_doc->CreateCadManager(nullptr);
    }
    void TearDown() override
    {
        // The document goes first, with the hook still in place, so a box raised during its
        // destruction cannot open on screen and block the run. The old hook must then come back,
        // because the lambda points into this fixture.
        m_doc.reset();
        SetMsgBoxHook(m_oldBox);
    }
    CCadManager* Mgr() const { return m_doc->GetCadManager(); }
    // A TIN of three vertices near (x0, y0).
    CEntityTriangles* Tin(const QString& name, double x0 = 0, double y0 = 0)
    {
        // Tests keep the raw pointer and do not delete it. The entity belongs to the manager's
        // drawing, where the dialogs and GetTrianglesByName find it.
        auto* t = new CEntityTriangles(Mgr(), 7);
        t->AutoCreateEUID();
        t->SetName(name);
        TSmartRef<ITrgManager> m;
        GetTDIObject(m.Put());
        // A right triangle with legs of 10 and its first corner at (x0, y0). With the default
        // origin FirstVertexX gives 0, so after a move it reads as the X delta itself.
        const double pts[3][3] = {{x0, y0, 1}, {x0 + 10, y0, 2}, {x0, y0 + 10, 3}};
        for (const auto& p : pts) {
            STrgInputVertex v;
            v.x = p[0], v.y = p[1], v.z = p[2];
            m->AddVertex(&v);
        }
        m->Triangulate(nullptr, nullptr);
        // The local reference ends on return, while the tests go on reading the triangulation
        // through the entity.
        t->SetTRGManagerObject(m.Get());
        return t;
    }
    static double FirstVertexX(CEntityTriangles* t)
    {
        // The pointer from GetTRGManagerObject is adopted wherever these tests read it, so the
        // smart reference gives back the reference the getter handed out.
        TSmartRef<ITrgManager> m = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
        STrgVertex v;
        m->GetVertex(m->FirstVertex(), &v);
        return v.x;
    }

    std::unique_ptr<CDocument> m_doc;
    QStringList m_boxes;
    // The answer to the next boxes. The translate dialog goes ahead on IDYES and stops on IDNO;
    // committing in the models manager takes IDOK and is declined with IDCANCEL.
    int m_answer = IDYES;
    TMsgBoxHook m_oldBox;
};

// ---- translating ----
TEST_F(ModelDialogsTest, PickedOriginAndDestinationFillTheDeltasAndATypedDeltaMovesTheDestination)
{
    Tin(QStringLiteral("A"));
    TScriptedInOut io;
    // Picks are served in order: the first click gets the origin, the second the destination. The
    // deltas are 105 - 100 = 5, 207 - 200 = 7 and 11.5 - 10 = 1.5. With two points scripted, a
    // third pick finds none and counts as cancelled.
    io.Points = {{100, 200, 10}, {105, 207, 11.5}};
    TDlgTraslaTriangolazioni dlg(nullptr, m_doc.get(), &io);
    QTest::mouseClick(dlg.btnGetOrigin, Qt::LeftButton);
    QTest::mouseClick(dlg.btnGetDestination, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(_Str2DoubleW(dlg.edDeltaX->text(), NUM_KIND_EAST), 5.0);
    EXPECT_DOUBLE_EQ(_Str2DoubleW(dlg.edDeltaY->text(), NUM_KIND_NORTH), 7.0);
    EXPECT_DOUBLE_EQ(_Str2DoubleW(dlg.edDeltaZ->text(), NUM_KIND_ELEVATION), 1.5);
    // Selecting the text first makes the typed digits replace the 5 instead of adding to it. The
    // destination then follows the origin: 100 + 20 = 120.
    dlg.edDeltaX->selectAll();
    QTest::keyClicks(dlg.edDeltaX, QStringLiteral("20"));
    EXPECT_DOUBLE_EQ(_Str2DoubleW(dlg.edDstX->text(), NUM_KIND_EAST), 120.0);
    // The delta typed stays as typed: no update went back from the destination.
    EXPECT_EQ(dlg.edDeltaX->text(), QStringLiteral("20"));
    // A cancelled pick leaves the coordinates as they were.
    const QString before = dlg.edOrgX->text();
    QTest::mouseClick(dlg.btnGetOrigin, Qt::LeftButton);
    EXPECT_EQ(dlg.edOrgX->text(), before);
}

TEST_F(ModelDialogsTest, AnEmptyOriginMakesTheDeltaUndefinedAndOkRefuses)
{
    CEntityTriangles* t = Tin(QStringLiteral("A"));
    // The active model starts out checked in the list, so the first refusal below can come from
    // the missing delta and not from an empty choice.
    Mgr()->SetActiveTriangles(t);
    TScriptedInOut io;
    TDlgTraslaTriangolazioni dlg(nullptr, m_doc.get(), &io);
    // An empty coordinate is not read as 0. It leaves the delta empty, and OK then shows message
    // 203015 and keeps the dialog open.
    dlg.edOrgX->clear();
    EXPECT_TRUE(dlg.edDeltaX->text().isEmpty());
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0], LoadLangString(203015));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // Valid deltas, nothing chosen.
    dlg.edOrgX->setText(QStringLiteral("0"));
    // Unchecks the active model. With the origin filled in again the deltas are valid, so OK gets
    // as far as the check for chosen models and its own message, 203016.
    QTest::mouseClick(dlg.btnSelNone, Qt::LeftButton);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(m_boxes.last(), LoadLangString(203016));
}

TEST_F(ModelDialogsTest, TheListNamesUnnamedModelsAndLeavesOutLockedOnes)
{
    Tin(QString());
    CEntityTriangles* locked = Tin(QStringLiteral("Bloccato"));
    locked->SetNoChange(true);
    CEntityTriangles* active = Tin(QStringLiteral("  Attivo  "));
    Tin(QString());
    Mgr()->SetActiveTriangles(active);
    TScriptedInOut io;
    TDlgTraslaTriangolazioni dlg(nullptr, m_doc.get(), &io);
    // Four TINs, one locked, give three rows. An unnamed model is called after its row in the
    // list, not its place in the drawing: the last one is the fourth TIN but the third row, hence
    // M3. Names are shown trimmed.
    ASSERT_EQ(dlg.lbModels->count(), 3);
    EXPECT_EQ(dlg.lbModels->item(0)->text(), QStringLiteral("M1"));
    EXPECT_EQ(dlg.lbModels->item(1)->text(), QStringLiteral("Attivo"));
    EXPECT_EQ(dlg.lbModels->item(2)->text(), QStringLiteral("M3"));
    EXPECT_EQ(dlg.lbModels->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.lbModels->item(0)->checkState(), Qt::Unchecked);
    QTest::mouseClick(dlg.btnInvSel, Qt::LeftButton);
    EXPECT_EQ(dlg.lbModels->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.lbModels->item(1)->checkState(), Qt::Unchecked);
}

TEST_F(ModelDialogsTest, TranslatingAsksClearsTheHistoryAndMovesTheChosenModels)
{
    CEntityTriangles* a = Tin(QStringLiteral("A"));
    CEntityTriangles* b = Tin(QStringLiteral("B"));
    Mgr()->SetActiveTriangles(a);
    // Gives the undo history something to lose, so the checks on IsUndoEmpty mean something.
    m_doc->AddLineThroughPoints(false, T_POINT2D{0, 0}, T_POINT2D{1, 1});
    ASSERT_FALSE(m_doc->IsUndoEmpty());
    TScriptedInOut io;
    TDlgTraslaTriangolazioni dlg(nullptr, m_doc.get(), &io);
    dlg.edDeltaX->setText(QStringLiteral("100"));
    dlg.edDeltaY->setText(QStringLiteral("0"));
    dlg.edDeltaZ->setText(QStringLiteral("0"));
    // Declined: nothing moves, the dialog stays.
    m_answer = IDNO;
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(FirstVertexX(a), 0.0);
    // A refusal must keep the history too, so it may be cleared only once the question has been
    // answered with yes.
    EXPECT_FALSE(m_doc->IsUndoEmpty());
    m_answer = IDYES;
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_boxes.last(), LoadLangString(3100));
    EXPECT_TRUE(m_doc->IsUndoEmpty());
    EXPECT_EQ(FirstVertexX(a), 100.0);
    // B was left unchecked, since the list starts with just the active model checked, and must
    // stay where it was.
    EXPECT_EQ(FirstVertexX(b), 0.0);
}

// ---- merging ----
TEST_F(ModelDialogsTest, TheSameModelTwiceKeepsOkDisabledInBothMergeDialogs)
{
    Tin(QStringLiteral("Uno"));
    Tin(QStringLiteral("Due"));
    TFormMergeModelli adv(nullptr);
    adv.SetCadManager(Mgr());
    TFormSimpleMerge simple(nullptr);
    simple.SetCadManager(Mgr());
    // SetCadManager has filled the combos by now. Index 0 in each makes source and merge the same
    // model, which both dialogs must refuse.
    for (QComboBox* c : {adv.cbTrgSource, adv.cbTrgMerge, simple.cbTrgSource, simple.cbTrgMerge})
        c->setCurrentIndex(0);
    EXPECT_FALSE(adv.btnOK->isEnabled());
    EXPECT_FALSE(simple.btnOK->isEnabled());
    adv.cbTrgMerge->setCurrentIndex(1);
    simple.cbTrgMerge->setCurrentIndex(1);
    EXPECT_TRUE(adv.btnOK->isEnabled());
    EXPECT_TRUE(simple.btnOK->isEnabled());
    // A new model needs a clean name no TIN has.
    adv.ckNewTrg->setChecked(true);
    EXPECT_TRUE(adv.Name->isEnabled());
    EXPECT_FALSE(adv.btnOK->isEnabled());
    // The comparison ignores case: "uno" clashes with the existing "Uno".
    adv.Name->setText(QStringLiteral("uno"));
    EXPECT_FALSE(adv.btnOK->isEnabled());
    // A slash does not block OK. It is dropped when the parameters are read, so "Tre/4" comes out
    // as "Tre4".
    adv.Name->setText(QStringLiteral("Tre/4"));
    EXPECT_TRUE(adv.btnOK->isEnabled());
    const sMergeTrgParams p = adv.GetParams();
    EXPECT_TRUE(p.newModel);
    EXPECT_EQ(p.name, QByteArray("Tre4"));
    // Mode and pen thickness were not touched in this test, so these are the values the dialog
    // hands over by default.
    EXPECT_EQ(p.mode, 31);
    EXPECT_DOUBLE_EQ(p.penThick, 0.0004);
}

TEST_F(ModelDialogsTest, ThePerimeterIsAPickedClosedPolyline)
{
    Tin(QStringLiteral("Uno"));
    // Two vertices and no SetClosed: the polyline the dialog has to turn down.
    auto* open = new CEntityPLine(Mgr());
    open->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    open->AddVertex(gcVERTEXPOS_LAST, 1, 0, 0);
    open->AutoCreateEUID();
    auto* closed = new CEntityPLine(Mgr());
    for (auto [x, y] : {std::pair{0.0, 0.0}, {5.0, 0.0}, {5.0, 5.0}})
        closed->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
    // Closed by its flag; the first vertex is not repeated at the end.
    closed->SetClosed(true);
    closed->SetCode(QStringLiteral("P7"));
    closed->SetName(QStringLiteral("Recinto"));
    closed->AutoCreateEUID();
    TScriptedInOut io;
    // The open polyline is picked on the first click and the closed one on the second. Both need
    // their EUID before this line, since the script holds ids and not pointers.
    io.Polylines = {open->GetEUID(), closed->GetEUID()};
    TFormMergeModelli dlg(nullptr);
    dlg.SetInOutObject(&io);
    dlg.SetCadManager(Mgr());
    dlg.show();
    EXPECT_EQ(dlg.PTEXT->text(), LoadLangString(21201));
    // The open polyline is refused: no perimeter is kept, the starting text 21201 is emptied and
    // message 21200 goes to the in/out object, not to a message box.
    dlg.sbPerimeterClick();
    EXPECT_EQ(dlg.GetPerimeter(), nullptr);
    EXPECT_TRUE(dlg.PTEXT->text().isEmpty());
    EXPECT_EQ(io.Messages.value(0), LoadLangString(21200));
    dlg.sbPerimeterClick();
    EXPECT_EQ(dlg.GetPerimeter(), closed);
    // The label is built from the polyline's code and name, joined by " - ".
    EXPECT_EQ(dlg.PTEXT->text(), QStringLiteral("P7 - Recinto"));
}

// ---- the models manager ----
class ManagerTest : public ModelDialogsTest {
protected:
    CEntityPointCloud* Cloud(const QString& name)
    {
        auto* c = new CEntityPointCloud(Mgr());
        c->AutoCreateEUID();
        c->SetName(name);
        return c;
    }
    std::unique_ptr<TDlgTINsMgr> Open()
    {
        // The manager edits records, reached through Tins() and Clouds(), and writes them to the
        // drawing in ApplyChanges(false). The tests therefore create their entities before calling
        // Open.
        auto d = std::make_unique<TDlgTINsMgr>(nullptr, Mgr(), m_doc.get(), nullptr);
        // Stands in for the program's command runner: the id is noted and nothing is executed.
        d->RunCommand = [this](int32_t id) {
            m_commands << id;
            return m_commandWorks;
        };
        return d;
    }
    void Select(TDlgTINsMgr& d, std::initializer_list<int> rows)
    {
        // Sets the selection on the TIN records directly, without going through the grid, and then
        // has the dialog refresh itself from them. Rows are indexes into Tins() from 0 and must
        // exist; cloud records are left alone.
        for (auto& r : d.Tins())
            r->flags &= ~TDlgTINsMgrRec::flgSelected;
        for (int i : rows)
            d.Tins()[size_t(i)]->flags |= TDlgTINsMgrRec::flgSelected;
        d.RefreshAll();
    }
    QList<int> m_commands;
    bool m_commandWorks = true;
};

TEST_F(ManagerTest, ADocumentWithOnlyCloudsOpensOnTheCloudPage)
{
    Cloud(QStringLiteral("N1"));
    auto d = Open();
    EXPECT_EQ(d->pcModels->currentWidget(), d->tsClouds);
    EXPECT_FALSE(d->dgTINs->isEnabled());
}

TEST_F(ManagerTest, RenamingThreeTinsToOneNameGivesDistinctFreeNames)
{
    Tin(QStringLiteral("A"));
    Tin(QStringLiteral("B"));
    Tin(QStringLiteral("C"));
    // This name and the cloud's take numbers 2 and 3. TINs and clouds share one set of names and
    // case is ignored, so the three renamed records get 4, 5 and 6. The blanks around the typed
    // name are trimmed.
    Tin(QStringLiteral("Rilievo(2)"));
    Cloud(QStringLiteral("rilievo(3)"));
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    Select(*d, {0, 1, 2});
    d->edTINName->setText(QStringLiteral(" Rilievo "));
    d->edTINNameChange();
    QStringList names;
    for (auto& r : d->Tins())
        names << r->name.toLower();
    EXPECT_EQ(names, (QStringList{"rilievo(4)", "rilievo(5)", "rilievo(6)", "rilievo(2)"}));
    // Only the case differs from the record's own name: nothing changes.
    Select(*d, {3});
    d->edTINName->setText(QStringLiteral("RILIEVO(2)"));
    d->edTINNameChange();
    EXPECT_EQ(d->Tins()[3]->name, QStringLiteral("Rilievo(2)"));
    EXPECT_FALSE(d->Tins()[3]->Has(TDlgTINsMgrRec::flgNameChanged));
}

TEST_F(ManagerTest, ThicknessAndCloudValuesAreCheckedAsTyped)
{
    Tin(QStringLiteral("A"));
    Cloud(QStringLiteral("N"));
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    // The record holds thousandths of a millimetre: "0.5mm" below gives 500. Texts that are
    // refused, such as 10 metres or a negative value, leave the 250 set here.
    d->Tins()[0]->penThick = 250;
    // Thickness is typed in the unit of line thicknesses (millimetres) unless the text names one.
    d->cbTINLineThick->setEditText(QStringLiteral("10m"));
    EXPECT_EQ(d->Tins()[0]->penThick, 250.0f);
    d->cbTINLineThick->setEditText(QStringLiteral("-1"));
    EXPECT_EQ(d->Tins()[0]->penThick, 250.0f);
    d->cbTINLineThick->setEditText(QStringLiteral("0.5mm"));
    EXPECT_EQ(d->Tins()[0]->penThick, 500.0f);
    // The first entry takes the thickness from the layer and is stored as 0. It still counts as a
    // change.
    d->cbTINLineThick->setCurrentIndex(0); // "Da Layer"
    EXPECT_EQ(d->Tins()[0]->penThick, 0.0f);
    EXPECT_TRUE(d->Tins()[0]->Has(TDlgTINsMgrRec::flgThickChanged));

    d->pcModels->setCurrentWidget(d->tsClouds);
    TDlgCloudsMgrRec& c = *d->Clouds()[0];
    // Small spacings are raised to 0.02, as with 0.01, but a tiny one such as 0.00005 becomes 0.
    // Text that is not a number keeps the last value, so the "abc" row expects the 5 left by the
    // row before it and the order of rows matters.
    struct {
        const char* text;
        float spacing;
    } const spacings[] = {{"0.01", 0.02f}, {"0.00005", 0.0f}, {"5", 5.0f}, {"abc", 5.0f}};
    for (const auto& s : spacings) {
        d->edPTCDEMSpacing->setText(QString::fromLatin1(s.text));
        d->edPTCDEMSpacingChange();
        EXPECT_FLOAT_EQ(c.drawOptions.demSpacing, s.spacing) << s.text;
    }
    // The stored size is one more than the number typed, 4 giving 5, and stops at 17 for 40. The
    // automatic entry is stored as 0. Unlike the spacing, unreadable text does not keep the
    // previous value: after the 0, "x" gives 1.
    const std::pair<const char*, uint32_t> dots[] = {{"4", 5}, {"40", 17}, {"0 (auto)", 0}, {"x", 1}};
    for (const auto& [text, size] : dots) {
        d->cbDotSizeInPixels->setEditText(QString::fromLatin1(text));
        EXPECT_EQ(c.dotSizeInPixels, size) << text;
    }
}

TEST_F(ManagerTest, NoChangeAndNoNewCurrentModelClosesWithoutAQuestion)
{
    Tin(QStringLiteral("A"));
    auto d = Open();
    // With true, ApplyChanges only tells whether there is something to write. The commit test
    // calls it this way first and still finds its changes waiting afterwards.
    EXPECT_FALSE(d->ApplyChanges(true));
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(ManagerTest, GeoreferencingWithUnappliedChangesOnlyAsksToApply)
{
    Cloud(QStringLiteral("N"));
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsClouds);
    // Marks the cloud as renamed by hand, which is enough to count as an unapplied change. The box
    // is answered with IDYES, and even so no command may be left pending in that call.
    d->Clouds()[0]->flags |= TDlgCloudsMgrRec::flgNameChanged;
    d->actGeoRefExecExecute();
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].startsWith(LoadLangString(102089)));
    EXPECT_TRUE(d->pendingCommand.isEmpty());
    d->Clouds()[0]->flags &= ~TDlgCloudsMgrRec::flgNameChanged;
    d->actGeoRefExecExecute();
    // The dialog does not run the command itself. It leaves the command and the cloud's id in its
    // pending fields and closes with mrRetry, for its opener to act on.
    EXPECT_EQ(d->pendingCommand, QStringLiteral("xmq.dem.georef.singleptc"));
    EXPECT_EQ(d->pendingEUID, d->Clouds()[0]->entity->GetEUID());
    EXPECT_EQ(d->result(), TDlgTINsMgr::mrRetry);
}

TEST_F(ManagerTest, CopyToClipboardPutsEverySwitchBackEvenWhenTheCopyFails)
{
    CEntityTriangles* a = Tin(QStringLiteral("A"));
    CEntityTriangles* b = Tin(QStringLiteral("B"));
    // The switches start opposite to what the copy needs, with B selected: during the command A
    // must be off and B on, and afterwards both must be back.
    a->EnableCopyToCB(true);
    b->EnableCopyToCB(false);
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    Select(*d, {1});
    // Both start with the value the test does not want, so a command that is never called fails
    // the checks too.
    bool seenA = true, seenB = false;
    d->RunCommand = [&](int32_t id) {
        EXPECT_EQ(id, 2034);
        seenA = a->IsCopyToCBEnabled();
        seenB = b->IsCopyToCBEnabled();
        // The exception must not escape from the button's handler: it ends as message 206705,
        // after the switches are restored.
        throw std::runtime_error("copy failed");
        // Not reached, but it gives the lambda the bool result RunCommand needs.
        return false;
    };
    d->btnCopyToClipboardClick();
    EXPECT_FALSE(seenA);
    EXPECT_TRUE(seenB);
    EXPECT_TRUE(a->IsCopyToCBEnabled());
    EXPECT_FALSE(b->IsCopyToCBEnabled());
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0], LoadLangString(206705));
}

TEST_F(ManagerTest, CommitWritesClonesOrderDeletionsSettersAndTheCurrentModel)
{
    CEntityTriangles* a = Tin(QStringLiteral("A"));
    CEntityTriangles* b = Tin(QStringLiteral("B"), 50, 50);
    Tin(QStringLiteral("C"));
    auto* bare = new CEntityTriangles(Mgr(), 7); // no triangulation
    bare->AutoCreateEUID();
    bare->SetName(QStringLiteral("Vuoto"));
    a->SetListOfSourceEntityIDs({11, 12, 13});
    a->SetTrgMode(5);
    // The layer must have its name before Open, since the test later picks it by that name in the
    // dialog's combo.
    auto* layer = new CLayer(Mgr(), 5);
    layer->AutoCreateEUID();
    layer->SetName(QStringLiteral("Terreni"));
    Mgr()->SetActiveTriangles(a);
    // Fills the undo history, so that finding it empty after the commit shows that the commit
    // cleared it.
    m_doc->AddLineThroughPoints(false, T_POINT2D{0, 0}, T_POINT2D{1, 1});
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    // Clone A and the bare TIN, delete C, rename B, move B to the layer, B current.
    Select(*d, {0, 3});
    d->btnCloneClick();
    // Four records plus two clones. Clones go to the end in the order of their sources, and each
    // gets the first free number after the source's name.
    ASSERT_EQ(d->Tins().size(), 6u);
    EXPECT_EQ(d->Tins()[4]->name, QStringLiteral("A(2)"));
    EXPECT_EQ(d->Tins()[5]->name, QStringLiteral("Vuoto(2)"));
    // Deleting C moves the later records up by one: A, B, Vuoto, A(2), Vuoto(2). That is why A(2)
    // is looked for at index 3 next. C exists in the drawing, so it goes into DeletedTins.
    Select(*d, {2});
    d->btnDeleteClick();
    ASSERT_EQ(d->DeletedTins().size(), 1u);
    // A deleted clone leaves nothing behind.
    ASSERT_EQ(d->Tins()[3]->name, QStringLiteral("A(2)"));
    Select(*d, {3});
    d->btnDeleteClick();
    ASSERT_EQ(d->DeletedTins().size(), 1u);
    Select(*d, {1});
    d->edTINName->setText(QStringLiteral("Bosco"));
    d->edTINNameChange();
    d->cbTINLayer->setCurrentText(QStringLiteral("Terreni"));
    d->LayerChange(true);
    d->dgTINs->setCurrentCell(1, 0);
    d->btnCurrentClick();
    // Drawing order (the clone, not numbered yet, first): B before A.
    d->pcModels->setCurrentWidget(d->tsModelsOrdering);
    // The rows are Vuoto(2), A, Bosco, Vuoto, counted from 0. Moving row 2 up one place puts Bosco
    // before A.
    ASSERT_EQ(d->dgOrderingAllModels->item(2, 1)->text(), QStringLiteral("Bosco"));
    d->dgOrderingAllModels->setCurrentCell(2, 0);
    d->btnMoveModelUpClick();
    ASSERT_TRUE(d->ApplyChanges(true));
    // Drops whatever the earlier steps showed, so the commit's question is the one box left to
    // check.
    m_boxes.clear();
    m_answer = IDOK;
    ASSERT_TRUE(d->ApplyChanges(false));
    ASSERT_EQ(m_boxes.size(), 1);
    // One question sums up the commit: a heading, a line for each kind of change with its count, a
    // blank line and the closing question. The clone that was deleted again must not show up in
    // these counts.
    const QString expected = LoadLangString(102029) + "\r\n\r\n" + FormatLangString(102030, 1) + "\r\n" +
                             FormatLangString(102031, 1) + "\r\n" + FormatLangString(102032, 1) + "\r\n" +
                             FormatLangString(102033, 1) + "\r\n" + FormatLangString(102073, 2) + "\r\n" + "\r\n" +
                             LoadLangString(102038);
    EXPECT_EQ(m_boxes[0], expected);
    EXPECT_TRUE(m_doc->IsUndoEmpty());
    EXPECT_EQ(Mgr()->GetTrianglesByName(QStringLiteral("C")), nullptr);
    EXPECT_EQ(b->GetName(), QStringLiteral("Bosco"));
    EXPECT_EQ(b->GetLayer(), layer);
    EXPECT_EQ(Mgr()->GetActiveTriangles(), b);
    CEntityTriangles* vuoto2 = Mgr()->GetTrianglesByName(QStringLiteral("Vuoto(2)"));
    ASSERT_NE(vuoto2, nullptr);
    // The clone of a TIN without triangulation still gets a triangulation object, an empty one
    // with no vertices, rather than none.
    TSmartRef<ITrgManager> vm = TSmartRef<ITrgManager>::Adopt(vuoto2->GetTRGManagerObject());
    ASSERT_TRUE(vm);
    EXPECT_EQ(vm->GetVertexCount(), 0u);
    EXPECT_EQ(Mgr()->GetTrianglesByName(QStringLiteral("A(2)")), nullptr);
    // The order: B before A.
    std::vector<QString> order;
    // Walking the entities by type gives the order they have in the drawing, which is what the
    // ordering page changes.
    for (CCadEntity* e = Mgr()->FirstEntityObjByType(EWalkClass::Triangles); e;
         e = Mgr()->NextEntityObjByType(e, EWalkClass::Triangles))
        order.push_back(e->GetName());
    ASSERT_GE(order.size(), 2u);
    EXPECT_LT(std::find(order.begin(), order.end(), QStringLiteral("Bosco")) - order.begin(),
              std::find(order.begin(), order.end(), QStringLiteral("A")) - order.begin());
}

TEST_F(ManagerTest, ACloneGetsTheSourceTriangulationModeAndSources)
{
    CEntityTriangles* a = Tin(QStringLiteral("A"));
    a->SetListOfSourceEntityIDs({11, 12});
    a->SetTrgMode(5);
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    Select(*d, {0});
    d->btnCloneClick();
    // Declined: nothing written.
    m_answer = IDCANCEL;
    // Declining returns false and adds nothing to the drawing, but the clone stays among the
    // records, so the same call with IDOK can still write it.
    EXPECT_FALSE(d->ApplyChanges(false));
    EXPECT_EQ(Mgr()->GetTrianglesCount(), 1);
    m_answer = IDOK;
    ASSERT_TRUE(d->ApplyChanges(false));
    CEntityTriangles* clone = Mgr()->GetTrianglesByName(QStringLiteral("A(2)"));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTrgMode(), 5u);
    // The list can be absent, so it is checked before the comparison dereferences it.
    ASSERT_NE(clone->GetListOfSourceEntityIDs(false), nullptr);
    EXPECT_EQ(*clone->GetListOfSourceEntityIDs(false), (std::vector<gcUNIQUEID>{11, 12}));
    std::vector<uint8_t> x, y;
    TSmartRef<ITrgManager>::Adopt(a->GetTRGManagerObject())->Save(&x);
    TSmartRef<ITrgManager>::Adopt(clone->GetTRGManagerObject())->Save(&y);
    // Equal bytes mean the same content; the check after this one wants two different objects. A
    // clone sharing its source's triangulation would pass here, yet an edit to one would then
    // alter both.
    EXPECT_EQ(x, y);
    EXPECT_NE(TSmartRef<ITrgManager>::Adopt(a->GetTRGManagerObject()).Get(),
              TSmartRef<ITrgManager>::Adopt(clone->GetTRGManagerObject()).Get());
}

TEST_F(ManagerTest, TheDisplayColumnShowsOneIconASwitch)
{
    // ViewImages needs just a record, so no dialog is opened. The icons come in the order fast
    // draw, shading, edges, constraints, copy, and each number is the picture for that switch's
    // state.
    TDlgTINsMgrRec r;
    r.viewShade = true;
    r.allowCopy = true;
    EXPECT_EQ(TDlgTINsMgr::ViewImages(r), (std::vector<int>{2, 9, 3, 7, 12}));
    r.viewShade = false;
    r.viewHideEdges = true;
    r.viewHiliteConstr = true;
    r.allowCopy = false;
    EXPECT_EQ(TDlgTINsMgr::ViewImages(r), (std::vector<int>{2, 10, 4, 6, 13}));
    // Fast draw puts the three switches it overrides out of use.
    r.viewFastDraw = true;
    EXPECT_EQ(TDlgTINsMgr::ViewImages(r), (std::vector<int>{1, 11, 5, 8, 13}));
    // Icons of 16 pixels, 4 apart from the cell's left edge.
    const std::pair<int, int> at[] = {{0, -1}, {3, -1}, {4, 0}, {23, 0}, {24, 1}, {84, 4}, {103, 4}, {104, -1}};
    for (const auto& [x, icon] : at)
        EXPECT_EQ(TDlgTINsMgr::ViewIconAt(x), icon) << x;
    std::vector<QImage> images;
    // Compares each picture with those before it, so two icons that look the same are caught. An
    // index just past either end must give a null pixmap.
    for (int i = 0; i < ImageListTIN::kCount; ++i) {
        const QPixmap& pm = ImageListTIN::Get(i);
        ASSERT_EQ(pm.size(), QSize(16, 16)) << i;
        for (const QImage& other : images)
            EXPECT_NE(pm.toImage(), other) << i;
        images.push_back(pm.toImage());
    }
    EXPECT_TRUE(ImageListTIN::Get(ImageListTIN::kCount).isNull());
    EXPECT_TRUE(ImageListTIN::Get(-1).isNull());
}

TEST_F(ManagerTest, ClickingAnIconTogglesItsSwitchWithoutMovingTheGrid)
{
    Tin(QStringLiteral("A"));
    // A model protected against deletion can still have its display switches changed; the first
    // click below is on this row.
    Tin(QStringLiteral("B"))->SetNoDelete(true);
    Tin(QStringLiteral("C"));
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    d->show();
    // The click position comes from visualRect, so the grid has to be shown and laid out first.
    QCoreApplication::processEvents();
    d->dgTINs->setCurrentCell(0, 1);
    QCoreApplication::processEvents();
    Select(*d, {0});
    // Aims at the middle of an icon: 4 for the margin, 20 for each icon before it and 8 for half a
    // picture. Icon 1 is hit at x = 32, inside its range of 24 to 43.
    auto click = [&](int row, int icon) {
        const QRect cell = d->dgTINs->visualRect(d->dgTINs->model()->index(row, TDlgTINsMgr::kViewColumn));
        QTest::mouseClick(d->dgTINs->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 4 + icon * 20 + 8, cell.center().y()));
        QCoreApplication::processEvents();
    };
    auto& tins = d->Tins();
    // A row outside the selection becomes the selection, then its switch toggles.
    click(1, TDlgTINsMgr::viShading);
    EXPECT_TRUE(tins[1]->viewShade);
    EXPECT_TRUE(tins[1]->Has(TDlgTINsMgrRec::flgViewChanged));
    EXPECT_FALSE(tins[0]->Has(TDlgTINsMgrRec::flgSelected));
    EXPECT_TRUE(tins[1]->Has(TDlgTINsMgrRec::flgSelected));
    EXPECT_FALSE(tins[0]->Has(TDlgTINsMgrRec::flgViewChanged));
    EXPECT_EQ(d->dgTINs->currentRow(), 0);
    EXPECT_EQ(d->ckTINShading->checkState(), Qt::Checked);
    // Within a selection every selected record takes the first one's inverse, as the box does.
    Select(*d, {0, 2});
    // Makes the two selected records differ. Row 2 is clicked, but the first selected record
    // decides: row 0 is off, so both become on. Going by the clicked record would turn both off.
    tins[2]->allowCopy = true;
    click(2, TDlgTINsMgr::viCopy);
    EXPECT_TRUE(tins[0]->allowCopy);
    EXPECT_TRUE(tins[2]->allowCopy);
    EXPECT_TRUE(tins[0]->Has(TDlgTINsMgrRec::flgCopyChanged));
    click(0, TDlgTINsMgr::viEdges);
    EXPECT_TRUE(tins[0]->viewHideEdges);
    EXPECT_TRUE(tins[2]->viewHideEdges);
    click(0, TDlgTINsMgr::viFastDraw);
    EXPECT_TRUE(tins[0]->viewFastDraw);
    // Fast draw is on now, so the constraints icon looks the same whatever the switch says. The
    // click must change the stored value all the same, which is why it is compared with the value
    // noted here.
    const bool constraints = tins[0]->viewHiliteConstr;
    click(0, TDlgTINsMgr::viConstraints);
    EXPECT_NE(tins[0]->viewHiliteConstr, constraints);
    EXPECT_NE(tins[2]->viewHiliteConstr, constraints);
    EXPECT_EQ(TDlgTINsMgr::ViewImages(*tins[2]), (std::vector<int>{1, 11, 5, 8, 12}));
    EXPECT_FALSE(tins[1]->viewFastDraw);
    // Beyond the icons nothing happens.
    const std::vector<int> before = TDlgTINsMgr::ViewImages(*tins[0]);
    // There are icons 0 to 4; this lands at x = 132, past the last one's end at 103.
    click(0, 6);
    EXPECT_EQ(TDlgTINsMgr::ViewImages(*tins[0]), before);
}

TEST_F(ManagerTest, ARowSelectedInTheGridIsTakenThroughTheRowMessage)
{
    Tin(QStringLiteral("A"));
    Tin(QStringLiteral("B"));
    Tin(QStringLiteral("C"));
    Cloud(QStringLiteral("N1"));
    Cloud(QStringLiteral("N2"));
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    d->show();
    QCoreApplication::processEvents();
    // Reads the selection from the records and not from the grid, since the records are what the
    // edits work on.
    auto selected = [&] {
        std::vector<int> rows;
        for (size_t i = 0; i < d->Tins().size(); ++i)
            if (d->Tins()[i]->Has(TDlgTINsMgrRec::flgSelected))
                rows.push_back(int(i));
        return rows;
    };
    auto click = [&](int row, Qt::KeyboardModifiers keys) {
        const QRect cell = d->dgTINs->visualRect(d->dgTINs->model()->index(row, 1));
        QTest::mouseClick(d->dgTINs->viewport(), Qt::LeftButton, keys, cell.center());
        // Lets any message the click posted be handled before the flags are read.
        QCoreApplication::processEvents();
    };
    click(2, {});
    EXPECT_EQ(selected(), std::vector<int>{2});
    EXPECT_EQ(d->edTINName->text(), QStringLiteral("C"));
    click(0, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    EXPECT_TRUE(d->edTINName->text().isEmpty()); // two records: the panel shows no values
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selected(), std::vector<int>{0});
    // The message itself: row 1 is the first record; rows outside the page's records do nothing.
    SendMessage(d.get(), TDlgTINsMgr::WM_SELECTROW, 0, 2);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    // With three TINs the valid rows are 1 to 3. Zero, a negative row, the one just past the end
    // and a far one must all leave the selection as it is.
    for (LPARAM row : {LPARAM(0), LPARAM(-5), LPARAM(4), LPARAM(1000)})
        SendMessage(d.get(), TDlgTINsMgr::WM_SELECTROW, 0, row);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    d->pcModels->setCurrentWidget(d->tsClouds);
    // The same message acts on the page in front: here it selects the second cloud and leaves the
    // TIN selection alone.
    SendMessage(d.get(), TDlgTINsMgr::WM_SELECTROW, 0, 2);
    EXPECT_TRUE(d->Clouds()[1]->Has(TDlgCloudsMgrRec::flgSelected));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
}

TEST_F(ManagerTest, TheDotButtonsChooseALayerOrAPaletteColour)
{
    Tin(QStringLiteral("A"));
    Tin(QStringLiteral("B"));
    Cloud(QStringLiteral("N"));
    auto d = Open();
    d->pcModels->setCurrentWidget(d->tsTINs);
    d->show();
    Select(*d, {0, 1});
    // The layers dialog makes a layer and leaves it chosen in the combo it was opened on.
    auto oldLayers = DocumentHooks().ShowLayersDialog;
    QObject* openedOn = nullptr;
    DocumentHooks().ShowLayersDialog = [&](TFormLayersParams& p) {
        openedOn = p.Combo;
        auto* layer = new CLayer(p.CadManager, 5);
        layer->AutoCreateEUID();
        layer->SetName(QStringLiteral("Scarpate"));
        auto* combo = qobject_cast<QComboBox*>(p.Combo);
        combo->addItem(layer->GetName());
        combo->setCurrentText(layer->GetName());
    };
    QTest::mouseClick(d->btnTINLayers, Qt::LeftButton);
    DocumentHooks().ShowLayersDialog = oldLayers;
    EXPECT_EQ(openedOn, d->cbTINLayer);
    for (const auto& r : d->Tins()) {
        EXPECT_EQ(r->layerName, QStringLiteral("Scarpate"));
        EXPECT_TRUE(r->Has(TDlgTINsMgrRec::flgLayerChanged));
    }
    // findText gives the first match. Finding it in the last place shows the layer was not added a
    // second time when the lists were refreshed.
    EXPECT_EQ(d->cbTINLayer->findText(QStringLiteral("Scarpate")), d->cbTINLayer->count() - 1);
    // The cloud page's combo learns of the new layer as well, but no cloud is moved to it.
    EXPECT_GE(d->cbCloudLayer->findText(QStringLiteral("Scarpate")), 0);
    EXPECT_FALSE(d->Clouds()[0]->Has(TDlgCloudsMgrRec::flgLayerChanged));

    // The palette picker: an index, by layer (0), or cancelled.
    TFrameSelColor::TPicker oldPicker = TFrameSelColor::Picker();
    int answer = 5;
    bool accept = true;
    TFrameSelColor::Picker() = [&](QWidget*, CGCadPalette* palette, int& index) {
        EXPECT_EQ(palette, &Mgr()->GetPalette());
        // The index is written even when the pick is cancelled, so the dialog has to go by the
        // returned bool. The last click checks this with index 7 and accept false.
        index = answer;
        return accept;
    };
    QTest::mouseClick(d->btnTINColors, Qt::LeftButton);
    for (const auto& r : d->Tins()) {
        EXPECT_EQ(r->color.kind, gcCOLOR_PALETTE);
        EXPECT_EQ(r->color.value[0], 5);
        EXPECT_TRUE(r->Has(TDlgTINsMgrRec::flgColorChanged));
    }
    EXPECT_TRUE(d->dgTINs->item(0, 3)->text().isEmpty()); // a swatch, not the by-layer text
    d->pcModels->setCurrentWidget(d->tsClouds);
    // Index 0 means by layer and must not be stored as palette colour 0.
    answer = 0;
    QTest::mouseClick(d->btnCloudColors, Qt::LeftButton);
    EXPECT_EQ(d->Clouds()[0]->color.kind, gcCOLOR_BYLAYER);
    EXPECT_TRUE(d->Clouds()[0]->Has(TDlgCloudsMgrRec::flgColorChanged));
    // Clears the mark of the accepted pick, so if it is set at the end the cancelled one did it.
    d->Clouds()[0]->flags &= ~TDlgCloudsMgrRec::flgColorChanged;
    accept = false;
    answer = 7;
    QTest::mouseClick(d->btnCloudColors, Qt::LeftButton);
    EXPECT_EQ(d->Clouds()[0]->color.kind, gcCOLOR_BYLAYER);
    EXPECT_FALSE(d->Clouds()[0]->Has(TDlgCloudsMgrRec::flgColorChanged));
    // The replacement refers to local variables, so it must not outlive the test.
    TFrameSelColor::Picker() = oldPicker;
}

// Under a display (xvfb-run) with GEMRA_TINSMGR_SHOT set to a file name: shows the manager on a
// small drawing, saves its picture there and stays open GEMRA_TINSMGR_HOLD milliseconds.
TEST_F(ManagerTest, ShowsTheManagerForALook)
{
    const QString shot = qEnvironmentVariable("GEMRA_TINSMGR_SHOT");
    if (shot.isEmpty())
        GTEST_SKIP() << "GEMRA_TINSMGR_SHOT not set";
    // The three TINs differ in their switches, colour and protection, so the grid has varied rows
    // to look at. Nothing is checked here; the picture is for the eye.
    CEntityTriangles* a = Tin(QStringLiteral("Terreno"));
    a->SetShade(true);
    a->EnableCopyToCB(true);
    CEntityTriangles* p = Tin(QStringLiteral("Progetto"), 40, 40);
    p->SetColor(tagCOLORSTRUCT::Palette(1));
    p->SetFastDraw(true);
    CEntityTriangles* s = Tin(QStringLiteral("Scavo"), 80, 0);
    s->SetNoDelete(true);
    s->SetHiliteConstraints(true);
    s->SetHideEdges(true);
    Cloud(QStringLiteral("Nuvola"));
    Mgr()->SetActiveTriangles(a);
    auto d = Open();
    d->show();
    // qWait keeps the event loop running, so the window can be painted before it is grabbed.
    QTest::qWait(2500);
    d->grab().save(shot);
    // Time to use it by hand (or with xdotool) before it closes.
    QTest::qWait(qEnvironmentVariableIntValue("GEMRA_TINSMGR_HOLD") > 0
                     ? qEnvironmentVariableIntValue("GEMRA_TINSMGR_HOLD")
                     : 2500);
}

} // namespace
