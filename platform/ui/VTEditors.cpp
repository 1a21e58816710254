/*
 * Edits tree cells in place, copies selected rows to the clipboard and handles the grid's keys. An
 * editor is given its tree, row and column by PrepareEdit, which has to succeed before BeginEdit;
 * EndEdit then reports the result to a callback through ReportRows, once for each affected row,
 * and hands the focus back to the tree. The clipboard part builds HTML, CSV and plain text from a
 * model and its header and puts them out together. TreeGridKeyDown moves the focused cell or opens
 * an editor from a typed key, and its page step has the same form as the value loaded from and
 * saved to an ini file.
 */
#include "platform/ui/VTEditors.h"

#include "platform/ini/IniFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {
const QString kKeySection = QStringLiteral("KeyActionOptions");
const QString kKeyDelta = QStringLiteral("pgUpDnRowRowDelta");

// Reports to the end callback: the edited row first, then every other selected row, the last
// call alone without "more follow".
template <class Params, class Call> void ReportRows(TVirtualTreeView* tree, int editedRow, Params p, Call call)
{
    // The selection is read once, before the first call, as plain row numbers, so a callback
    // should not insert or remove rows until it gets the call without MoreFollow. With rows 3, 5
    // and 8 selected and 5 edited, the calls are 5 (more), 3 (more), 8 (last).
    QList<int> rows = tree->SelectedRows();
    // With at most one row selected only the edited row is reported, even if the selected one is
    // another.
    if (rows.size() <= 1) {
        p.Node = editedRow;
        p.MoreFollow = false;
        call(p);
        return;
    }
    rows.removeAll(editedRow);
    p.Node = editedRow;
    p.MoreFollow = true;
    call(p);
    for (int i = 0; i < rows.size(); ++i) {
        p.Node = rows[i];
        p.MoreFollow = i + 1 < rows.size();
        call(p);
    }
}

void FinishOnTree(TVirtualTreeView* tree, int row, int column)
{
    if (!tree)
        return;
    tree->viewport()->update(tree->CellRect(row, column));
    tree->viewport()->update();
    // A hidden tree, or one that takes no focus, leaves the focus where it is.
    if (tree->focusPolicy() != Qt::NoFocus && tree->isVisible())
        tree->setFocus();
}
} // namespace

// ---- TVTCallProcEditor ----

bool TVTCallProcEditor::PrepareEdit(TVirtualTreeView* tree, int row, int column)
{
    // Refused before anything is stored, so the row and column of an earlier edit stay as they
    // were.
    if (m_Disabled)
        return false;
    Q_ASSERT_X(tree != nullptr, "VTEditors", "m_Tree != NULL");
    if (!tree)
        return false;
    m_Tree = tree;
    m_Node = row;
    m_Column = column;
    return true;
}

bool TVTCallProcEditor::BeginEdit()
{
    if (!m_OnBegin)
        return false;
    // The callback gets the addresses of Text1 and Text2, so what it writes there stays in the
    // editor, and EndEdit passes the same two strings on. Its return value decides whether the
    // edit begins.
    VTEditorEndEdit_CallProc_AppParams p{m_Node, m_Column, this, &Text1, &Text2, false};
    return m_OnBegin(m_Tree, p);
}

bool TVTCallProcEditor::EndEdit()
{
    if (m_OnEnd && m_Tree) {
        VTEditorEndEdit_CallProc_AppParams p{m_Node, m_Column, this, &Text1, &Text2, false};
        ReportRows(m_Tree, m_Node, p, [&](VTEditorEndEdit_CallProc_AppParams& q) { m_OnEnd(m_Tree, q); });
    }
    // Runs without an end callback too: the cell is repainted and the focus returned in either
    // case.
    FinishOnTree(m_Tree, m_Node, m_Column);
    return true;
}

// ---- TVTDropDownListEditor ----

class TVTDropDownDelegate : public QStyledItemDelegate {
public:
    // Installed only when the editor has a draw callback; painting is then left to DrawItem
    // entirely, with the model row as the item's index.
    TVTDropDownDelegate(TVTDropDownListEditor* editor, QObject* parent) : QStyledItemDelegate(parent), m_Editor(editor)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_Editor->DrawItem(painter, option, index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(std::max(s.height(), 18)); // fixed item height, room for a symbol
        return s;
    }

private:
    TVTDropDownListEditor* m_Editor;
};

