// The layers dialog on a real document: names made and refused, flags of several rows, and
// "Conferma" as one undo step (a removal through the layer-delete command, so one undo brings
// the layer and its entities back).
#include "app/core/IniManager.h"
#include "dialogs/FormLayers.h"
#include "document/CommandList.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/Layer.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/DocTestFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Fixture for the layers dialog. SetUp leaves five layers in the manager: the two it already has,
// then "Strade", "Edifici" and "Confini", which the dialog lists as rows 2, 3 and 4. Tests drive
// TFormLayers through its public methods and controls, then compare its Rows(), which are working
// copies, with the real CLayer objects, which change at Apply().
class LayersDialogTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Message boxes are recorded and answered with IDOK, so a refusal cannot block the run
        // waiting for a click. The lambda holds this, so the hook has to be taken out again before
        // the fixture is destroyed.
        m_Prev = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
        for (const char* name : {"Strade", "Edifici", "Confini"})
            m_Layers.push_back(AddLayer(QString::fromLatin1(name)));
    }
    void TearDown() override { SetMsgBoxHook(m_Prev); }
    CLayer* AddLayer(const QString& name)
    {
        // Being built on the manager is enough for the layer to appear among the dialog's rows; no
        // separate list call is made. It is made directly, not through a command, so it adds no
        // undo step.
        auto* l = new CLayer(Mgr());
        l->AutoCreateEUID();
        l->SetName(name);
        return l;
    }
    // Tests keep the returned value in a local that lives as long as the dialog, because Apply()
    // reports through it: p.Result is read afterwards. The flag decides which layer the caller's
    // combo shows at the end.
    TFormLayersParams Params(QObject* combo = nullptr, bool flag = true)
    {
        TFormLayersParams p;
        p.Document = m_Doc.get();
        p.CadManager = Mgr();
        p.SelFilter = m_Doc->SelFilter();
        p.Combo = combo;
        p.Flag = flag;
        return p;
    }
    // The comparison is exact, case included. An absent name gives -1, which callers do not check
    // before using it as an index, so ask only for names known to be listed. Ask again after
    // adding or deleting rows, since the index may have moved.
    int RowOf(const TFormLayers& d, const QString& name) const
    {
        for (int i = 0; i < int(d.Rows().size()); ++i)
            if (d.Rows()[size_t(i)].Name == name)
                return i;
        return -1;
    }
    QStringList m_Boxes;
    TMsgBoxHook m_Prev;
    // In SetUp order: 0 "Strade", 1 "Edifici", 2 "Confini". After a layer has been removed, look
    // it up by name again instead of using the pointer kept here.
    std::vector<CLayer*> m_Layers;
};
} // namespace

TEST_F(LayersDialogTest, NewLayersCountOnFromTheRowsSkippingNamesInUse)
{
    // With five rows the first name tried is Layer5, as the other tests show. Here LAYER5 blocks
    // it, so the first new row becomes Layer6; with six rows Layer6 is then taken, and the second
    // becomes Layer7.
    m_Layers[0]->SetName(QStringLiteral("LAYER5")); // taken whatever the case
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    const int n = int(d.Rows().size());
    ASSERT_EQ(n, 5); // the engine's two and the three
    d.AddLayer();
    d.AddLayer();
    EXPECT_EQ(d.Rows()[5].Name, QStringLiteral("Layer6"));
    EXPECT_EQ(d.Rows()[6].Name, QStringLiteral("Layer7"));
    // Zero marks a row that has no layer in the document yet; the layer is made at Apply().
    EXPECT_EQ(d.Rows()[6].LayerEuid, 0u);
    // Adding a row moves the selection to it, which the removal test relies on when it calls
    // DeleteSelected() straight after AddLayer().
    EXPECT_TRUE(d.Rows()[6].Selected);
    EXPECT_FALSE(d.Rows()[5].Selected);
}

