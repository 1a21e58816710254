// The polyline vertex list: row edits and their links, the row buttons, the rows refused on OK,
// the pick, and the step it makes standalone and embedded in the property dialog.
#include "app/core/LangSupport.h"
#include "dialogs/entityprops/FormEditPLineVertex.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/CommandList.h"
#include "platform/cadengine/CadManager.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/ScriptedInOut.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {
// Fixture for the vertex list dialog. Message boxes go to a hook that records their text and
// returns a preset answer, so no test waits on a modal box and a refusal is checked by its exact
// words.
class VertexList : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The lambda captures this fixture, so the previous hook is kept and put back in TearDown.
        // A hook left in place would write into a destroyed object during the next test.
        m_Prev = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return m_Answer;
        });
    }
    void TearDown() override { SetMsgBoxHook(m_Prev); }
    // A polyline of n vertices at (i, 10 i), selected, and its dialog loaded and shown.
    std::unique_ptr<TFormEditPLineVertex> Load(int n)
    {
        m_PLine = new CEntityPLine(Mgr());
        // X equals the index, so after any reordering the X of a row tells which vertex it was. Y
        // is ten times X and Z is 1.0, which keeps the three columns apart from vertex 2 on.
        for (int i = 0; i < n; ++i)
            m_PLine->AddVertex(gcVERTEXPOS_LAST, i, 10.0 * i, 1.0);
        m_PLine->AutoCreateEUID();
        Mgr()->SelectOneEntity(m_PLine);
        auto d = std::make_unique<TFormEditPLineVertex>(nullptr);
        EXPECT_TRUE(d->LoadFromSelection(m_Doc.get()));
        // Picks are answered by the script. While its Points are empty, a pick counts as
        // cancelled. The dialog is given the fixture's own object, so it must be destroyed before
        // the fixture.
        d->SetInOutManager(&m_Script);
        d->show();
        return d;
    }
    // Leaves exactly the given rows selected: the old selection is cleared first, then each row is
    // added. The Rows flag extends the index in column 0 to the full row.
    static void Select(TFormEditPLineVertex& d, std::initializer_list<int> rows)
    {
        d.Grid->selectionModel()->clearSelection();
        for (int r : rows)
            d.Grid->selectionModel()->select(d.Grid->model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The X column from top to bottom, which with the vertices of Load reads as the current order
    // of the original indices.
    static std::vector<double> Xs(TFormEditPLineVertex& d)
    {
        std::vector<double> out;
        for (const auto& r : d.Rows())
            out.push_back(r.X);
        return out;
    }
    QStringList m_Boxes;
    TMsgBoxHook m_Prev;
    // What each message box returns. A test sets IDCANCEL to decline a question.
    int m_Answer = IDOK;
    CEntityPLine* m_PLine = nullptr;
    TScriptedInOut m_Script;
};

TEST_F(VertexList, NoPolylineOrAGuideLineLoadsNothing)
{
    TFormEditPLineVertex d(nullptr);
    EXPECT_FALSE(d.LoadFromSelection(m_Doc.get()));
    EXPECT_FALSE(d.LoadFromSelection(nullptr));
    // With a point selected the selection is no longer empty, but it still holds no polyline to
    // load.
    NewPoint(0, 0)->SetSelected(true);
    EXPECT_FALSE(d.LoadFromSelection(m_Doc.get()));
}

TEST_F(VertexList, RowButtonsMoveReverseAndKeepTheSelectionInTheRows)
{
    auto d = Load(5);
    Select(*d, {1, 2});
    // Rows 1 and 2 move as a block and row 0 drops below them, giving 1, 2, 0, 3, 4. The block now
    // touches the top, so the up button must go disabled.
    d->btnMoveVtxUpClick();
    EXPECT_EQ(Xs(*d), (std::vector<double>{1, 2, 0, 3, 4}));
    EXPECT_EQ(d->Grid->SelectedRows(), (QList<int>{0, 1})) << "the selection moved with its rows";
    EXPECT_FALSE(d->btnMoveVtxUp->isEnabled());
    d->btnMoveVtxDownClick();
    EXPECT_EQ(Xs(*d), (std::vector<double>{0, 1, 2, 3, 4}));
    // Reversing five rows sends index i to 4 - i, so the selected rows 1 and 2 end at 3 and 2. The
    // selection follows the vertices, not the positions.
    d->btnInvertVtxOrderClick();
    EXPECT_EQ(Xs(*d), (std::vector<double>{4, 3, 2, 1, 0}));
    EXPECT_EQ(d->Grid->SelectedRows(), (QList<int>{2, 3}));
}

TEST_F(VertexList, DeletingAsksAndNeverLeavesFewerThanTwoRows)
{
    auto d = Load(5);
    Select(*d, {1, 2, 3});
    // The question is declined first: the box appears, but all five rows stay. The second click
    // asks again, which is why two boxes are counted below.
    m_Answer = IDCANCEL;
    d->btnDelCurrVtxClick();
    EXPECT_EQ(d->RecordCount(), 5);
    m_Answer = IDOK;
    d->btnDelCurrVtxClick();
    ASSERT_EQ(m_Boxes.size(), 2);
    // The question carries the number of selected rows, here 3.
    EXPECT_EQ(m_Boxes[1], FormatLangString(46022, 3));
    EXPECT_EQ(Xs(*d), (std::vector<double>{0, 4}));
    EXPECT_EQ(d->Grid->SelectedRows(), (QList<int>{1})) << "the row now at the first deleted index";
    m_Boxes.clear();
    // Row 1 is still selected and the answer is still OK, but deleting it would leave one row. The
    // dialog shows a different message and keeps both rows.
    d->btnDelCurrVtxClick();
    ASSERT_EQ(m_Boxes.size(), 1);
    EXPECT_EQ(m_Boxes[0], LoadLangString(46023));
    EXPECT_EQ(d->RecordCount(), 2);
}

TEST_F(VertexList, CellEditsSetCoordinatesLinksAndThicknessAndBadTextChangesNothing)
{
    CEntityPoint* pt = NewPoint(50, 60, 7, QStringLiteral("PX"));
    auto d = Load(3);
    using C = TFormEditPLineVertex;
    // The blanks around the code are ignored. Linking a row also takes over the coordinates of the
    // point, so X goes from 0 to 50.
    d->SetCellText(0, C::colCode, QStringLiteral(" PX "));
    EXPECT_EQ(d->Rows()[0].Point, pt->GetEUID());
    EXPECT_EQ(d->Rows()[0].X, 50);
    // The text is made with the converter for thickness, so the test types the value in the form
    // the cell itself uses.
    d->SetCellText(0, C::colThick, _Double2StrW(0.0005, NUM_KIND_THICK));
    EXPECT_EQ(d->Rows()[0].Point, pt->GetEUID()) << "thickness keeps the link";
    EXPECT_DOUBLE_EQ(d->Rows()[0].Thick, 0.0005);
    // Texts typed into the Y cell of row 1, which starts at 10. 1e39 is a well-formed number, yet
    // it is refused like the plain text and the empty one.
    struct {
        const char* text;
        bool changes;
    } cases[] = {{"abc", false}, {"1e39", false}, {"", false}, {"12.5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A copy, not a reference, so it still holds the old values after the edit.
        const auto before = d->Rows()[1];
        d->SetCellText(1, C::colY, QString::fromLatin1(c.text));
        if (c.changes) {
            EXPECT_DOUBLE_EQ(d->Rows()[1].Y, 12.5);
        } else {
            EXPECT_EQ(d->Rows()[1].Y, before.Y);
            // The cell must also show the old value again, formatted as a northing. Otherwise the
            // grid would display a text that the row does not hold.
            EXPECT_EQ(d->CellText(1, C::colY), _Double2StrW(before.Y, NUM_KIND_NORTH));
        }
    }
    d->SetCellText(0, C::colX, QStringLiteral("51"));
    EXPECT_EQ(d->Rows()[0].Point, 0u) << "a coordinate typed unlinks";
    // No point carries this code, so the row keeps the X of 2 it got from Load.
    d->SetCellText(2, C::colCode, QStringLiteral("NESSUNO"));
    EXPECT_EQ(d->Rows()[2].X, 2) << "an unknown code keeps the coordinates";
    d->QuotaFissa->setText(QStringLiteral("99"));
    // The button writes the fixed elevation to all rows at once, so the 1.0 given by Load becomes
    // 99 in each of the three.
    d->BtnImpostaClick();
    for (const auto& r : d->Rows()) {
        EXPECT_EQ(r.Z, 99);
        EXPECT_EQ(r.Point, 0u);
    }
}

// The fixed elevation applied to every row: a text that does not read is refused with a message
// naming the box, and every elevation and link stays; OK then writes the rows as they were.
TEST_F(VertexList, FixedElevationThatDoesNotReadIsRefusedAndKeepsTheRows)
{
    CEntityPoint* pt = NewPoint(0, 0, 1, QStringLiteral("P0"));
    auto d = Load(3);
    // Row 0 is linked before the refused attempts, so that a link dropped by one of them would be
    // noticed.
    d->SetCellText(0, TFormEditPLineVertex::colCode, QStringLiteral("P0"));
    ASSERT_EQ(d->Rows()[0].Point, pt->GetEUID());
    // A copy taken before the attempts. Each refused text is compared with this same starting
    // state, so a change made by an earlier text would show up too.
    const auto rows = d->Rows();
    for (const char* text : {"abc", "12,,3x", "", "---", "1e39"}) {
        SCOPED_TRACE(text);
        m_Boxes.clear();
        d->QuotaFissa->setText(QString::fromLatin1(text));
        d->BtnImpostaClick();
        ASSERT_EQ(m_Boxes.size(), 1);
        // The message names the box by its caption. The ampersand that marks the shortcut key and
        // the outer blanks are removed first, as they are not part of the name the user reads.
        EXPECT_EQ(m_Boxes[0], FormatLangString(3102, LoadLangString(46007).remove(QLatin1Char('&')).trimmed()));
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(d->Rows()[i].Z, rows[i].Z);
            EXPECT_EQ(d->Rows()[i].Point, rows[i].Point);
        }
    }
    // Applying after the refusals checks the polyline itself, not only the rows of the dialog.
    d->ApplyChanges();
    SVertex v;
    ASSERT_TRUE(m_PLine->GetVertexByPosition(1, v));
    EXPECT_EQ(v.Z, 1.0);
}

TEST_F(VertexList, AnInsertedRowWithoutCoordinatesIsRefusedUntilPicked)
{
    CEntityPoint* pt = NewPoint(70, 80, 9);
    auto d = Load(3);
    Select(*d, {1});
    // The new row goes below row 1, at index 2, and the old row 2 moves to 3. Its X holds the
    // undefined marker until coordinates are typed or picked.
    d->btnAddVtxAfterCurrentClick();
    ASSERT_EQ(d->RecordCount(), 4);
    EXPECT_EQ(d->Rows()[2].X, UNDEFINED_REAL);
    // The selection is moved away from the new row on purpose. Finding row 2 selected after OK
    // then proves that the check itself led the user to the faulty row.
    Select(*d, {0});
    d->btnOk->click();
    // A QDialog has the result Rejected until it is accepted, so this shows that the click on OK
    // did not accept it.
    EXPECT_EQ(d->result(), QDialog::Rejected) << "still open";
    ASSERT_EQ(m_Boxes.size(), 1);
    // The message counts rows from one, so index 2 is reported as 3.
    EXPECT_EQ(m_Boxes[0], FormatLangString(46025, 3));
    EXPECT_EQ(d->Grid->SelectedRows(), (QList<int>{2}));
    // A cancelled pick leaves it; a pick on a point links it.
    d->btnGetCoordClick();
    EXPECT_EQ(d->Rows()[2].X, UNDEFINED_REAL);
    // The scripted pick returns the coordinates together with the identifier of the point, and
    // that identifier is what makes the link.
    m_Script.Points.push_back({70, 80, 9, pt->GetEUID()});
    d->btnGetCoordClick();
    EXPECT_EQ(d->Rows()[2].Point, pt->GetEUID());
    EXPECT_TRUE(d->CheckRows());
    d->ApplyChanges();
    ASSERT_EQ(m_PLine->GetVertexCount(), 4);
    // The insertion and the pick are recorded together as one step, so a single undo brings back
    // the three vertices.
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    EXPECT_TRUE(m_Doc->GetUndoCaption().contains(LoadLangString(3000)));
    m_Doc->Undo();
    EXPECT_EQ(m_PLine->GetVertexCount(), 3);
}

TEST_F(VertexList, StandaloneOkRecordsAStepEvenUntouched)
{
    // Standalone, applying always makes a step of its own, even when no cell was changed. The
    // embedded page in the next test behaves differently.
    auto d = Load(3);
    d->ApplyChanges();
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
}

TEST_F(VertexList, EmbeddedPageJoinsThePropertyStepAndUntouchedAddsNothing)
{
    auto* p = new CEntityPLine(Mgr());
    for (int i = 0; i < 3; ++i)
        p->AddVertex(gcVERTEXPOS_LAST, i, i, 0);
    p->AutoCreateEUID();
    Mgr()->SelectOneEntity(p);
    {
        // The first dialog lives in its own block, so it is gone before the second opens on the
        // same polyline. Confirming it untouched must leave the undo list empty.
        TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
        d.show();
        ASSERT_NE(d.VertexPage(), nullptr);
        EXPECT_TRUE(d.PageControlProperty->isTabVisible(d.PageControlProperty->indexOf(d.TSPlineVertices)));
        EXPECT_EQ(d.TSPlineVertices->findChildren<TVirtualTreeView*>().size(), 1) << "loaded twice, shown once";
        ASSERT_TRUE(d.ConfirmOk());
        EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    }
    TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
    d.show();
    // One change on the vertex page and one on the property side. Both must land in the same step,
    // so that one undo reverts the elevation and the closed flag together.
    d.VertexPage()->SetCellText(1, TFormEditPLineVertex::colZ, QStringLiteral("5"));
    d.plClosed->setChecked(true);
    ASSERT_TRUE(d.ConfirmOk());
    ASSERT_EQ(m_Doc->GetUndoCount(), 1);
    SVertex v;
    // FirstVertex places the walk on vertex 0 and NextVertex moves it to vertex 1, the row edited
    // above. The walk is restarted after the undo to read the vertex afresh.
    p->FirstVertex(v);
    p->NextVertex(v);
    EXPECT_EQ(v.Z, 5);
    EXPECT_TRUE(p->IsClosed());
    m_Doc->Undo();
    p->FirstVertex(v);
    p->NextVertex(v);
    EXPECT_EQ(v.Z, 0);
    EXPECT_FALSE(p->IsClosed());
}

// The grid is laid out with its buttons: standalone and on the property dialog's page it takes
// the room between the title and the row buttons, never a corner of its own size.
TEST_F(VertexList, TheGridFillsItsPanelStandaloneAndEmbedded)
{
    auto d = Load(3);
    // The layout is settled by pending events, so they are processed before any size is measured.
    QApplication::processEvents();
    // indexOf gives -1 for a widget the layout does not manage, so this fails if the grid is only
    // a child of the panel.
    EXPECT_GE(d->Grid->parentWidget()->layout()->indexOf(d->Grid), 0);
    EXPECT_GT(d->Grid->height(), 100);
    EXPECT_GT(d->Grid->width(), d->width() / 2);
    d.reset();
    TFormProperty p(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
    p.resize(700, 560);
    p.show();
    // The vertex page is brought to the front, so that the grid is measured as the user sees it.
    p.PageControlProperty->setCurrentWidget(p.TSPlineVertices);
    QApplication::processEvents();
    TVirtualTreeView* grid = p.VertexPage()->Grid;
    EXPECT_GT(grid->height(), 100);
    EXPECT_GT(grid->width(), p.TSPlineVertices->width() / 2);
}

// Enter in a cell being edited ends that edit only: the dialog stays open (its default button
// must not take the key), and OK applies what was typed even with a cell still open.
TEST_F(VertexList, EnterInACellEndsTheEditAndOkAppliesAnOpenCell)
{
    auto* pl = new CEntityPLine(Mgr());
    for (int i = 0; i < 3; ++i)
        pl->AddVertex(gcVERTEXPOS_LAST, i, i, 0);
    pl->AutoCreateEUID();
    Mgr()->SelectOneEntity(pl);
    TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
    d.show();
    d.PageControlProperty->setCurrentWidget(d.TSPlineVertices);
    TVirtualTreeView* grid = d.VertexPage()->Grid;
    // Opens the elevation cell of row 1. The line edit created for it is a child of the viewport
    // and is found by its object name.
    ASSERT_TRUE(grid->EditNode(1, TFormEditPLineVertex::colZ));
    auto* editor = grid->viewport()->findChild<QLineEdit*>(QStringLiteral("VTStringEditor"));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("5"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets any work queued by the key finish before the dialog is checked to be open and the
    // editor closed.
    QApplication::processEvents();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(grid->IsEditing());
    // A second cell is opened and deliberately left so. ConfirmOk has to take over its text before
    // it writes the vertices.
    ASSERT_TRUE(grid->EditNode(2, TFormEditPLineVertex::colZ));
    auto* link = dynamic_cast<TVTStringEditLink*>(grid->EditLink());
    ASSERT_NE(link, nullptr);
    editor = link->Editor();
    editor->setText(QStringLiteral("7"));
    ASSERT_TRUE(d.ConfirmOk()); // the cell is still open
    SVertex v;
    // Walks to vertex 1, whose 5 was ended with Enter, then to vertex 2, whose 7 came from the
    // open cell. Both started at 0.
    pl->FirstVertex(v);
    pl->NextVertex(v);
    EXPECT_EQ(v.Z, 5);
    pl->NextVertex(v);
    EXPECT_EQ(v.Z, 7);
}

TEST_F(VertexList, EmbeddedRowWithoutCoordinatesRefusesThePropertyDialog)
{
    // Load is used only to build and select the polyline. Its standalone dialog is dropped before
    // the property dialog opens.
    auto d0 = Load(3); // selects the polyline
    d0.reset();
    TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
    d.show();
    TFormEditPLineVertex* page = d.VertexPage();
    ASSERT_NE(page, nullptr);
    Select(*page, {0});
    page->btnAddVtxBeforeCurrentClick();
    // The inserted row has no coordinates, so the whole dialog is refused with one message.
    // Nothing is written halfway: the polyline keeps three vertices and no step is recorded.
    EXPECT_FALSE(d.ConfirmOk());
    EXPECT_EQ(m_Boxes.size(), 1);
    EXPECT_EQ(m_PLine->GetVertexCount(), 3);
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
}

TEST_F(VertexList, TypingOnACellStartsItsEditor)
{
    auto d = Load(3);
    d->Grid->setFocus();
    d->Grid->setCurrentIndex(d->Grid->model()->index(1, TFormEditPLineVertex::colZ));
    QTest::keyClick(d->Grid, Qt::Key_7);
    ASSERT_TRUE(d->Grid->IsEditing());
    // The open editor is cancelled, so the next check starts with no cell being edited.
    d->Grid->CancelEditNode();
    d->Grid->setCurrentIndex(d->Grid->model()->index(1, TFormEditPLineVertex::colRow));
    QTest::keyClick(d->Grid, Qt::Key_7);
    EXPECT_FALSE(d->Grid->IsEditing()) << "the row number is not edited";
    QTest::keyClick(d->Grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(d->Grid->IsEditing());
}
} // namespace

namespace {
// Loads the message file of a language for the scope, and the Italian one back after it.
struct TLanguage {
    explicit TLanguage(int id) { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), id); }
    // Runs also when a failed ASSERT leaves the test early, so later tests find the Italian texts
    // again.
    ~TLanguage() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
};
} // namespace

// The fixed elevation refused in the vertex list and in the vertex page of the property dialog:
// both name the box by its caption, as the user reads it in either language, never by the name
// the code gives the box.
TEST_F(VertexList, ARefusedFixedElevationIsNamedByItsCaptionStandaloneAndEmbeddedInBothLanguages)
{
    // 1040 and 1033 are the Windows language identifiers of Italian and English.
    for (int language : {1040, 1033}) {
        SCOPED_TRACE(language);
        const TLanguage lang(language);
        // Built after the language is loaded, since both texts are looked up in the current
        // messages. Computed before the loop, it would be right for one language only.
        const QString expected = FormatLangString(3102, LoadLangString(46007).remove(QLatin1Char('&')).trimmed());
        ASSERT_FALSE(expected.contains(QLatin1String("QuotaFissa")));
        {
            auto d = Load(3);
            m_Boxes.clear();
            d->QuotaFissa->setText(QStringLiteral("abc"));
            d->BtnImpostaClick();
            ASSERT_EQ(m_Boxes.size(), 1);
            EXPECT_EQ(m_Boxes[0], expected);
        }
        // the polyline of the last language only: a selection adds to the one before
        Mgr()->UnselectAllEntity();
        Mgr()->SelectOneEntity(m_PLine);
        TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
        d.show();
        TFormEditPLineVertex* page = d.VertexPage();
        ASSERT_NE(page, nullptr);
        m_Boxes.clear();
        page->QuotaFissa->setText(QStringLiteral("abc"));
        page->BtnImpostaClick();
        ASSERT_EQ(m_Boxes.size(), 1);
        EXPECT_EQ(m_Boxes[0], expected);
    }
}
