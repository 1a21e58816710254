/*
 * Drives the open point list window as a user would and checks the result in the points, the undo
 * stack and the cells. Edits go either straight to the window's apply methods or through the
 * grid's cell editors, and a refused edit must leave a message box, the old value and no new undo
 * step. Other tests change the document behind the window's back and expect the list to follow.
 * Tests that install a number manager or a dialog runner put the former one back, since those
 * outlive the test.
 */
#include "tests/pointlist/PointListFixture.h"
#include "tests/support/PaintCounter.h"

#include "app/core/LangSupport.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/ui/VTEditors.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {
// Links a point to a new field-book point with the values given.
void LinkFieldBook(CEntityPoint* p, uint32_t uid, int quality, int measures, bool mismatch = false)
{
    // The uid joins three things: the point, the field-book point with its quality, and the list
    // data stored under the same uid.
    p->SetFieldBookUID(uid);
    TSmartRef<IFBPoint> fb = fbCreatePoint(uid);
    fb->SetQuality(quality);
    SFBPointListData d;
    d.MeasureCount = measures;
    d.Mismatch = mismatch;
    d.Integers[0] = 7;
    // Too large for a signed 32-bit number, so the cell shows it correctly only if the value stays
    // unsigned.
    d.Integers[1] = 4000000000u;
    d.East = 100.5;
    d.North = 200.25;
    d.Z = 3;
    fbSetPointListData(uid, d);
}
} // namespace

TEST_F(PointListTest, CellsShowTheFieldBookAndColourRules)
{
    auto pts = MakePoints(4);
    // Points are set up before the window opens: the first has no field-book point, the second is
    // known with one measure, and the last two have two measures that disagree and agree.
    pts[0]->SetColor(tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER));
    pts[1]->SetColor(tagCOLORSTRUCT::Rgb(10, 20, 30));
    LinkFieldBook(pts[1], 11, 3, 1);
    LinkFieldBook(pts[2], 12, 0, 2, true);
    LinkFieldBook(pts[3], 13, 0, 2, false);
    pts[3]->SetNoDelete(true);
    Open();
    // no field-book point
    EXPECT_EQ(Text(0, pcQuality), LoadLangString(21812));
    // A point without a field-book point still gets an image of its own, while its field-book
    // cells stay empty.
    EXPECT_EQ(m_Form->CellImage(0, pcQuality), 7);
    EXPECT_TRUE(Text(0, pcFB900).isEmpty());
    EXPECT_TRUE(Text(0, pcFBZ).isEmpty());
    EXPECT_EQ(Text(0, pcColour), LoadLangString(21813));
    EXPECT_EQ(Text(0, pcRow), QStringLiteral("1"));
    // known point with one measure: normal colour
    EXPECT_EQ(Text(1, pcQuality), LoadLangString(21810));
    EXPECT_EQ(m_Form->CellImage(1, pcQuality), 3);
    // An invalid colour means the cell keeps the normal text colour; one measure has nothing to
    // agree or disagree with.
    EXPECT_FALSE(m_Form->CellFontColor(1, pcX).isValid());
    EXPECT_EQ(Text(1, pcColour), QStringLiteral("10,20,30"));
    EXPECT_EQ(Text(1, pcFB1000), QStringLiteral("4000000000"));
    EXPECT_EQ(Text(1, pcFB900), QStringLiteral("7"));
    // two measures: red when they disagree, green when they agree; only in X, Y, Z
    EXPECT_EQ(m_Form->CellFontColor(2, pcY), QColor(Qt::red));
    EXPECT_EQ(m_Form->CellFontColor(3, pcZ), QColor(0, 160, 0));
    EXPECT_FALSE(m_Form->CellFontColor(3, pcCode).isValid());
    EXPECT_EQ(Text(2, pcQuality), LoadLangString(21807));
    EXPECT_EQ(m_Form->CellImage(2, pcQuality), 4);
    // protection
    EXPECT_EQ(m_Form->CellImage(3, pcRow), 8);
    // No image at all is -1, since 0 is a usable image index.
    EXPECT_EQ(m_Form->CellImage(2, pcRow), -1);
    // the status line
    EXPECT_EQ(m_Form->StatusText(), LoadLangMessage(HInstance, 816, 4, 0));
}