TEST_F(LayersDialogTest, RenamesAreCleanedAndDuplicatesOrEmptyNamesRefused)
{
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    const int row = RowOf(d, QStringLiteral("Strade"));
    // The cases run in order on one row, each starting from the name the previous one left. The
    // refused ones come first, so "Strade" is still there to be kept. "edifici" clashes with
    // "Edifici" because case is ignored, and a quote with a slash is refused because cleaning
    // leaves nothing. The last case renames a row then called 99 times "a" back to the name its
    // own layer still has, which must not count as a duplicate.
    const struct {
        QString typed;
        bool accepted;
        QString kept;
    } cases[] = {
        {QStringLiteral("edifici"), false, QStringLiteral("Strade")},
        {QStringLiteral(""), false, QStringLiteral("Strade")},
        {QStringLiteral("\"/"), false, QStringLiteral("Strade")},
        {QStringLiteral("Strade \"nuove\"/2"), true, QStringLiteral("Stradenuove2")},
        {QString(300, QLatin1Char('a')), true, QString(99, QLatin1Char('a'))},
        {QStringLiteral("Strade"), true, QStringLiteral("Strade")}, // its own name
    };
    for (const auto& c : cases) {
        // Cut to 20 characters so that the 300-letter case does not flood the failure message.
        SCOPED_TRACE(c.typed.left(20).toStdString());
        m_Boxes.clear();
        EXPECT_EQ(d.RenameRow(row, c.typed), c.accepted);
        EXPECT_EQ(d.Rows()[size_t(row)].Name, c.kept);
        // A name that is cleaned or shortened is accepted silently; only a refusal shows a box,
        // and just one.
        EXPECT_EQ(m_Boxes.size(), c.accepted ? 0 : 1);
    }
}

TEST_F(LayersDialogTest, ClearingVisibleFreezesEverySelectedRowButTheColumnChangesVisibilityOnly)
{
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    // Row 0 stays out of the selection as the control that must not change.
    d.SelectRows({1, 2, 3});
    // The rows start visible, so the box starts ticked and one click clears it for the whole
    // selection.
    d.ckVisible->click();
    for (int r : {1, 2, 3}) {
        EXPECT_FALSE(d.Rows()[size_t(r)].Visible);
        EXPECT_TRUE(d.Rows()[size_t(r)].Frozen);
    }
    EXPECT_TRUE(d.Rows()[0].Visible);
    // These rows are now hidden and frozen from the click above. Toggling the column makes them
    // visible again but leaves Frozen set, unlike the check box, which changed both flags.
    d.SelectRows({1, 2});
    d.ToggleColumn(1, 1);
    EXPECT_TRUE(d.Rows()[1].Visible);
    EXPECT_TRUE(d.Rows()[2].Visible);
    EXPECT_TRUE(d.Rows()[1].Frozen) << "the column sets the flag alone";
}

TEST_F(LayersDialogTest, ConfermaIsOneUndoStepAndNewLayersStay)
{
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    d.AddLayer();
    // RenameRow() works on the given index, not on the selection, which is still on the row just
    // added.
    d.RenameRow(RowOf(d, QStringLiteral("Strade")), QStringLiteral("Viabilita"));
    d.SelectRows({RowOf(d, QStringLiteral("Edifici"))});
    d.ckVisible->click();
    // Taken just before Apply(), so the difference measures that call alone: a rename and a
    // visibility change together have to add one step, not two.
    const int before = m_Doc->GetUndoCount();
    ASSERT_TRUE(d.Apply());
    EXPECT_EQ(m_Doc->GetUndoCount(), before + 1);
    EXPECT_EQ(m_Layers[0]->GetName(), QStringLiteral("Viabilita"));
    EXPECT_FALSE(m_Layers[1]->IsVisible());
    EXPECT_NE(Mgr()->GetLayerByName(QStringLiteral("Layer5")), nullptr);
    EXPECT_EQ(p.Result, int(m_Layers[1]->GetEUID())) << "the first selected row's layer";
    m_Doc->Undo();
    EXPECT_EQ(m_Layers[0]->GetName(), QStringLiteral("Strade"));
    EXPECT_TRUE(m_Layers[1]->IsVisible());
    EXPECT_NE(Mgr()->GetLayerByName(QStringLiteral("Layer5")), nullptr) << "made directly, outside undo";
}

TEST_F(LayersDialogTest, ConfermaWithoutChangesLeavesNoStep)
{
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    d.Apply();
    // The count is absolute, so this also relies on the fixture's own layers having left no undo
    // step.
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
}

