/*
 * Runs an editable grid over records that the derived dialog owns, either in a window of its own
 * or on a host's page. The model keeps just a row count and height and asks the dialog for each
 * text. On first show or on Embed the order is SetupGrid, FillRows, SelectOnly, UpdateButtons,
 * since building the columns comes before the rows are filled in. Selection flows both ways:
 * SelectionChanged writes it into the records, and FillRows restores it from them. m_Busy and
 * m_Destroying silence the grid's handlers while this class itself changes the grid or goes away.
 */
#include "dialogs/entityprops/EntityListDlgBase.h"

#include "app/core/LangSupport.h"
#include "platform/ui/VTEditors.h"
#include "platform/ui/VirtualTreeView.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The grid's view of the dialog's records.
class TListDlgModel : public QAbstractTableModel {
public:
    explicit TListDlgModel(TEntityListDlgBase* dlg) : QAbstractTableModel(dlg), m_Dlg(dlg) {}
    // The count is the one last given to SetRows, not the live RecordCount, so the view learns of
    // a new count through a model reset.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_Rows; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_Dlg->Columns().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_Rows)
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_Dlg->CellText(index.row(), index.column());
        // The width of -1 leaves the column's width open; only the height is prescribed.
        if (role == Qt::SizeHintRole && m_RowHeight > 0)
            return QSize(-1, m_RowHeight);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(GridColumnAlignment(m_Dlg->Columns()[size_t(index.column())].Align) |
                                       Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= int(m_Dlg->Columns().size()))
            return {};
        if (role == Qt::DisplayRole)
            return LoadLangString(m_Dlg->Columns()[size_t(section)].CaptionId);
        return {};
    }
    void SetRows(int n)
    {
        // A reset makes the view drop its selection and current row, which is why FillRows selects
        // again from the records afterwards.
        beginResetModel();
        m_Rows = n;
        endResetModel();
    }
    // The columns of the header table again, and no rows.
    void ResetColumns()
    {
        beginResetModel();
        m_Rows = 0;
        endResetModel();
    }
    void Changed()
    {
        // Without rows there is no valid last index to report, so nothing is sent.
        if (m_Rows > 0)
            emit dataChanged(index(0, 0), index(m_Rows - 1, columnCount() - 1));
    }

    void SetRowHeight(int h) { m_RowHeight = h; }

private:
    TEntityListDlgBase* m_Dlg;
    int m_Rows = 0;
    int m_RowHeight = 0;
};

// The derived part does not exist yet here, so its virtual functions are only wired into
// callbacks. Rows and columns wait for showEvent or Embed.
TEntityListDlgBase::TEntityListDlgBase(QWidget* owner, std::vector<SGridHeaderDef>& headers,
                                       const QString& layoutFile, const QString& layoutSection, const char* name)
    : QDialog(owner), m_Layout(headers, layoutFile, layoutSection)
{
    setObjectName(QString::fromLatin1(name));
    setMinimumWidth(680);
    setMaximumWidth(680);
    setMinimumHeight(452);
    auto* top = new QVBoxLayout(this);
    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    PanelLayout = new QVBoxLayout(BottomPanel);
    PanelLayout->setContentsMargins(0, 0, 0, 0);
    Grid = new TVirtualTreeView(BottomPanel);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->SetEditDelay(200);
    m_Model = new TListDlgModel(this);
    Grid->setModel(m_Model);
    // The columns' widths are the user's: the last one does not stretch over what they chose.
    Grid->header()->setStretchLastSection(false);
    // The last argument tells the layout whether the width changed during a rebuild or teardown
    // rather than by the user's hand. The connection is kept so that the destructor can cut it.
    m_ResizeHook = connect(Grid->header(), &QHeaderView::sectionResized, this, [this](int position, int, int width) {
        m_Layout.ColumnResized(position, width, m_Busy || m_Destroying);
    });
    PanelLayout->addWidget(Grid, 1);
    top->addWidget(BottomPanel, 1);
    auto* strip = new QHBoxLayout;
    strip->addStretch(1);
    btnOk = new QPushButton(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    strip->addWidget(btnOk);
    strip->addWidget(btnCancel);
    top->addLayout(strip);
    // The open cell editor is finished first, so its text reaches the records before the dialog
    // closes; Cancel skips this step.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        EndCellEdit();
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    Grid->OnEditing = [this](int row, int column) { return !m_Busy && !m_Destroying && CanEdit(row, column); };
    Grid->OnNewText = [this](int row, int column, const QString& text) {
        if (!m_Busy && !m_Destroying)
            NewText(row, column, text);
    };
    Grid->OnCreateEditor = [this](int row, int column) { return CreateEditor(row, column); };
    Grid->OnKeyAction = [this](QKeyEvent* e) {
        if (m_Busy || m_Destroying)
            return false;
        // The flag starts as true and its opposite is returned, so a key that the helper lets
        // through gives the same false as the busy case above.
        int key = e->key();
        bool through = true;
        TreeGridKeyDown(Grid, key, e->modifiers(), -1, through, e->text());
        return !through;
    };
    // These connections have to follow setModel, which gives the view a new selection model; one
    // made earlier would listen to the old object.
    connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                if (!m_Busy && !m_Destroying)
                    FocusChanged(now.isValid() ? now.row() : -1);
            });

    PopupMenu = new QMenu(this);
    // The actions get their texts later, from ApplyFormTexts.
    actSelectAll = PopupMenu->addAction(QString(), this, [this] { SelectAllRows(); });
    actUnselectAll = PopupMenu->addAction(QString(), this, [this] { UnselectAllRows(); });
    actInvertSelection = PopupMenu->addAction(QString(), this, [this] { InvertSelection(); });
    PopupMenu->addSeparator();
    actCopy = PopupMenu->addAction(QString(), this, [this] { CopyRows(); });
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(Grid->viewport()->mapToGlobal(p)); });
}