namespace {
// Keys of the box: Tab and Enter accept, Escape cancels, all without a beep.
class TDropDownKeys : public QObject {
public:
    TDropDownKeys(QObject* parent, TVirtualTreeView* tree) : QObject(parent), m_Tree(tree) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad flag is not among the modifiers tested, so Enter on the keypad counts as
        // plain. Combinations with Shift, Ctrl or Alt go on to the box.
        const bool plain = !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const int key = k->key();
        if (!plain || (key != Qt::Key_Tab && key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape))
            return false;
        // Qt sends this event before the key press to ask whether the widget wants the key itself.
        // Accepting it keeps a shortcut on the same key, such as Escape, from firing, and the key
        // then arrives as an ordinary press.
        if (e->type() == QEvent::ShortcutOverride) {
            e->accept();
            return true;
        }
        if (m_Tree)
            key == Qt::Key_Escape ? m_Tree->CancelEditNodeAsync() : m_Tree->EndEditNodeAsync();
        // The press ends here, so the box does not act on the key as well.
        return true;
    }

private:
    QPointer<TVirtualTreeView> m_Tree;
};
} // namespace

TVTDropDownListEditor::TVTDropDownListEditor(const QStringList& items, int selected, TEndCallback end,
                                             TDrawItemCallback drawItem)
    : m_Items(items), m_Selected(selected), m_OnEnd(std::move(end)), m_OnDrawItem(std::move(drawItem))
{
    // Brings the index into -1 (nothing chosen) to the last item: with three items 7 becomes 2 and
    // -5 becomes -1. An empty list always ends at -1, as its size less one.
    if (m_Selected < -1)
        m_Selected = -1;
    if (m_Selected >= m_Items.size())
        m_Selected = int(m_Items.size()) - 1;
}

TVTDropDownListEditor::~TVTDropDownListEditor()
{
    // Deletion waits for the event loop, so the box outlives an event of its own that may still be
    // in progress when the editor goes.
    if (m_Combo)
        m_Combo->deleteLater();
}

bool TVTDropDownListEditor::PrepareEdit(TVirtualTreeView* tree, int row, int column)
{
    Q_ASSERT_X(tree != nullptr, "VTEditors", "m_Tree != NULL");
    if (!tree)
        return false;
    m_Tree = tree;
    m_Node = row;
    m_Column = column;
    // The box is made once, hidden, as a child of the tree's viewport, and used again by later
    // edits; the items and the choice are set anew each time.
    if (!m_Combo) {
        m_Combo = new QComboBox(tree->viewport());
        m_Combo->setObjectName(QStringLiteral("VTDropDownEditor"));
        m_Combo->hide();
        m_Combo->setFrame(false);
        m_Combo->installEventFilter(new TDropDownKeys(m_Combo, tree));
        if (m_OnDrawItem)
            m_Combo->setItemDelegate(new TVTDropDownDelegate(this, m_Combo));
    }
    m_Combo->clear();
    m_Combo->addItems(m_Items);
    // Has to follow addItems: filling an empty combo box makes its first item current, which would
    // otherwise replace a choice of -1.
    m_Combo->setCurrentIndex(m_Selected);
    return true;
}

bool TVTDropDownListEditor::BeginEdit()
{
    if (!m_Combo)
        return false;
    m_Combo->show();
    m_Combo->setFocus();
    // isVisible is false while a parent is hidden, and then the flag stays unset, so a later call
    // can still open the list.
    if (!m_PoppedUp && m_Combo->isVisible()) {
        // The list drops down by itself the first time the box is placed and visible.
        m_PoppedUp = true;
        // Queued, so the list opens only after the current call has returned to the event loop.
        // The edit may have ended by then, hence the second look at the box.
        QMetaObject::invokeMethod(
            m_Combo,
            [c = m_Combo] {
                if (c && c->isVisible())
                    c->showPopup();
            },
            Qt::QueuedConnection);
    }
    return true;
}