TEST_F(LayersDialogTest, ARemovedLayerWithEntitiesComesBackWithThemOnOneUndo)
{
    CEntityPoint* a = NewPoint(1, 1, 0, QStringLiteral("1"));
    a->SetLayer(m_Layers[2]);
    // The entity is deleted with its layer and restored by the undo, so it is found again by this
    // number and not through the old pointer.
    const uint32_t euid = a->GetEUID();
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    // A layer added and removed before "Conferma" is simply dropped.
    d.AddLayer();
    d.DeleteSelected();
    d.SelectRows({RowOf(d, QStringLiteral("Confini"))});
    d.DeleteSelected();
    // Only the layer that exists in the document is listed for removal; the added row, which never
    // had one, leaves no trace here.
    ASSERT_EQ(d.Removed().size(), 1u);
    d.Apply();
    EXPECT_EQ(Mgr()->GetLayerByName(QStringLiteral("Confini")), nullptr);
    EXPECT_EQ(Mgr()->GetLayerByName(QStringLiteral("Layer5")), nullptr);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    m_Doc->Undo();
    CLayer* back = Mgr()->GetLayerByName(QStringLiteral("Confini"));
    ASSERT_NE(back, nullptr);
    auto* point = dynamic_cast<CCadEntity*>(Mgr()->FindEntityByEUID(euid));
    ASSERT_NE(point, nullptr);
    // The restored point must refer to the very layer object the manager now lists, not to a stale
    // or second copy.
    EXPECT_EQ(point->GetLayer(), back);
}

TEST_F(LayersDialogTest, ReferenceLayersStayAndAreCounted)
{
    m_Layers[2]->SetRef(true);
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    const size_t rows = d.Rows().size();
    d.SelectRows({RowOf(d, QStringLiteral("Confini"))});
    d.DeleteSelected();
    EXPECT_EQ(d.Rows().size(), rows);
    ASSERT_EQ(m_Boxes.size(), 1);
    // The message states how many reference layers were held back, here the one selected.
    EXPECT_TRUE(m_Boxes[0].contains(QLatin1Char('1')));
    m_Boxes.clear();
    d.SelectRows({1, 2});
    d.MakeCurrent();
    EXPECT_EQ(m_Boxes.size(), 1) << "current needs exactly one row";
}

TEST_F(LayersDialogTest, TheCallersComboIsRefilledAndChoosesTheResult)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("Edifici"));
    combo.setCurrentIndex(0);
    // The second pass reuses the combo that the first one refilled, so "Edifici" can be found in
    // it again although the list was rebuilt.
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        combo.setCurrentIndex(combo.findText(QStringLiteral("Edifici")));
        TFormLayersParams p = Params(&combo, flag);
        TFormLayers d(nullptr, p);
        EXPECT_TRUE(d.Rows()[size_t(RowOf(d, QStringLiteral("Edifici")))].Selected)
            << "the combo's layer starts chosen";
        d.SelectRows({RowOf(d, QStringLiteral("Confini"))});
        // Current layer and selection are made to differ on purpose: "Confini" is current and
        // "Strade" selected. With the flag true the combo ends on the selected layer, with false
        // on the current one, while the manager's current layer is "Confini" either way.
        d.MakeCurrent();
        d.SelectRows({RowOf(d, QStringLiteral("Strade"))});
        d.Apply();
        EXPECT_EQ(combo.count(), Mgr()->GetObjectCount(EObjectList::Layers));
        EXPECT_EQ(combo.currentText(), flag ? QStringLiteral("Strade") : QStringLiteral("Confini"));
        EXPECT_EQ(Mgr()->GetLayerSelected(), m_Layers[2]);
    }
}

TEST_F(LayersDialogTest, TheDocumentOpensTheDialogThroughItsHook)
{
    TDocumentHooks saved = DocumentHooks();
    // Emptied first, so that the dialog can open only through the hook installed on the next line.
    DocumentHooks().ShowLayersDialog = nullptr;
    InstallLayersDialogHook();
    // ShowLayersDialog() blocks in the dialog's own event loop, so the clicks are queued
    // beforehand and run once that loop starts.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TFormLayers*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->SelectRows({2}); // "Strade"
        d->btnOk->click();
    });
    EXPECT_EQ(m_Doc->ShowLayersDialog(nullptr, true), int(m_Layers[0]->GetEUID()));
    DocumentHooks() = saved;
}