TEST_F(PointListTest, TextEditsAreUndoStepsAndProtectionRefusesThem)
{
    auto pts = MakePoints(3);
    Open();
    // Steps are counted from here, so whatever creating the points left on the stack doesn't
    // matter.
    const int before = UndoSteps();
    // the same code again: no step
    EXPECT_FALSE(m_Form->ApplyNewText(0, pcCode, QStringLiteral("1")));
    EXPECT_EQ(UndoSteps(), before);
    EXPECT_TRUE(m_Form->ApplyNewText(0, pcCode, QStringLiteral("P1")));
    EXPECT_EQ(pts[0]->GetCode(), QStringLiteral("P1"));
    EXPECT_EQ(UndoSteps(), before + 1);
    EXPECT_EQ(LastStep()->GetName(), QStringLiteral("Modifica proprietà"));

    // locked coordinates: X refused with 1401, the name still editable
    pts[1]->SetPositionLocked(true);
    EXPECT_FALSE(m_Form->ApplyNewText(1, pcX, QStringLiteral("55")));
    // MakePoints gave the second point X = 2, and the refused 55 must not have reached it.
    EXPECT_DOUBLE_EQ(pts[1]->GetX(), 2);
    ASSERT_EQ(m_Boxes.size(), 1);
    // The message names the point by its code, "2", not by its row, which is 1.
    EXPECT_EQ(m_Boxes.last(), LoadLangMessage(HInstance, 1401, QStringLiteral("2")));
    EXPECT_TRUE(m_Form->ApplyNewText(1, pcName, QStringLiteral("spigolo")));
    EXPECT_EQ(pts[1]->GetName(), QStringLiteral("spigolo"));

    // protected against any change: 1400
    pts[2]->SetNoChange(true);
    EXPECT_FALSE(m_Form->ApplyNewText(2, pcName, QStringLiteral("x")));
    EXPECT_EQ(m_Boxes.last(), LoadLangMessage(HInstance, 1400, QStringLiteral("3")));
    // Two steps in all: the code of the first point and the name of the second. The edits that
    // were refused or changed nothing added none.
    EXPECT_EQ(UndoSteps(), before + 2);

    // undo gives the code back
    m_Doc->Undo();
    // The first undo took back the name given to the second point; this one reaches the code edit
    // below it on the stack.
    m_Doc->Undo();
    EXPECT_EQ(pts[0]->GetCode(), QStringLiteral("1"));
}

// Codes name points uniquely: a code another point holds (in any case) or an empty one is
// refused with its reason; the point's own code in another case is a change like any other.
TEST_F(PointListTest, ACodeAnotherPointHoldsOrNoCodeIsRefused)
{
    auto pts = MakePoints(3);
    pts[1]->SetCode(QStringLiteral("Q1"));
    Open();
    const int before = UndoSteps();
    struct Case {
        const char* text;
        QString box;
    };
    // The message repeats the text as typed, so "q1" is reported in lower case although the other
    // point holds "Q1". Blanks alone count as no code.
    const Case refused[] = {{"Q1", LoadLangMessage(HInstance, PtListMsgCodeInUse, QStringLiteral("Q1"))},
                            {"q1", LoadLangMessage(HInstance, PtListMsgCodeInUse, QStringLiteral("q1"))},
                            {"", LoadLangString(PtListMsgNoCode)},
                            {"  ", LoadLangString(PtListMsgNoCode)}};
    for (const Case& c : refused) {
        // Cleared for each text, so the count of one below belongs to this refusal.
        m_Boxes.clear();
        EXPECT_FALSE(m_Form->ApplyNewText(0, pcCode, QString::fromLatin1(c.text))) << c.text;
        ASSERT_EQ(m_Boxes.size(), 1) << c.text;
        EXPECT_EQ(m_Boxes.last(), c.box);
        EXPECT_EQ(pts[0]->GetCode(), QStringLiteral("1"));
    }
    EXPECT_EQ(UndoSteps(), before);
    m_Boxes.clear();
    // The search for a holder must leave out the point being edited, or a change of case would
    // clash with itself.
    EXPECT_TRUE(m_Form->ApplyNewText(1, pcCode, QStringLiteral("q1")));
    EXPECT_EQ(pts[1]->GetCode(), QStringLiteral("q1"));
    EXPECT_TRUE(m_Boxes.isEmpty());
}

