/*
 * Drives cell editing, key handling, row copying and a stored page step of a grid through the
 * public calls a window would use. Most tests build one fixture: a shown tree over a 6 by 3 model,
 * whose OnNewText hook records an accepted text as "row:column:text". Editors come from
 * OnCreateEditor when a test sets it; otherwise the tests find a string editor. Keys reach
 * TreeGridKeyDown through OnKeyAction or by a direct call, and its through flag tells whether the
 * key is left to others. Widgets, focus and the clipboard need a running QApplication.
 */
#include "platform/ui/VTEditors.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// A tree over a small table, shown, with a column 20 pixels wide.
struct TTreeFixture {
    // Declared before the tree so that it is destroyed after it: the view never outlives the model
    // it shows.
    QStandardItemModel model{6, 3};
    TVirtualTreeView tree;
    QStringList newTexts;
    TTreeFixture()
    {
        model.setHorizontalHeaderLabels({"A", "B", "C"});
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 3; ++c)
                model.setItem(r, c, new QStandardItem(QStringLiteral("%1,%2").arg(r).arg(c)));
        // Holds both a comma and quotes, so the copy test can check CSV quoting and HTML escaping
        // on one cell.
        model.item(2, 1)->setText(QStringLiteral("a,\"b\""));
        tree.setModel(&model);
        // Narrow on purpose: an editor opened in column 1 cannot get a usable width from its cell.
        tree.header()->resizeSection(1, 20);
        tree.resize(400, 300);
        tree.OnNewText = [this](int r, int c, const QString& t) {
            newTexts << QStringLiteral("%1:%2:%3").arg(r).arg(c).arg(t);
        };
        tree.show();
    }
    // Replaces the selection instead of adding to it. The Rows flag widens the index in column 0
    // to the whole row, and the current cell is not set here.
    void SelectRows(std::initializer_list<int> rows)
    {
        tree.selectionModel()->clearSelection();
        for (int r : rows)
            tree.selectionModel()->select(model.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};
} // namespace

TEST(TreeGridEditors, DropDownClampsItsSelectionAndKeepsAMinimumWidth)
{
    // With three items the valid indexes are 0 to 2: 7 is cut to the last one, 2, while -5 becomes
    // -1, which a combo box uses for no selection.
    struct {
        int given, expected;
    } cases[] = {{7, 2}, {-5, -1}, {1, 1}, {-1, -1}};
    for (auto c : cases) {
        auto* e = new TVTDropDownListEditor({"a", "b", "c"}, c.given, {});
        EXPECT_EQ(e->GetSelectedIndex(), c.expected) << c.given;
        // No tree ever took this editor, so the test gives back the reference that came with new.
        e->Release();
    }
    TTreeFixture f;
    auto* e = new TVTDropDownListEditor({"uno", "due"}, 1, {});
    f.tree.OnCreateEditor = [&](int, int) {
        // The tree takes over one reference to the editor it is handed. The extra one keeps e
        // valid for the test until its own Release after the cancel; the factories below that
        // return a new editor directly need none.
        e->AddRef();
        return e;
    };
    ASSERT_TRUE(f.tree.EditNode(1, 1));
    // Column 1 is 20 pixels wide, so this width comes from the minimum and not from the cell.
    EXPECT_EQ(e->GetBounds().width(), TVTDropDownListEditor::MinWidth);
    EXPECT_EQ(e->ComboBox()->currentIndex(), 1);
    f.tree.CancelEditNode();
    e->Release();
}

