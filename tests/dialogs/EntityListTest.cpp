// The entity list window on a real document: its rows against a plain walk of the drawing after
// creates, deletes, undo and redo; the kinds chooser; the selection mirrored both ways; sorting,
// hiding columns and the layout kept in the main ini file.
#include "app/core/LangSupport.h"
#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "dialogs/FormEntityList.h"
#include "dialogs/FormModificaListaFigure.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/VirtualListEntity.h"
#include "mainwindow/ColumnManager.h"
#include "mainwindow/VirtualListModel.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"
#include "tests/support/PaintCounter.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <set>

namespace {
// Opens the list window on a real document and offers two views of each thing to compare: Rows
// against Walk for the content, GridSelection against DrawingSelection for the selection. Both
// selections are given as row numbers, so they can be compared directly.
class EntityListTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The folder table is built before the ini manager is asked for. Erasing LISTA_FIGURE then
        // drops any layout an earlier test left, so each test starts with the default columns and
        // kinds.
        TAppStartupRecord record;
        record.programFolder = TestBinDir();
        record.flags |= APPFOLDERS_SILENT;
        BuildFolderTable(record);
        if (TIniManager* ini = GetIniManager())
            ini->EraseSection(QStringLiteral("LISTA_FIGURE"));
        m_Prev = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The window goes while the message hook is still in place. Deleting null is harmless, so
        // a test need not have opened one.
        delete m_Form;
        SetMsgBoxHook(m_Prev);
    }
    TFormEntityList* Open()
    {
        m_Form = new TFormEntityList(nullptr, TFormEntityListParams{m_Doc.get(), 0, 0});
        // The fixture deletes the window itself; if closing also deleted it, m_Form would be left
        // dangling. A test that opens a second window has to delete the first one, because Open
        // overwrites the pointer.
        m_Form->setAttribute(Qt::WA_DeleteOnClose, false);
        m_Form->resize(1000, 400);
        m_Form->show();
        return m_Form;
    }
    // What the list must show: the drawing's visible entities of the listed kinds, outside
    // groups, in drawing order.
    std::vector<uint32_t> Walk(const std::set<ECadObjType>& kinds) const
    {
        std::vector<uint32_t> v;
        // Worked out from the drawing alone, without the window's model, so an error in the model
        // cannot hide in the expected value.
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (kinds.count(e->GetObjectID()) && !e->GetEntityGroup() && Mgr()->EntityIsVisible(e))
                v.push_back(e->GetEUID());
        return v;
    }
    std::vector<uint32_t> Rows() const
    {
        std::vector<uint32_t> v;
        for (int r = 0; r < m_Form->Model()->rowCount(); ++r)
            v.push_back(m_Form->Model()->EntityAt(r) ? m_Form->Model()->EntityAt(r)->GetEUID() : 0);
        return v;
    }
    QList<int> GridSelection() const { return m_Form->DGLista->SelectedRows(); }
    QList<int> DrawingSelection() const
    {
        QList<int> rows;
        for (int r = 0; r < m_Form->Model()->rowCount(); ++r)
            if (m_Form->Model()->EntityAt(r) && m_Form->Model()->EntityAt(r)->ISSelected())
                rows << r;
        return rows;
    }
    // The kinds the tests expect in the list before the chooser changes them.
    const std::set<ECadObjType> kAll = {ECadObjType::Point, ECadObjType::PLine, ECadObjType::Text, ECadObjType::Arc};
    TFormEntityList* m_Form = nullptr;
    QStringList m_Boxes;
    TMsgBoxHook m_Prev;
};
} // namespace

TEST_F(EntityListTest, AnEmptyDocumentShowsNoRows)
{
    Open();
    EXPECT_EQ(m_Form->Model()->rowCount(), 0);
    // Message 815 takes the number of rows and the number of selected ones, both 0 here.
    EXPECT_EQ(m_Form->StatusText(), LoadLangMessage(HInstance, 815, 0, 0));
    EXPECT_EQ(m_Form->windowTitle(), LoadLangString(47000));
}