// A coordinate that does not scan, or scans beyond 1e38, is refused and changes nothing.
TEST_F(PointListTest, AnUnusableCoordinateTextIsRefused)
{
    auto pts = MakePoints(1);
    Open();
    const int before = UndoSteps();
    // Covers text that is no number, numbers too large on either side of zero, and an empty cell,
    // which is refused too and does not clear the coordinate.
    for (const char* text : {"abc", "1e39", "-2e40", "---", ""}) {
        m_Boxes.clear();
        EXPECT_FALSE(m_Form->ApplyNewText(0, pcY, QString::fromLatin1(text))) << text;
        EXPECT_EQ(m_Boxes.size(), 1) << text;
        // The first point starts at Y = 10 - 1 = 9.
        EXPECT_DOUBLE_EQ(pts[0]->GetY(), 9) << text;
    }
    EXPECT_EQ(UndoSteps(), before);
    EXPECT_TRUE(m_Form->ApplyNewText(0, pcY, QStringLiteral("123.5")));
    EXPECT_DOUBLE_EQ(pts[0]->GetY(), 123.5);
}

TEST_F(PointListTest, QualityFromKnownToSurveyedPutsTheCoordinatesFirst)
{
    auto pts = MakePoints(2);
    // Quality 3 is a known point, here with two measures to fall back on; the second point has no
    // measures at all.
    LinkFieldBook(pts[0], 21, 3, 2);
    LinkFieldBook(pts[1], 22, 0, 0);
    Open();
    ASSERT_TRUE(m_Form->ApplyListChoice(0, pcQuality, 1, LoadLangString(21807)));
    auto* group = dynamic_cast<TCommandPerformerGroup*>(LastStep());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetCount(), 4);
    // The group must hold X, Y and Z before the quality. All four form a single step, so one undo
    // covers the whole change.
    const int ids[] = {gcPROP_POINT_X, gcPROP_POINT_Y, gcPROP_POINT_Z, gcPROP_FB_QUALITY};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dynamic_cast<CCmdUndoProperty_Base*>(group->GetItem(i))->GetPropertyId(), ids[i]);
    EXPECT_EQ(fbPointFromUID(21)->GetQuality(), 0);
    // and back to 3: the quality command alone
    ASSERT_TRUE(m_Form->ApplyListChoice(0, pcQuality, 0, LoadLangString(21810)));
    // Fetched again because the new choice pushed its own group; going back to known touches no
    // coordinates and so holds one command.
    group = dynamic_cast<TCommandPerformerGroup*>(LastStep());
    ASSERT_EQ(group->GetCount(), 1);
    EXPECT_EQ(fbPointFromUID(21)->GetQuality(), 3);
    // without measures the single item changes nothing
    const int steps = UndoSteps();
    // Returning false means nothing was applied, so the step count and the quality stay as they
    // were.
    EXPECT_FALSE(m_Form->ApplyListChoice(1, pcQuality, 0, LoadLangString(21812)));
    EXPECT_EQ(UndoSteps(), steps);
    EXPECT_EQ(fbPointFromUID(22)->GetQuality(), 0);
}

TEST_F(PointListTest, DropDownChoicesApplyToEverySelectedRowAsOneStepEach)
{
    auto pts = MakePoints(5);
    CLayer* l = new CLayer(Mgr());
    l->SetName(QStringLiteral("Confini"));
    // The layer needs its name before the window's drop-down is opened, because the test picks it
    // by that text.
    l->AutoCreateEUID();
    Open();
    TVirtualTreeView* g = m_Form->Grid();
    // Spans rows 1 to 3 over all columns, which makes them whole selected rows.
    QItemSelection sel(m_Form->Model()->index(1, 0), m_Form->Model()->index(3, m_Form->Model()->columnCount() - 1));
    g->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the focus to the cell to edit and keeps the three rows selected; a plain move
    // would reduce the selection to one row.
    g->selectionModel()->setCurrentIndex(m_Form->Model()->index(2, Column(pcLayer)), QItemSelectionModel::NoUpdate);
    const int before = UndoSteps();
    ASSERT_TRUE(g->EditNode(2, Column(pcLayer)));
    auto* box = g->findChild<QComboBox*>(QStringLiteral("VTDropDownEditor"));
    ASSERT_NE(box, nullptr);
    // Only sets the choice in the box; it is applied to the rows when EndEditNode closes the
    // editor.
    box->setCurrentIndex(box->findText(QStringLiteral("Confini")));
    g->EndEditNode();
    EXPECT_FALSE(g->IsEditing());
    // One edit on row 2 gives three steps, one for each selected row, and rows outside the
    // selection keep their layer.
    EXPECT_EQ(UndoSteps(), before + 3);
    for (int i : {1, 2, 3})
        EXPECT_EQ(pts[size_t(i)]->GetLayer(), l);
    EXPECT_NE(pts[0]->GetLayer(), l);

    // colour index 0 from the dialog: by layer
    m_Form->ColourPicker = [](const CGCadPalette*, int& index) {
        // Answers in place of the colour dialog: the index is the choice and true confirms it.
        index = 0;
        return true;
    };
    // Gives the point a colour of its own first, so by layer afterwards is a real change.
    pts[2]->SetColor(tagCOLORSTRUCT::Palette(5));
    ASSERT_TRUE(g->EditNode(2, Column(pcColour)));
    // The edit started above ends without a call from the test, so the event loop gets a turn
    // before the result is read.
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->IsEditing());
    EXPECT_EQ(pts[2]->GetColor().kind, gcCOLOR_BYLAYER);
    // Three layer steps and three colour steps: the rows are still selected, and the colour set
    // directly on the point added none.
    EXPECT_EQ(UndoSteps(), before + 6);
}