// The end callback is not called, so the choice is dropped; the box is hidden but kept for the
// next edit.
bool TVTDropDownListEditor::CancelEdit()
{
    if (m_Combo) {
        m_Combo->hidePopup();
        m_Combo->hide();
    }
    if (m_Tree && m_Tree->isVisible())
        m_Tree->setFocus();
    return true;
}

bool TVTDropDownListEditor::EndEdit()
{
    if (m_OnEnd && m_Tree && m_Combo) {
        VTEditorEndEdit_DropDownList_Params p;
        p.Column = m_Column;
        p.Editor = this;
        p.Items = &m_Items;
        // Read once, before the first report, so the rows of a multiple selection all get the same
        // choice; with nothing chosen the index is -1.
        p.ItemIndex = m_Combo->currentIndex();
        p.Text = m_Combo->currentText();
        ReportRows(m_Tree, m_Node, p, [&](VTEditorEndEdit_DropDownList_Params& q) { m_OnEnd(m_Tree, q); });
    }
    if (m_Combo) {
        m_Combo->hidePopup();
        m_Combo->hide();
    }
    FinishOnTree(m_Tree, m_Node, m_Column);
    return true;
}

QRect TVTDropDownListEditor::GetBounds() const
{
    return m_Combo ? m_Combo->geometry() : QRect();
}

// Only the top and height of the rectangle are used. Left and width come from the header section
// of the edited column, with MinWidth as the least width and the header's height as the least
// height.
void TVTDropDownListEditor::SetBounds(const QRect& r)
{
    if (!m_Combo || !m_Tree)
        return;
    QHeaderView* h = m_Tree->header();
    const int left = h->sectionViewportPosition(m_Column);
    const int width = std::max(h->sectionSize(m_Column), MinWidth);
    const int height = std::max(m_Tree->HeaderHeight(), r.height());
    m_Combo->setGeometry(left, r.top(), width, height);
    // the list is as wide as its widest item
    int widest = 0;
    const QFontMetrics fm(m_Tree->font());
    for (const QString& s : m_Items)
        widest = std::max(widest, fm.horizontalAdvance(s));
    // The list gets the widest text plus 32, but is not narrower than the box. For a box of 100
    // and a text of 150 it is 32 + max(68, 150) = 182; for a text of 40 it stays 100.
    const int listWidth = 32 + std::max(m_Combo->width() - 32, widest);
    if (listWidth > 0 && m_Combo->view())
        m_Combo->view()->setMinimumWidth(listWidth);
}

void TVTDropDownListEditor::DrawItem(QPainter* painter, const QStyleOptionViewItem& option, int index)
{
    Q_ASSERT_X(bool(m_OnDrawItem), "VTEditors", "m_OnDrawItem != NULL");
    if (!m_OnDrawItem)
        return;
    VTEditorDrawItem_DropDownList_Params p;
    p.Node = m_Node;
    p.Column = m_Column;
    p.Editor = this;
    p.Items = &m_Items;
    p.ItemIndex = index;
    // An index outside the list gives an empty text rather than a read past its end; the index
    // itself is passed on unchanged.
    p.ItemText = index >= 0 && index < m_Items.size() ? m_Items[index] : QString();
    p.Canvas = painter;
    p.Selected = option.state & QStyle::State_Selected;
    p.Rect = option.rect;
    m_OnDrawItem(m_Tree, p);
}

// ---- TOpaquePanel ----

TOpaquePanel::TOpaquePanel(QWidget* owner, TVirtualTreeView* tree) : QFrame(owner), m_Tree(tree)
{
    // Paints the panel's own background, so the tree underneath does not show through.
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
}

// ---- clipboard ----

namespace {
QString CsvField(const QString& s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n'))
        return s;
    QString q = s;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too: a"b,c becomes "a""b,c".
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}
} // namespace

STreeClipboardTexts TreeSelectionTexts(TVirtualTreeView* tree, const QList<int>& rows)
{
    return tree ? ItemViewSelectionTexts(tree->model(), tree->header(), rows) : STreeClipboardTexts{};
}