TEST_F(LayersDialogTest, AButtonHeldOnANameEditsItInPlaceAndAShortPressDoesNot)
{
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d)); // an editor without focus closes at once
    // The waits below depend on this value: 120 ms of holding and 60 ms after release are both
    // longer than 30 ms. Raising it means raising them too.
    d.TimerEditMode->setInterval(30); // the hold, shortened for the test
    QAbstractItemView* grid = d.LayersDrawGrid;
    const int row = RowOf(d, QStringLiteral("Edifici"));
    struct {
        int column;
        int holdMs;
        bool edits;
    } cases[] = {{0, 0, false}, {0, 120, true}, {5, 120, true}, {4, 120, false}};
    for (const auto& c : cases) {
        const QRect cell = grid->visualRect(grid->model()->index(row, c.column));
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, cell.center());
        if (c.holdMs)
            QTest::qWait(c.holdMs);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::qWait(60); // a timer left running would fire now
        // Qt hides a closed editor and deletes it later, so one from an earlier case may still be
        // a child of the viewport; finding a line edit is not enough.
        bool editing = false; // an open editor: a line edit of the grid not hidden
        for (const QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
            editing = editing || !editor->isHidden();
        EXPECT_EQ(editing, c.edits) << c.column << " " << c.holdMs;
        // Escape closes an open editor without committing its text, so the next case starts with
        // none open.
        QTest::keyClick(grid->viewport()->focusWidget() ? grid->viewport()->focusWidget() : grid, Qt::Key_Escape);
        QApplication::processEvents();
    }
    EXPECT_EQ(m_Layers[1]->GetName(), QStringLiteral("Edifici")); // nothing typed, nothing renamed
}

TEST_F(LayersDialogTest, ColumnWidthsLeftAtConfermaComeBackAtTheNextOpening)
{
    QTemporaryDir dir;
    const QString saved = GetIniManager()->FileName();
    // Column widths are stored in the ini file, so a temporary one keeps the test away from the
    // user's settings. The manager is shared, so the old name is put back at the end.
    GetIniManager()->SetFileName(dir.filePath(QStringLiteral("BrevantSuite.ini")));
    int widths[6];
    {
        TFormLayersParams p = Params();
        TFormLayers d(nullptr, p);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // Widths run 41, 48, 55, 62, 69, 76. They all differ, so values restored to the wrong
        // column would show.
        for (int i = 0; i < 6; ++i)
            d.LayersDrawGrid->SetColWidth(i, widths[i] = 41 + 7 * i);
        ASSERT_TRUE(d.Apply());
    }
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // The last column stretches over what the others leave.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.LayersDrawGrid->ColWidth(i), widths[i]) << i;
    // Stretching may only widen the last column, so its stored 76 is a lower bound.
    EXPECT_GE(d.LayersDrawGrid->ColWidth(5), widths[5]);
    GetIniManager()->SetFileName(saved);
}

TEST_F(LayersDialogTest, AtItsDefaultSizeEveryHeaderFitsItsColumnAndTheLastStretches)
{
    QTemporaryDir dir;
    const QString saved = GetIniManager()->FileName();
    // The new folder holds no ini file, so no stored widths can replace the default ones measured
    // here.
    GetIniManager()->SetFileName(dir.filePath(QStringLiteral("BrevantSuite.ini")));
    TFormLayersParams p = Params();
    TFormLayers d(nullptr, p);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QHeaderView* header = d.LayersDrawGrid->horizontalHeader();
    // The style's header margin counts on both sides of the text, hence twice.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < 6; ++i) {
        const QString text = d.LayersDrawGrid->horizontalHeaderItem(i)->text();
        EXPECT_GE(d.LayersDrawGrid->ColWidth(i), header->fontMetrics().horizontalAdvance(text) + margins)
            << text.toStdString();
    }
    // No empty strip after the last column: it takes the rest of the grid.
    EXPECT_GE(header->length(), d.LayersDrawGrid->viewport()->width());
    d.resize(d.width() + 200, d.height());
    // Lets the layout and the stretched column follow the new size before they are measured.
    QApplication::processEvents();
    EXPECT_GE(header->length(), d.LayersDrawGrid->viewport()->width());
    GetIniManager()->SetFileName(saved);
}