TEST_F(EntityListTest, RowsFollowCreatesDeletesUndoAndRedo)
{
    NewPoint(1, 1, 0, QStringLiteral("10"));
    NewPLine({{0, 0}, {3, 4}}, false, QStringLiteral("20"));
    NewText(QStringLiteral("scritta"), 2, 2);
    Open();
    EXPECT_EQ(Rows(), Walk(kAll));
    // No events are processed between a change and the next check, so the rows have to be right as
    // soon as the document call returns.
    CEntityPoint* p = m_Doc->CreatePointWithCode(5, 5, 1, QStringLiteral("11"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Rows(), Walk(kAll));
    p->SetSelected(true);
    m_Doc->DeleteSelection(nullptr);
    EXPECT_EQ(Rows(), Walk(kAll));
    EXPECT_EQ(Rows().size(), 3u);
    m_Doc->Undo();
    EXPECT_EQ(Rows(), Walk(kAll));
    EXPECT_EQ(Rows().size(), 4u);
    m_Doc->Redo();
    EXPECT_EQ(Rows(), Walk(kAll));
    // The rows go from 3 to 4 with the new point, to 3 with the delete, to 4 with undo and to 3
    // with redo. The two undos here take back the delete and then the creation, which leaves the 3
    // entities drawn at the start.
    m_Doc->Undo();
    m_Doc->Undo();
    EXPECT_EQ(Rows(), Walk(kAll));
    EXPECT_EQ(Rows().size(), 3u);
}

TEST_F(EntityListTest, CellsShowTheEntity)
{
    auto* layer = new CLayer(Mgr());
    layer->AutoCreateEUID();
    layer->SetName(QStringLiteral("Rilievo"));
    CEntityPLine* pl = NewPLine({{0, 0}, {3, 0}, {3, 4}}, true, QStringLiteral("P1"));
    pl->SetLayer(layer);
    pl->SetName(QStringLiteral("recinto"));
    NewPLine({{0, 0}, {1, 0}}, false, QStringLiteral("P2"));
    Open();
    // Column 0 holds the row number counted from 1, while the rows passed to CellText count from
    // 0.
    EXPECT_EQ(m_Form->CellText(0, 0), QStringLiteral("1"));
    EXPECT_EQ(m_Form->CellText(0, 1), QStringLiteral("P1"));
    EXPECT_EQ(m_Form->CellText(0, 2), QStringLiteral("recinto"));
    EXPECT_EQ(m_Form->CellText(0, 3), LoadLangString(160));
    EXPECT_EQ(m_Form->CellText(0, 7), QStringLiteral("Rilievo"));
    // The triangle's number of vertices. Its area is 3 * 4 / 2 = 6, so the area cell is filled,
    // while the open polyline in row 1 leaves that cell empty.
    EXPECT_EQ(m_Form->CellText(0, 11), QStringLiteral("3"));
    EXPECT_FALSE(m_Form->CellText(0, 10).isEmpty()) << "area of a closed polyline";
    EXPECT_TRUE(m_Form->CellText(1, 10).isEmpty()) << "an open one has none";
    EXPECT_TRUE(m_Form->CellColour(0).isValid());
    EXPECT_TRUE(m_Form->CellText(5, 1).isEmpty()) << "a row beyond the list";
}

// The units dialog changes the decimals and tells the document's windows: the lengths on screen
// are painted again in them at once, not when the user next clicks the list.
TEST_F(EntityListTest, LengthsArePaintedAgainWhenTheDocumentsUnitsChange)
{
    NewPLine({{0, 0}, {3, 0}, {3, 4}}, false, QStringLiteral("P1"));
    CBrvNoManager numbers;
    // The number manager is global and the replacement lives on this test's stack, so the previous
    // one must be put back before the test ends.
    CBrvNoManager* const previous = GetBrvNoManager();
    SetBrvNoManager(&numbers);
    Open();
    TPaintCounter paints;
    m_Form->DGLista->viewport()->installEventFilter(&paints);
    // Lets the first painting of the window pass; the counter is then set to 0 so that only a
    // repaint caused by the change of units is counted.
    QApplication::processEvents();
    // The length is 3 + 4 = 7, as the polyline is open and has no closing side. It reads 7.000
    // before the change and 7.0 with one decimal.
    EXPECT_EQ(m_Form->CellText(0, 8), QStringLiteral("7.000"));
    paints.count = 0;
    numbers.SetRealDecimals(1);
    m_Doc->NotifyWindows(DOCCHANGED_ALL);
    QApplication::processEvents(); // the queued notice arrives
    QApplication::processEvents(); // and the repaint it asked for
    EXPECT_EQ(m_Form->CellText(0, 8), QStringLiteral("7.0"));
    EXPECT_GT(paints.count, 0) << "the lengths keep the old decimals on screen";
    SetBrvNoManager(previous);
}

TEST_F(EntityListTest, TheKindsChooserFiltersAtOnce)
{
    for (int i = 0; i < 5; ++i)
        NewPoint(i, 0, 0, QString::number(i));
    NewPLine({{0, 0}, {1, 1}});
    Open();
    // CustomizeGrid runs a modal dialog and does not return until it closes. The timer is
    // therefore queued first and fires inside the dialog's own event loop, where it makes the
    // choices and clicks OK.
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<TFormModificaListaFigure*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->ckPunto->setChecked(false);
        // The code column goes last and the comment column is hidden.
        d->ckLIST->setCurrentRow(1);
        // The list has 15 rows, so 13 moves take the code column from row 1 to row 14; the extra
        // move finds it at the end and must change nothing.
        for (int i = 0; i < 14; ++i)
            d->MoveDown();
        // With the code column gone from row 1, the comment column has moved up from row 2 into
        // its place.
        d->ckLIST->item(1)->setCheckState(Qt::Unchecked);
        d->btnOk->click();
    });
    m_Form->CustomizeGrid();
    EXPECT_EQ(Rows(), Walk({ECadObjType::PLine, ECadObjType::Text, ECadObjType::Arc}));
    const std::vector<int> ids = m_Form->VisibleColumnIds();
    // One of the 15 columns is hidden, which leaves 14; the code column, id 1, is now the last and
    // id 2 is absent.
    ASSERT_EQ(ids.size(), 14u);
    EXPECT_EQ(ids.back(), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 0);
    EXPECT_EQ(m_Form->Model()->columnCount(), 14);
}