STreeClipboardTexts ItemViewSelectionTexts(QAbstractItemModel* m, QHeaderView* h, const QList<int>& rows)
{
    STreeClipboardTexts out;
    if (!m || !h)
        return out;
    // Collects logical column numbers in the order the header shows them, leaving out hidden ones,
    // so the copy matches the screen after columns were moved. Headings and cells both run over
    // this list, which keeps them aligned.
    QList<int> columns;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!h->isSectionHidden(c))
            columns.append(c);
    }
    QString html = QStringLiteral("<html><body><table border=\"1\">\n<tr>");
    QStringList csvHead, textHead;
    for (int c : columns) {
        const QString t = m->headerData(c, Qt::Horizontal).toString();
        html += QStringLiteral("<th>") + t.toHtmlEscaped() + QStringLiteral("</th>");
        csvHead << CsvField(t);
        textHead << t;
    }
    html += QStringLiteral("</tr>\n");
    QString csv = csvHead.join(u',') + u'\n';
    QString text = textHead.join(u'\t') + u'\n';
    // Rows come out in the order given and are looked up at the model's top level. With no rows
    // the texts still hold the heading line.
    for (int r : rows) {
        html += QStringLiteral("<tr>");
        QStringList csvRow, textRow;
        for (int c : columns) {
            const QString t = m->index(r, c).data().toString();
            html += QStringLiteral("<td>") + t.toHtmlEscaped() + QStringLiteral("</td>");
            csvRow << CsvField(t);
            textRow << t;
        }
        html += QStringLiteral("</tr>\n");
        csv += csvRow.join(u',') + u'\n';
        text += textRow.join(u'\t') + u'\n';
    }
    html += QStringLiteral("</table></body></html>\n");
    out.Html = html;
    out.Csv = csv;
    out.Text = text;
    return out;
}

void CopyTreeToClipboard(TVirtualTreeView* tree)
{
    if (!tree || tree->SelectedCount() == 0)
        return;
    // During an edit the copy concerns the text marked in the editor, not the selected rows. If no
    // line edit is found, nothing is copied and the clipboard keeps its content.
    if (tree->IsEditing()) {
        QWidget* f = QApplication::focusWidget();
        if (auto* link = dynamic_cast<TVTStringEditLink*>(tree->EditLink()); link && link->Editor())
            link->Editor()->copy();
        else if (auto* edit = qobject_cast<QLineEdit*>(f))
            edit->copy();
        else if (auto* combo = qobject_cast<QComboBox*>(f); combo && combo->lineEdit())
            combo->lineEdit()->copy();
        return;
    }
    PutTextsOnClipboard(TreeSelectionTexts(tree, tree->SelectedRows()));
}

void PutTextsOnClipboard(const STreeClipboardTexts& t)
{
    auto* data = new QMimeData;
    // The three forms go into one object because setMimeData replaces the whole clipboard content;
    // the pasting program picks the form it understands. The clipboard takes ownership of the
    // object.
    data->setHtml(t.Html);
    data->setData(QStringLiteral("text/csv"), t.Csv.toUtf8());
    data->setText(t.Text);
    QApplication::clipboard()->setMimeData(data);
}

// ---- page step ----

int LoadTreePageRowDelta(const QString& iniPath)
{
    // TreeGridKeyDown takes a step of zero or less as none, so -1 leaves the page keys to the
    // tree.
    if (iniPath.isEmpty() || !QFileInfo::exists(iniPath))
        return -1;
    return TIniFile(iniPath).ReadInteger(kKeySection, kKeyDelta, -1);
}

bool SaveTreePageRowDelta(const QString& iniPath, int value)
{
    TIniFile ini(iniPath);
    return ini.WriteInteger(kKeySection, kKeyDelta, value);
}

// ---- keys ----