TEntityListDlgBase::~TEntityListDlgBase()
{
    // Set before the grid loses its model, so that handlers called during the teardown return
    // without reaching the derived dialog, which is already destroyed.
    m_Destroying = true;
    disconnect(m_ResizeHook);
    // The grid outlives this object (it is a child widget, deleted later, or sits on another
    // dialog's page) and its header still asks the model for captions: the model answers from
    // this object, so the grid lets go of it first.
    if (Grid)
        Grid->setModel(nullptr);
}

void TEntityListDlgBase::ReleasePanel()
{
    // With the flag set first, text from a cell still open cannot reach the records any more; the
    // edit is cancelled, not accepted. Grid is used unchecked, so this may run only once.
    m_Destroying = true;
    if (Grid->IsEditing())
        Grid->CancelEditNode();
    // The grid is a child of this panel and is deleted with it. Both pointers are cleared so that
    // the destructor and EndCellEdit skip the grid.
    delete BottomPanel;
    BottomPanel = nullptr;
    Grid = nullptr;
}

void TEntityListDlgBase::ApplyFormTexts(int captionId, int okId, int cancelId, int selectAllId, int unselectAllId,
                                        int invertId, int copyId)
{
    setWindowTitle(LoadLangString(captionId));
    btnOk->setText(LoadLangString(okId));
    btnCancel->setText(LoadLangString(cancelId));
    actSelectAll->setText(LoadLangString(selectAllId));
    actUnselectAll->setText(LoadLangString(unselectAllId));
    actInvertSelection->setText(LoadLangString(invertId));
    actCopy->setText(LoadLangString(copyId));
}

IVTEditLink* TEntityListDlgBase::CreateEditor(int, int)
{
    return nullptr; // the plain text editor
}

void TEntityListDlgBase::FocusChanged(int)
{
    UpdateButtons();
}

// Leaves the grid without rows, so FillRows has to follow.
void TEntityListDlgBase::SetupGrid()
{
    m_Busy = true;
    m_Model->SetRows(0);
    // Tall enough for the editors the cells open.
    QComboBox combo;
    // The two editors are never shown; they only give their preferred heights in the grid's font.
    // With hints of 24 for the box and 22 for the line, the row height is max(24, 22 + 1) = 24.
    combo.setFont(Grid->font());
    combo.addItem(QStringLiteral("|"));
    QLineEdit edit;
    edit.setFont(Grid->font());
    edit.setText(QStringLiteral("|"));
    const int height = std::max(combo.sizeHint().height(), edit.sizeHint().height() + 1);
    m_Model->SetRowHeight(height);
    m_Busy = false;
    BuildColumns();
}

void TEntityListDlgBase::BuildColumns()
{
    // The host decides between the embedded and the standalone layout, so m_Host must be set
    // before the columns are built.
    m_Layout.SetEmbedded(m_Host != nullptr);
    m_Layout.BuildColumns(Grid->header(), m_Busy, [this] { m_Model->ResetColumns(); });
}

bool TEntityListDlgBase::SaveGridLayout()
{
    m_Layout.SetEmbedded(m_Host != nullptr);
    return m_Layout.SaveGridLayout();
}

