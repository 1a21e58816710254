// The document's layer and font operations and its two dialog launchers (with dialog doubles).
#include "app/core/LangSupport.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/FontDlgItem.h"
#include "document/FormLayersParams.h"
#include "document/GemraCadManager.h"
#include "document/LayerState.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/ui/WindowMessages.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// Counts the change notices a document posts to it.
class TNoticeCounter : public QObject {
public:
    // Picks out the document's notices by their event type and keeps the LParam of
    // WM_DOCUMENT_CHANGED. Any other window message is consumed without being recorded, and
    // ordinary Qt events still reach QObject::event.
    bool event(QEvent* e) override
    {
        if (e->type() == TWindowMessageEvent::EventType()) {
            auto* m = static_cast<TWindowMessageEvent*>(e);
            if (m->Message.Msg == WM_DOCUMENT_CHANGED)
                Bits << int(m->Message.LParam);
            return true;
        }
        return QObject::event(e);
    }
    // Change bits in order of arrival, so a test can check both the number of notices and their
    // sequence.
    QList<int> Bits;
};

struct LayersFixture : ::testing::Test {
    static void SetUpTestSuite() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
    CDocument doc{nullptr, nullptr, nullptr, 1};
    // Copied before a test installs its own hooks and put back in TearDown. The test lambdas
    // capture locals by reference, so a hook left installed would point into a finished test.
    TDocumentHooks saved = DocumentHooks();
    void SetUp() override { doc.CreateCadManager(nullptr); }
    void TearDown() override { DocumentHooks() = saved; }
    CCadManager* M() { return doc.GetCadManager(); }
    // Makes the layer directly in the manager, not through a command, so the undo count stays at
    // 0.
    CLayer* AddLayer(const QString& name)
    {
        auto* l = new CLayer(M());
        l->SetName(name);
        l->AutoCreateEUID();
        return l;
    }
    // Goes through the document, which records an undo step. Tests using it must therefore count
    // steps from a baseline. PointOn(a, 2) gives a point at (2, 0, 0) with code "2".
    CEntityPoint* PointOn(CLayer* l, double x)
    {
        CEntityPoint* p = doc.CreatePointWithCode(x, 0, 0, QString::number(x));
        p->SetLayer(l);
        return p;
    }
    // Snapshot of the layer as it is now. Changing one field afterwards gives a request that
    // differs from the layer in that field alone.
    static SLayerState StateOf(CLayer* l)
    {
        SLayerState s;
        s.Name = l->GetName();
        s.Color = l->GetColor();
        s.PenThick = l->GetPenThick();
        s.Visible = l->IsVisible();
        s.Frozen = l->IsFrozen();
        s.Printable = l->IsPrintable();
        return s;
    }
};
} // namespace

TEST_F(LayersFixture, SetLayerCommandOnlyWhenSomethingChanges)
{
    CLayer* l = AddLayer(QStringLiteral("Muri"));
    // The requested state equals the current one, so no command may be recorded.
    doc.AddSetLayerCommand(nullptr, l, StateOf(l));
    EXPECT_EQ(doc.GetUndoCount(), 0);
    SLayerState s = StateOf(l);
    s.Color = tagCOLORSTRUCT::Palette(4);
    doc.AddSetLayerCommand(nullptr, l, s);
    ASSERT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(doc.GetUndoCaption(), LoadLangString(3002));
    EXPECT_EQ(l->GetColor().value[0], 4);
    EXPECT_EQ(l->GetName(), QStringLiteral("Muri"));
    doc.Undo();
    // Back to 7, the colour the layer had before the command.
    EXPECT_EQ(l->GetColor().value[0], 7);
    // Into a group: appended, nothing runs until the group is committed.
    TCommandPerformerGroup group(0x33, QString());
    // s still carries colour 4 while the undo returned the layer to 7, so this request differs in
    // both colour and visibility.
    s.Visible = false;
    doc.AddSetLayerCommand(&group, l, s);
    EXPECT_EQ(group.GetCount(), 1);
    EXPECT_TRUE(l->IsVisible());
    // A null layer is ignored, so the group still holds one command.
    doc.AddSetLayerCommand(&group, nullptr, s);
    EXPECT_EQ(group.GetCount(), 1);
}

TEST_F(LayersFixture, HidingTheLayersOfASelection)
{
    CLayer* a = AddLayer(QStringLiteral("A"));
    CLayer* b = AddLayer(QStringLiteral("B"));
    for (CEntityPoint* p : {PointOn(a, 1), PointOn(a, 2), PointOn(b, 3)})
        p->SetSelected(true);
    // The three points have already added steps of their own.
    const int steps = doc.GetUndoCount();
    EXPECT_TRUE(doc.HideLayersOfSelection(true));
    EXPECT_EQ(doc.GetUndoCount(), steps + 1);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    // All already off: no command, and the empty group leaves no step.
    EXPECT_TRUE(doc.HideLayersOfSelection(true));
    EXPECT_EQ(doc.GetUndoCount(), steps + 1);
    // Both layers come back with one undo because they were hidden by one grouped step.
    doc.Undo();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    M()->UnselectAllEntity();
    // False means there was no selection to work on; layers that are already hidden still give
    // true.
    EXPECT_FALSE(doc.HideLayersOfSelection(true));
}