TEST(TreeGridEditors, EndingWithFourSelectedRowsReportsEachOnceTheLastWithoutMoreFollow)
{
    TTreeFixture f;
    f.SelectRows({0, 2, 3, 5});
    std::vector<std::pair<int, bool>> calls;
    f.tree.OnCreateEditor = [&](int, int) {
        return new TVTDropDownListEditor({"x", "y"}, 0, [&](TVirtualTreeView*, VTEditorEndEdit_DropDownList_Params& p) {
            calls.push_back({p.Node, p.MoreFollow});
        });
    };
    ASSERT_TRUE(f.tree.EditNode(3, 0));
    f.tree.EndEditNode();
    // The edited row comes first, then the other selected rows from the top: 3, 0, 2, 5. Row 3 is
    // not repeated when its turn in the selection comes, and the flag turns false at row 5, so a
    // handler can put off its final work until then.
    const std::vector<std::pair<int, bool>> expected = {{3, true}, {0, true}, {2, true}, {5, false}};
    EXPECT_EQ(calls, expected);

    // one row selected: one call without more-follow; the call-proc editor alike
    f.SelectRows({4});
    calls.clear();
    f.tree.OnCreateEditor = [&](int, int) {
        // The first callback decides whether editing starts, the second runs when it ends;
        // returning true lets EditNode succeed.
        return new TVTCallProcEditor([](TVirtualTreeView*, VTEditorEndEdit_CallProc_AppParams&) { return true; },
                                     [&](TVirtualTreeView*, VTEditorEndEdit_CallProc_AppParams& p) {
                                         calls.push_back({p.Node, p.MoreFollow});
                                     });
    };
    ASSERT_TRUE(f.tree.EditNode(4, 0));
    f.tree.EndEditNode();
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{4, false}}));
    // a call-proc editor without a begin callback edits nothing
    f.tree.OnCreateEditor = [](int, int) { return new TVTCallProcEditor({}, {}); };
    // A refused start must also leave no editing state behind, hence the check of IsEditing as
    // well.
    EXPECT_FALSE(f.tree.EditNode(4, 0));
    EXPECT_FALSE(f.tree.IsEditing());
}

TEST(TreeGridEditors, TypingStartsEditingWithTheKeyAndShiftTabStopsAtColumnOne)
{
    TTreeFixture f;
    f.tree.setFocus();
    f.tree.setCurrentIndex(f.model.index(1, 2));
    f.tree.OnKeyAction = [&](QKeyEvent* e) {
        int key = e->key();
        bool through = true;
        TreeGridKeyDown(&f.tree, key, e->modifiers(), -1, through, e->text());
        // The hook's answer is the reverse of the flag: true means the key was used up and the
        // view must not handle it too.
        return !through;
    };
    QTest::keyClick(&f.tree, Qt::Key_A);
    ASSERT_TRUE(f.tree.IsEditing());
    auto* edit = f.tree.findChild<QLineEdit*>(QStringLiteral("VTStringEditor"));
    ASSERT_NE(edit, nullptr);
    // The typed key replaces the cell's old text "1,2" instead of being added to it.
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    // Sent to the line edit, which has taken over the typing; the tree's own key hook is not the
    // target here.
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.newTexts, QStringList({"1:2:a"}));

    // As a keyboard sends it: Shift gives the key the text "A".
    QTest::sendKeyEvent(QTest::Click, &f.tree, Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
    ASSERT_TRUE(f.tree.IsEditing());
    edit = dynamic_cast<TVTStringEditLink*>(f.tree.EditLink())->Editor(); // the old one may linger
    EXPECT_EQ(edit->text(), QStringLiteral("A"));
    f.tree.CancelEditNode();

    f.tree.setCurrentIndex(f.model.index(1, 1));
    // Qt reports Shift+Tab as Key_Backtab. From column 1 the focus stays where it is and does not
    // enter column 0.
    QTest::keyClick(&f.tree, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(f.tree.FocusedColumn(), 1);
    QTest::keyClick(&f.tree, Qt::Key_Tab);
    EXPECT_EQ(f.tree.FocusedColumn(), 2);
    QTest::keyClick(&f.tree, Qt::Key_Tab); // no column after the last
    EXPECT_EQ(f.tree.FocusedColumn(), 2);
}

// In a dialog, Tab goes to the focus chain before the grid sees it: a grid that takes Tab moves
// one cell, and a Tab typed in the cell editor accepts the value and moves on.
TEST(TreeGridEditors, TabInADialogMovesOneCellAndAcceptsTheEdit)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    // Four columns leave room to the right of column 2, so the moves below are not stopped by the
    // last column.
    QStandardItemModel model(3, 4);
    auto* tree = new TVirtualTreeView;
    tree->setModel(&model);
    auto* button = new QPushButton(QStringLiteral("OK"));
    // The layout belongs to the dialog, so adding the widgets makes the dialog their parent, and
    // it deletes them.
    layout->addWidget(tree);
    layout->addWidget(button);
    QStringList newTexts;
    tree->OnNewText = [&](int r, int c, const QString& t) { newTexts << QStringLiteral("%1:%2:%3").arg(r).arg(c).arg(t); };
    tree->OnKeyAction = [&](QKeyEvent* e) {
        int key = e->key();
        bool through = true;
        TreeGridKeyDown(tree, key, e->modifiers(), -1, through, e->text());
        return !through;
    };
    dialog.show();
    dialog.activateWindow();
    // Activation comes later from the window system, and hasFocus is false in a window that is not
    // active, so the focus checks would mean nothing without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    tree->setFocus();
    tree->setCurrentIndex(model.index(1, 1));

    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_EQ(tree->FocusedColumn(), 2);
    EXPECT_FALSE(button->hasFocus());
    QTest::keyClick(tree, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tree->FocusedColumn(), 1);

    QTest::keyClick(tree, Qt::Key_7);
    ASSERT_TRUE(tree->IsEditing());
    auto* edit = dynamic_cast<TVTStringEditLink*>(tree->EditLink())->Editor();
    // One Tab does two things in order: it stores "7" in cell 1,1, then moves the focus to column
    // 2.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(newTexts, QStringList({"1:1:7"}));
    EXPECT_EQ(tree->FocusedColumn(), 2);

    // a grid that leaves Tab to the dialog still passes the focus on
    tree->OnKeyAction = nullptr;
    QTest::keyClick(tree, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
}

TEST(TreeGridEditors, CopyPutsHtmlCsvAndTextOfTheSelectedRows)
{
    TTreeFixture f;
    f.SelectRows({2, 4});
    CopyTreeToClipboard(&f.tree);
    const QMimeData* d = QApplication::clipboard()->mimeData();
    ASSERT_NE(d, nullptr);
    // Plain text has a header line, tabs between cells and a newline after the last row too;
    // quotes and commas stay as they are.
    EXPECT_EQ(d->text(), QStringLiteral("A\tB\tC\n2,0\ta,\"b\"\t2,2\n4,0\t4,1\t4,2\n"));
    // The data cells all contain a comma and so are quoted, with inner quotes doubled: a,"b"
    // becomes "a,""b""". The headers need no quotes and get none.
    EXPECT_EQ(QString::fromUtf8(d->data(QStringLiteral("text/csv"))),
              QStringLiteral("A,B,C\n\"2,0\",\"a,\"\"b\"\"\",\"2,2\"\n\"4,0\",\"4,1\",\"4,2\"\n"));
    EXPECT_TRUE(d->html().contains(QStringLiteral("<td>a,&quot;b&quot;</td>")));

    // while a cell is edited the editor copies its selected text instead
    ASSERT_TRUE(f.tree.EditNode(4, 0));
    auto* edit = f.tree.findChild<QLineEdit*>(QStringLiteral("VTStringEditor"));
    edit->setText(QStringLiteral("solo"));
    edit->selectAll();
    CopyTreeToClipboard(&f.tree);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("solo"));
    f.tree.CancelEditNode();
}