TEST_F(PointListTest, TheTextEditorEndsWithEnterAndEscapeCancels)
{
    auto pts = MakePoints(2);
    Open();
    TVirtualTreeView* g = m_Form->Grid();
    // A refused edit is reported by the return value, and no editor is left open.
    ASSERT_FALSE(g->EditNode(0, Column(pcRow))); // not editable
    ASSERT_TRUE(g->EditNode(0, Column(pcName)));
    auto* edit = g->findChild<QLineEdit*>(QStringLiteral("VTStringEditor"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("vertice"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Lets the grid finish closing the editor in case the key only queued it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->IsEditing());
    EXPECT_EQ(pts[0]->GetName(), QStringLiteral("vertice"));

    ASSERT_TRUE(g->EditNode(1, Column(pcName)));
    // Looked up again, since the pointer from the first edit may belong to an editor that is gone.
    edit = g->findChild<QLineEdit*>(QStringLiteral("VTStringEditor"));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("no"));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(g->IsEditing());
    // Escape drops the typed text, so the name is still the empty one the point was created with.
    EXPECT_TRUE(pts[1]->GetName().isEmpty());
}

TEST_F(PointListTest, HeaderClicksSortAndUndoSortingGoesBackToTheDrawingOrder)
{
    // Created out of order on purpose: sorted, cancelled and drawing order are then all different.
    for (const char* c : {"5", "1", "30", "2"})
        NewPoint(0, 0, 0, QString::fromLatin1(c));
    Open();
    const int code = Column(pcCode);
    m_Form->SortByColumn(code);
    // Codes that are numbers compare by value; as text, "30" would come before "5".
    EXPECT_EQ(CodesInGrid(), QStringList({"1", "2", "5", "30"}));
    EXPECT_EQ(m_Form->SortGlyphColumn(), code);
    EXPECT_EQ(m_Form->Grid()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same column turns the direction round.
    m_Form->SortByColumn(code);
    EXPECT_EQ(CodesInGrid(), QStringList({"30", "5", "2", "1"}));
    EXPECT_EQ(m_Form->Grid()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    m_Form->SortByColumn(Column(pcRow)); // the row number sorts by code
    EXPECT_EQ(m_Form->GetSortColumnId(), pcCode);
    // Only the left button sorts, so the right click leaves the sort column as it was.
    m_Form->SortByColumn(code, Qt::RightButton);
    EXPECT_EQ(m_Form->GetSortColumnId(), pcCode);
    m_Form->CancelSort();
    // Cancelling gives back the order in which the points were created, not the order before the
    // last click.
    EXPECT_EQ(CodesInGrid(), QStringList({"5", "1", "30", "2"}));
    EXPECT_EQ(m_Form->GetSortColumnId(), -1);
    EXPECT_EQ(m_Form->SortGlyphColumn(), -1);
    EXPECT_FALSE(m_Form->Grid()->header()->isSortIndicatorShown());

    // with the icon column hidden the glyph goes to the code column
    TPtListHeaderTable& t = PtListHeaders();
    t[size_t(FindPtListHeader(t, pcIcons))].Visible = 0;
    // The hidden icon column goes to the file as well as the shared table, so the rebuild finds
    // the same layout in both.
    SavePtListLayout(t, PtListLayoutPath());
    m_Form->BuildColumns();
    // Sorts by Y while the glyph is expected on the code column: the sorted column and the one
    // with the glyph need not be the same.
    m_Form->SortByColumnId(pcY, true);
    EXPECT_EQ(m_Form->SortGlyphColumn(), Column(pcCode));
}

TEST_F(PointListTest, InsertMakesTheNextCodeWithUndefinedCoordinatesSelected)
{
    MakePoints(3);
    // The next code is counted from the last one recorded, so 3 leads to 4.
    Mgr()->SetLastCode(ECodeKind::Point, QStringLiteral("3"));
    Open();
    m_Form->InsertNewPoint();
    CEntityPoint* p = Mgr()->FindPointByUniqueCode(QStringLiteral("4"));
    ASSERT_NE(p, nullptr);
    // New points have no position yet; undefined is a special value and must not be confused with
    // 0.
    EXPECT_TRUE(IsUndefinedReal(p->GetX()));
    EXPECT_TRUE(IsUndefinedReal(p->GetZ()));
    // The row is asked from the list, which leaves open where a new point is placed.
    const int row = m_Form->GetList()->IndexOf(p);
    EXPECT_EQ(GridSelection(), QList<int>({row}));
    EXPECT_EQ(m_Form->Grid()->FocusedRow(), row);
    EXPECT_TRUE(p->ISSelected());
}

TEST_F(PointListTest, ARefreshAskedDuringAnEditWaitsForItsEnd)
{
    auto pts = MakePoints(3);
    Open();
    TVirtualTreeView* g = m_Form->Grid();
    ASSERT_TRUE(g->EditNode(0, Column(pcName)));
    Mgr()->SelectOneEntity(pts[2]); // message 1025 arrives while editing
    // The drawing has selected the point, but the grid must not change under an open editor.
    EXPECT_TRUE(GridSelection().isEmpty());
    g->CancelEditNode();
    // Ending the edit, even by cancelling, brings the delayed refresh through and row 2 appears
    // selected.
    EXPECT_EQ(GridSelection(), QList<int>({2}));
}

TEST_F(PointListTest, TheDocumentClosingDuringAnEditLeavesTheWindowEmpty)
{
    MakePoints(3);
    Open();
    ASSERT_TRUE(m_Form->Grid()->EditNode(1, Column(pcName)));
    // Destroys the document while the window and its cell editor are still open; the window must
    // let go of both the editor and its document pointer.
    m_Doc.reset();
    EXPECT_FALSE(m_Form->Grid()->IsEditing());
    EXPECT_EQ(m_Form->Model()->rowCount(), 0);
    EXPECT_EQ(m_Form->GetDocument(), nullptr);
    // With no document these commands have nothing to work on and must simply return.
    m_Form->SelectAllListed();
    m_Form->DeleteSelected();
    m_Form->InsertNewPoint();
    // Row 0 no longer exists, and asking for its text gives an empty string.
    EXPECT_TRUE(m_Form->CellText(0, pcCode).isEmpty());
}

TEST_F(PointListTest, EnterOpensThePropertyDialogOnTheSelectedPoints)
{
    auto pts = MakePoints(3);
    Open();
    Mgr()->UnselectAllEntity();
    pts[0]->SetSelected(true);
    pts[2]->SetSelected(true);
    TFormProperty::TRunner saved = TFormProperty::Runner();
    int points = -1;
    // Replaces the running of the dialog: nothing is shown, and the number of points handed to it
    // is noted instead.
    TFormProperty::Runner() = [&](TFormProperty& d) { points = d.Data().Points; };
    m_Form->ShowProperties();
    // Put back before the check, because the runner is shared by later tests.
    TFormProperty::Runner() = saved;
    // Two of the three points are selected, so the dialog must not receive the whole list.
    EXPECT_EQ(points, 2);
}

// A change of the drawing's points shows in the open list at once: undo and redo of a move, and
// a change made inside a batch of the drawing, paint the cells again with the new values.
TEST_F(PointListTest, CellsArePaintedAgainWhenTheDrawingsPointsChange)
{
    auto pts = MakePoints(3);
    Open();
    TPaintCounter paints;
    m_Form->Grid()->viewport()->installEventFilter(&paints);
    // TranslateSelection moves what is selected, so this limits the move to the point in row 1.
    Mgr()->SelectOneEntity(pts[1]);
    // The units dialog changes the installed decimals and tells the document's windows.
    CBrvNoManager numbers;
    // The local manager is destroyed when the test ends, so the former one has to be installed
    // again before that.
    CBrvNoManager* const previous = GetBrvNoManager();
    SetBrvNoManager(&numbers);
    struct Step {
        const char* name;
        std::function<void()> run;
        QString x; // the cell of the moved point afterwards
    };
    // Order matters, as each step starts from the last one's result: X is 2, moves by 5 to 7, goes
    // back to 2, forward to 7, then to 40. The last step keeps 40 and shows four decimals instead
    // of three.
    const Step steps[] = {
        {"moved", [&] { m_Doc->TranslateSelection(false, nullptr, 5, 0, 0); }, QStringLiteral("7.000")},
        {"undo", [&] { m_Doc->Undo(); }, QStringLiteral("2.000")},
        {"redo", [&] { m_Doc->Redo(); }, QStringLiteral("7.000")},
        {"changed in a batch",
         [&] {
             Mgr()->LockUpdate();
             pts[1]->SetXYZ(40, 8, 0.2);
             Mgr()->UnlockUpdate();
         },
         QStringLiteral("40.000")},
        {"decimals changed",
         [&] {
             numbers.SetDistDecimals(4);
             m_Doc->NotifyWindows(DOCCHANGED_ALL);
             QApplication::processEvents(); // the queued notice arrives
         },
         QStringLiteral("40.0000")},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Paints still pending from the previous step are used up before the counter is set to
        // zero, so those counted belong to this step.
        QApplication::processEvents();
        paints.count = 0;
        s.run();
        QApplication::processEvents();
        // The text is computed when asked for and could be right while the screen is stale, which
        // is why the paint count is checked as well.
        EXPECT_EQ(Text(1, pcX), s.x);
        EXPECT_GT(paints.count, 0) << "the cells keep the old values on screen";
    }
    SetBrvNoManager(previous);
}

// The status line counts the list's selected rows, not whatever else the drawing has selected.
TEST_F(PointListTest, TheStatusLineCountsOnlyTheSelectedRows)
{
    auto pts = MakePoints(4);
    // A polyline and a text join the four points, so selecting everything selects six entities but
    // four rows.
    NewPLine({{0, 0}, {10, 10}});
    NewText(QStringLiteral("nota"), 5, 5);
    Open();
    m_Doc->SelectAll();
    QApplication::processEvents();
    EXPECT_EQ(m_Form->GetList()->GetSelCount(), 4);
    EXPECT_EQ(m_Form->StatusText(), LoadLangMessage(HInstance, 816, 4, 4));
    Mgr()->UnselectAllEntity();
    NewPLine({{1, 1}, {2, 2}})->SetSelected(true, true);
    // One point and one polyline are selected now; the line must count 1, not 2.
    pts[2]->SetSelected(true, true);
    QApplication::processEvents();
    EXPECT_EQ(m_Form->GetList()->GetSelCount(), 1);
    // Reads the panel itself, to see that the shown text was renewed and not just the computed
    // one.
    EXPECT_EQ(m_Form->StatusPanel->text(), LoadLangMessage(HInstance, 816, 4, 1));
}

// More decimals make the coordinates longer: after the units dialog's notice each coordinate
// column is wide enough for its numbers (no "1000.123456..." until widened by hand), and a column
// the user made wider than its numbers keeps its width.
TEST_F(PointListTest, ColumnsWidenToTheirNumbersWhenTheDecimalsChange)
{
    NewPoint(1000.123456789, 2000.123456789, 100.123456789, QStringLiteral("1"));
    Open();
    CBrvNoManager numbers;
    CBrvNoManager* const previous = GetBrvNoManager();
    SetBrvNoManager(&numbers);
    QHeaderView* header = m_Form->Grid()->header();
    // Well beyond what the code "1" needs, so any refit of this column to its contents would show
    // as a smaller width.
    const int codeWidth = header->sectionSize(Column(pcCode)) + 200;
    header->resizeSection(Column(pcCode), codeWidth);
    numbers.SetDistDecimals(9);
    // The notice is queued, so the widths change only once the events below are processed.
    m_Doc->NotifyWindows(DOCCHANGED_ALL);
    QApplication::processEvents();
    ASSERT_EQ(Text(0, pcX), QStringLiteral("1000.123456789"));
    for (int id : {pcX, pcY}) {
        const int c = Column(id);
        // Wide enough for the grid's own size hint, and strictly wider than the bare text, which
        // leaves room for cell margins.
        EXPECT_GE(header->sectionSize(c), m_Form->Grid()->sizeHintForColumn(c)) << id;
        EXPECT_GT(header->sectionSize(c),
                  m_Form->Grid()->fontMetrics().horizontalAdvance(Text(0, id)))
            << id;
    }
    EXPECT_EQ(header->sectionSize(Column(pcCode)), codeWidth);
    // Must come before the local manager goes out of scope, or the program would keep a pointer to
    // a destroyed object.
    SetBrvNoManager(previous);
}