TEST_F(EntityListTest, SelectionIsMirroredBothWays)
{
    for (int i = 0; i < 6; ++i)
        NewPoint(i, 0, 0, QString::number(i));
    Open();
    // From the drawing.
    m_Form->Model()->EntityAt(1)->SetSelected(true);
    m_Form->Model()->EntityAt(2)->SetSelected(true);
    // The grid follows a selection made in the drawing only after events have run, so they are
    // processed before the grid is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(GridSelection(), (QList<int>{1, 2}));
    // From the grid: a plain click adds its row's entity and unselects nothing in the drawing.
    QItemSelectionModel* sm = m_Form->DGLista->selectionModel();
    // ClearAndSelect leaves just row 4 selected in the grid. The drawing keeps entities 1 and 2
    // and gains 4, and the grid is then brought back in line with it, so both end with 1, 2 and 4.
    sm->select(m_Form->Model()->index(4, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    EXPECT_EQ(DrawingSelection(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(GridSelection(), (QList<int>{1, 2, 4}));
    EXPECT_EQ(m_Form->StatusText(), LoadLangMessage(HInstance, 815, 6, 3));
    // Escape with the focus inside the window unselects everything.
    m_Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_Form));
    m_Form->DGLista->setFocus();
    QTest::keyClick(m_Form->DGLista, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(DrawingSelection().size(), 3) << "Shift+Escape is not the list's";
    // Command 400 is run directly, not through a key, and has to clear the drawing's selection and
    // the grid's together.
    m_Form->ExecuteCommand(nullptr, 400, 0);
    EXPECT_TRUE(DrawingSelection().isEmpty());
    EXPECT_TRUE(GridSelection().isEmpty());
    // Delete with nothing selected does nothing and is handled.
    EXPECT_TRUE(m_Form->ExecuteCommand(nullptr, 2011, 0));
    // Command 2011 reported itself as handled with nothing selected, and the six rows are still
    // there.
    EXPECT_EQ(Rows().size(), 6u);
}

TEST_F(EntityListTest, PropertiesOpensThePropertyDialogOnTheSelection)
{
    NewPoint(1, 1, 0, QStringLiteral("10"));
    NewPoint(2, 2, 0, QStringLiteral("20"));
    Open();
    m_Form->Model()->EntityAt(1)->SetSelected(true);
    int runs = 0;
    // Runner returns a reference to a shared function that shows the dialog. The test swaps in one
    // that counts, so nothing modal opens, and puts the old one back for the tests that follow.
    TFormProperty::TRunner previous = TFormProperty::Runner();
    TFormProperty::Runner() = [&](TFormProperty&) { ++runs; };
    for (int32_t id : {2009, 2010})
        EXPECT_TRUE(m_Form->ExecuteCommand(nullptr, id, 0));
    TFormProperty::Runner() = previous;
    EXPECT_EQ(runs, 2) << "both property commands open the dialog";
    EXPECT_TRUE(m_Boxes.isEmpty()) << "no 'not available' warning";
    EXPECT_EQ(Rows(), Walk(kAll));
}

TEST_F(EntityListTest, SortingByHeaderAndBackToCadOrder)
{
    NewPoint(0, 0, 0, QStringLiteral("3"));
    NewPLine({{0, 0}, {10, 0}, {10, 10}}, true, QStringLiteral("1"));
    NewPoint(0, 0, 0, QStringLiteral("2"));
    Open();
    // The order before any sorting, kept to check that CancelSort returns to it.
    const std::vector<uint32_t> cad = Rows();
    m_Form->SortByColumnId(1);
    EXPECT_EQ(m_Form->CellText(0, 1), QStringLiteral("1"));
    EXPECT_TRUE(m_Form->IsSortAscending());
    // Sorting again by the same column reverses the direction, so code 3 now comes first.
    m_Form->SortByColumnId(1);
    EXPECT_FALSE(m_Form->IsSortAscending());
    EXPECT_EQ(m_Form->CellText(0, 1), QStringLiteral("3"));
    // Area ascending: the points (no area) first, ties by code.
    m_Form->SortByColumnId(10);
    // The two points tie without an area, and their codes put 2 before 3; the closed polyline with
    // code 1 comes last, in row 2. The direction is ascending again although the code column was
    // left descending.
    EXPECT_EQ(m_Form->CellText(0, 1), QStringLiteral("2"));
    EXPECT_EQ(m_Form->CellText(2, 1), QStringLiteral("1"));
    // The row number column becomes the sort column without reordering.
    m_Form->SortByColumnId(0);
    EXPECT_EQ(m_Form->GetSortColumnId(), 0);
    // The polyline is still last, so choosing the row number column kept the order of the area
    // sort.
    EXPECT_EQ(m_Form->CellText(2, 1), QStringLiteral("1"));
    m_Form->CancelSort();
    EXPECT_EQ(Rows(), cad);
    // -1 means that no column is sorted.
    EXPECT_EQ(m_Form->GetSortColumnId(), -1);
}

TEST_F(EntityListTest, AHiddenColumnStaysHiddenWhenTheWindowOpensAgain)
{
    Open();
    m_Form->HideColumnById(5);
    // A hidden column has no position, which ColumnOfId reports as -1.
    EXPECT_EQ(m_Form->Model()->ColumnOfId(5), -1);
    // The window is destroyed and opened anew, so the second one can know of the hidden column
    // only from the stored layout.
    delete m_Form;
    m_Form = nullptr;
    Open();
    EXPECT_EQ(m_Form->Model()->ColumnOfId(5), -1);
    EXPECT_EQ(m_Form->Model()->columnCount(), 14);
    // A layout of more columns than the list has is not taken.
    delete m_Form;
    m_Form = nullptr;
    // The stored count of 16 exceeds the list's 15 columns. The whole layout is then set aside,
    // not just the surplus, so the hidden column comes back and 15 are shown.
    GetIniManager()->SetIniInteger(QStringLiteral("LISTA_FIGURE"), QStringLiteral("COL_COUNT"), 16);
    Open();
    EXPECT_EQ(m_Form->Model()->columnCount(), 15);
}