TEST_F(LayersFixture, FontParamsCompareNamesIgnoringCase)
{
    CFont* f = M()->GetFontSelected();
    ASSERT_NE(f, nullptr);
    QString face;
    bool i, b, u;
    f->GetParams(face, i, b, u);
    // Name and face differ from the current ones by letter case alone, which does not count as a
    // change.
    doc.SetFontParams(f, f->GetName().toUpper(), f->GetScalaRef(), i, b, u, face.toLower());
    EXPECT_EQ(doc.GetUndoCount(), 0);
    doc.SetFontParams(f, f->GetName(), 0.5, i, true, u, face);
    EXPECT_EQ(doc.GetUndoCount(), 1);
    EXPECT_EQ(doc.GetUndoCaption(), LoadLangString(3003));
    EXPECT_DOUBLE_EQ(f->GetScalaRef(), 0.5);
}

TEST_F(LayersFixture, FontsDialogShowsReciprocalScalesAndAddsFontsOutsideUndo)
{
    CFont* f = M()->GetFontSelected();
    // The dialog works with 1 / ScalaRef: 0.5 is shown as 2, and the 4 entered below is stored as
    // 0.25.
    f->SetScalaRef(0.5);
    TNoticeCounter window;
    doc.AddWindow(&window);
    std::vector<double> shown;
    bool addOne = false;
    // Plays the user: it notes the scales offered, adds a row when asked, and returns true for OK.
    DocumentHooks().RunFontsDialog = [&](std::vector<std::pair<QString, SFontDlgItem*>>& rows, int& index) {
        for (const auto& [name, item] : rows)
            shown.push_back(item->Scale);
        if (addOne) {
            auto* added = new SFontDlgItem;
            added->Face = QStringLiteral("DejaVu Sans");
            added->Scale = 4;
            rows.emplace_back(QStringLiteral("Aggiunto"), added);
        }
        return true;
    };
    std::vector<QString> refilled;
    // Cleared on each call, so the final size describes the last refill.
    DocumentHooks().RefillCombo = [&](QObject*, const std::vector<std::pair<QString, void*>>& items, int) {
        refilled.clear();
        for (const auto& it : items)
            refilled.push_back(it.first);
    };
    DocumentHooks().ComboItemIndex = [](QObject*) { return 0; };
    QObject combo;
    doc.ShowFontsDialog(&combo);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(shown[0], 2.0);
    EXPECT_EQ(doc.GetUndoCount(), 0) << "OK without a change makes no font command";
    // Clears the flag so that a modified document below can be due to the added font alone.
    doc.ClearModified();
    addOne = true;
    doc.ShowFontsDialog(&combo);
    EXPECT_EQ(M()->GetObjectCount(EObjectList::Fonts), 2);
    EXPECT_EQ(doc.GetUndoCount(), 0);
    EXPECT_TRUE(doc.IsModified()) << "closing must ask to save the added font";
    auto* added = static_cast<CFont*>(M()->GetObjectByName(QStringLiteral("Aggiunto"), EObjectList::Fonts));
    ASSERT_NE(added, nullptr);
    EXPECT_DOUBLE_EQ(added->GetScalaRef(), 0.25);
    EXPECT_EQ(refilled.size(), 2u);
    // Notices are posted, so they reach the window once events are processed.
    QCoreApplication::processEvents();
    // One notice for each time the dialog was accepted, including the first time, when nothing had
    // changed.
    EXPECT_EQ(window.Bits, (QList<int>{DOCCHANGED_FONTS, DOCCHANGED_FONTS}));
    doc.RemoveWindow(&window);
}

TEST_F(LayersFixture, LayersDialogThroughItsHook)
{
    TFormLayersParams seen;
    DocumentHooks().ShowLayersDialog = [&](TFormLayersParams& p) {
        // Copied before Result is set, so seen holds what the document itself filled in.
        seen = p;
        p.Result = 5;
    };
    QObject combo;
    EXPECT_EQ(doc.ShowLayersDialog(&combo, true), 5);
    EXPECT_EQ(seen.Document, &doc);
    EXPECT_EQ(seen.CadManager, M());
    EXPECT_EQ(seen.Combo, &combo);
    EXPECT_TRUE(seen.Flag);
    // Without a CAD manager the result is 0, although the hook is still installed and would answer
    // 5.
    CDocument bare(nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(bare.ShowLayersDialog(nullptr, false), 0);
    bare.ShowFontsDialog(nullptr);
}