void TEntityListDlgBase::FillRows()
{
    // While the flag is set, the selection made below is not written back into the records it was
    // read from.
    m_Busy = true;
    const int n = RecordCount();
    // The model is reset only for a new count; with the same count the current row and scroll
    // position survive the refill.
    if (m_Model->rowCount() != n)
        m_Model->SetRows(n);
    QItemSelection sel;
    for (int i = 0; i < n; ++i)
        if (RecordSelected(i))
            sel.select(m_Model->index(i, 0), m_Model->index(i, m_Model->columnCount() - 1));
    Grid->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    // Needed even when the count is unchanged, because the texts of the records may have changed.
    m_Model->Changed();
    m_Busy = false;
    Grid->viewport()->update();
}

void TEntityListDlgBase::RepaintRows()
{
    m_Model->Changed();
    Grid->viewport()->update();
}

void TEntityListDlgBase::SelectionChanged()
{
    if (m_Busy || m_Destroying)
        return;
    QList<int> rows = Grid->SelectedRows();
    // Every record is set, selected or not, so a row that left the selection is cleared as well.
    // UpdateButtons comes after this because it may count the selected records.
    for (int i = 0; i < RecordCount(); ++i)
        SetRecordSelected(i, rows.contains(i));
    UpdateButtons();
}

std::vector<int> TEntityListDlgBase::SelectedRecords() const
{
    std::vector<int> out;
    for (int i = 0; i < RecordCount(); ++i)
        if (RecordSelected(i))
            out.push_back(i);
    return out;
}

void TEntityListDlgBase::SelectOnly(int row)
{
    if (row < 0 || row >= m_Model->rowCount())
        return;
    const QModelIndex at = m_Model->index(row, 0);
    // Called outside a busy phase, this triggers SelectionChanged and FocusChanged, so the records
    // follow the new selection.
    Grid->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Grid->scrollTo(at);
}

void TEntityListDlgBase::Embed(QWidget* host, QWidget* parent)
{
    hide();
    // Set before SetupGrid, so that the embedded layout is chosen; it also keeps showEvent from
    // setting the list up a second time.
    m_Host = host;
    if (parent) {
        BottomPanel->setParent(parent);
        if (!parent->layout())
            new QVBoxLayout(parent);
        // Only a box layout can take the panel at the top; any other kind gets it added in its own
        // way.
        if (auto* box = qobject_cast<QVBoxLayout*>(parent->layout()))
            box->insertWidget(0, BottomPanel, 1); // above what the page already shows
        else
            parent->layout()->addWidget(BottomPanel);
        // Changing the parent hides a widget in Qt, so the panel has to be shown again.
        BottomPanel->show();
    }
    SetupGrid();
    FillRows();
    // Replaces whatever selection FillRows restored with the first row alone; an empty list is
    // left without one.
    if (RecordCount() > 0)
        SelectOnly(0);
    UpdateButtons();
}

void TEntityListDlgBase::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once: showing again after a pick keeps the rows as they are.
    if (m_Host || m_SetUp)
        return;
    m_SetUp = true;
    SetupGrid();
    FillRows();
    if (RecordCount() > 0)
        SelectOnly(0);
    UpdateButtons();
}

void TEntityListDlgBase::EndCellEdit()
{
    // Grid is null once ReleasePanel has run.
    if (Grid && Grid->IsEditing())
        Grid->EndEditNode();
}

void TEntityListDlgBase::SelectAllRows()
{
    Grid->selectAll();
    // A changed selection has already updated the buttons through SelectionChanged; this call
    // covers the case where nothing changed, as with an empty list.
    UpdateButtons();
}

void TEntityListDlgBase::UnselectAllRows()
{
    Grid->selectionModel()->clearSelection();
    UpdateButtons();
}

void TEntityListDlgBase::InvertSelection()
{
    // With no rows this range is invalid, so it is applied only after the count check. Of four
    // rows with row 1 selected, the toggle leaves 0, 2 and 3 selected.
    QItemSelection all(m_Model->index(0, 0), m_Model->index(m_Model->rowCount() - 1, m_Model->columnCount() - 1));
    if (m_Model->rowCount() > 0)
        Grid->selectionModel()->select(all, QItemSelectionModel::Toggle);
    UpdateButtons();
}

void TEntityListDlgBase::CopyRows()
{
    // During an edit the editor's whole text is copied, not the rows. An editor that is not a
    // string editor leaves the clipboard as it was.
    if (Grid->IsEditing()) {
        if (auto* link = dynamic_cast<TVTStringEditLink*>(Grid->EditLink()))
            QApplication::clipboard()->setText(link->Editor()->text());
        return;
    }
    CopyTreeToClipboard(Grid);
}