void TreeGridKeyDown(TVirtualTreeView* tree, int& key, Qt::KeyboardModifiers shift, int rowDelta, bool& letThrough,
                     const QString& keyText)
{
    // On return true means the key is left to the tree, false that it is used up. Keys with Alt or
    // Ctrl are let through here.
    letThrough = true;
    if (!tree || !tree->model() || (shift & (Qt::AltModifier | Qt::ControlModifier)))
        return;
    const bool noMods = !(shift & (Qt::ShiftModifier | Qt::KeypadModifier));
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        letThrough = false;
        const int col = tree->FocusedColumn();
        if (key == Qt::Key_Backtab || (shift & Qt::ShiftModifier)) {
            // Going back stops at column 1, so these keys do not reach column 0 from the right.
            // The key is used up at either end as well, which keeps the focus inside the tree.
            if (col > 1)
                tree->SetFocusedColumn(col - 1);
        } else if (col + 1 < tree->model()->columnCount()) {
            tree->SetFocusedColumn(col + 1);
        }
        return;
    }
    // With Shift held the page keys are let through to the tree.
    if ((key == Qt::Key_PageUp || key == Qt::Key_PageDown) && !(shift & Qt::ShiftModifier) && rowDelta > 0) {
        letThrough = false;
        const int rows = tree->model()->rowCount();
        if (rows == 0)
            return;
        int row = tree->FocusedRow();
        if (row < 0)
            row = key == Qt::Key_PageUp ? 0 : rows - 1;
        else
            row = key == Qt::Key_PageUp ? std::max(0, row - rowDelta) : std::min(rows - 1, row + rowDelta);
        const int col = std::max(0, tree->FocusedColumn());
        const QModelIndex to = tree->model()->index(row, col);
        // When the target is already current, at the first or last row for instance, the selection
        // is left alone, so several selected rows stay selected.
        if (to != tree->currentIndex())
            tree->selectionModel()->setCurrentIndex(to,
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->scrollTo(to);
        tree->viewport()->update();
        return;
    }
    const bool keypad = shift & Qt::KeypadModifier;
    // Backspace counts only without Shift and the keypad flag; the other keys start an edit with
    // either of them.
    const bool starts = (key == Qt::Key_Backspace && noMods) || key == Qt::Key_Space || key == Qt::Key_Plus ||
                        key == Qt::Key_Minus || (key >= Qt::Key_0 && key <= Qt::Key_9) ||
                        (key >= Qt::Key_A && key <= Qt::Key_Z);
    if (!starts)
        return;
    // Set before the edit is tried, so the key is used up even if no cell has the focus or the
    // tree refuses the edit.
    letThrough = false;
    const int row = tree->FocusedRow(), col = tree->FocusedColumn();
    if (row < 0 || col < 0 || !tree->EditNode(row, col))
        return;
    auto* link = dynamic_cast<TVTStringEditLink*>(tree->EditLink());
    QLineEdit* edit = link ? link->Editor() : qobject_cast<QLineEdit*>(QApplication::focusWidget());
    // An editor without a line edit, such as the drop-down box, stays open but does not receive
    // the typed character.
    if (!edit)
        return;
    // The editor starts from the typed key instead of the cell's text.
    if (key == Qt::Key_Backspace) {
        // Deletes the marked text if there is some, else the character left of the cursor, so the
        // result depends on how the editor opened.
        edit->backspace();
    } else if (key == Qt::Key_Space) {
        edit->clear();
    } else if (key == Qt::Key_Plus) {
        edit->setText(QStringLiteral("+"));
    } else if (key == Qt::Key_Minus) {
        edit->setText(QStringLiteral("-"));
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        edit->setText(QString(QChar(u'0' + (key - Qt::Key_0))));
    } else {
        // The key's own text when it has one: the system has applied Caps Lock and Shift to it
        // (lower case when they agree). Without one, Shift alone decides.
        const QString letter = QString(QChar(u'a' + (key - Qt::Key_A)));
        // Used only if it is the same letter apart from case: Shift+A with Caps Lock on arrives as
        // "a" and is entered so. With an empty text or another script's letter, Shift alone
        // chooses between "a" and "A".
        if (keyText.size() == 1 && keyText[0].toLower() == letter[0])
            edit->setText(keyText);
        else
            edit->setText(shift & Qt::ShiftModifier ? letter.toUpper() : letter);
    }
    Q_UNUSED(keypad);
}