TEST(TreeGridEditors, PageStepIsReadFromTheKeyOptions)
{
    const QString path = TestHome() + QStringLiteral("/kao_test.ini");
    // A file left by an earlier run would supply its own value, and the -1 expected for a missing
    // file would not be seen.
    QFile::remove(path);
    EXPECT_EQ(LoadTreePageRowDelta(path), -1);
    ASSERT_TRUE(SaveTreePageRowDelta(path, 25));
    EXPECT_EQ(LoadTreePageRowDelta(path), 25);
    QFile::remove(path);
}

TEST(TreeGridEditors, ALetterStartsTheEditorWithTheCaseTheSystemGaveIt)
{
    // The key's text carries Caps Lock and Shift as the system applied them: Caps Lock with
    // Shift types a lower-case letter.
    struct {
        Qt::KeyboardModifiers mods;
        const char* text;
        const char* expected;
    } cases[] = {
        {Qt::NoModifier, "a", "a"},           // neither
        {Qt::ShiftModifier, "a", "a"},        // Caps Lock and Shift
        {Qt::ShiftModifier, "A", "A"},        // Shift alone
        {Qt::NoModifier, "A", "A"},           // Caps Lock alone
        {Qt::ShiftModifier, "", "A"},         // no text: Shift decides
        {Qt::NoModifier, "", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(int(c.mods)));
        // A fresh fixture for each case, so no editor or text from the case before can be mistaken
        // for this one's.
        TTreeFixture f;
        f.tree.setCurrentIndex(f.model.index(1, 2));
        int key = Qt::Key_A;
        bool through = true;
        // Called directly, not through a key event, so that text and modifiers can be combined
        // freely, such as Shift with "a" or with no text at all.
        TreeGridKeyDown(&f.tree, key, c.mods, -1, through, QString::fromLatin1(c.text));
        EXPECT_FALSE(through);
        ASSERT_TRUE(f.tree.IsEditing());
        auto* link = dynamic_cast<TVTStringEditLink*>(f.tree.EditLink());
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->Editor()->text(), QString::fromLatin1(c.expected));
        f.tree.CancelEditNode();
    }
}
