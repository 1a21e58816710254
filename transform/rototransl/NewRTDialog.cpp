/*
 * Lets the user edit couples of source and destination points in a grid and recomputes the
 * transformation after each change. The couples live in the object taken from the params; the grid
 * model holds only a row count and asks the dialog for its texts, so an edit goes to the object,
 * then through Recalculate, then to a repaint. The grid has one extra row below the couples, and
 * editing or picking there appends a couple. m_Building mutes the handlers while the code itself
 * changes the grid. OK opens an options dialog and hands its choices back through the params.
 */
#include "transform/rototransl/NewRTDialog.h"

#include "document/IInOutManager.h"
#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VTEditors.h"
#include "platform/ui/VirtualTreeView.h"
#include "transform/reports/dmRprt_NewRT.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl/NewRTOptionsDialog.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Indexed by the position in the method combo box, so item 3 computes kind 11. The entries and the
// eight captions added in the constructor must keep the same order, or the dialog would compute
// another method than the one it shows.
constexpr int kMethodKinds[8] = {14, 15, 16, 11, 8, 20, 17, 18};

struct SColumnDef {
    int id, caption, width;
    char align;
    QRgb colour;
};
constexpr SColumnDef kColumns[NewRTColumnCount] = {
    {rtcRow, 211002, 40, 'C', qRgb(255, 255, 255)},       {rtcUse, 211003, 60, 'C', qRgb(255, 244, 234)},
    {rtcWeight, 211004, 60, 'R', qRgb(234, 255, 234)},    {rtcSrcCode, 211005, 100, 'L', qRgb(247, 247, 247)},
    {rtcSrcE, 211006, 94, 'R', qRgb(247, 247, 247)},      {rtcSrcN, 211007, 94, 'R', qRgb(247, 247, 247)},
    {rtcDstCode, 211008, 100, 'L', qRgb(255, 255, 240)},  {rtcDstE, 211009, 94, 'R', qRgb(255, 255, 240)},
    {rtcDstN, 211010, 94, 'R', qRgb(255, 255, 240)},      {rtcResidE, 211011, 80, 'R', qRgb(236, 245, 255)},
    {rtcResidN, 211012, 80, 'R', qRgb(236, 245, 255)},    {rtcResidual, 211013, 80, 'R', qRgb(236, 245, 255)},
};

const SColumnDef& DefOf(int id)
{
    for (const SColumnDef& d : kColumns)
        if (d.id == id)
            return d;
    // An id that is not in the table gets the first definition, so the caller can read a colour
    // without a check.
    return kColumns[0];
}

// The row number and the three residuals are results. The test is made twice: before an editor
// opens, and again in AcceptText, which can be reached without an editor.
bool Editable(int id)
{
    return id != rtcRow && id != rtcResidE && id != rtcResidN && id != rtcResidual;
}

// Coordinates not given stay blank rather than print as a number.
QString Number(double v, int kind)
{
    return IsUsableReal(v) ? _Double2StrW(v, kind) : QString();
}

// Rows count from 0 in the code and from 1 on screen: row 4 puts 5 in place of %d.
QString WithRow(int id, int row)
{
    return LoadLangString(id).replace(QStringLiteral("%d"), QString::number(row + 1));
}

// One printer shared by all instances of the dialog. It may be empty; the print button is then
// disabled at the next UpdateButtons, and its handler checks again.
TNewRTDialog::TPrinter& Printer()
{
    static TNewRTDialog::TPrinter printer = [](QWidget* owner, const QString& title, CDocument* doc,
                                               CStandardRotoTraslaObj* object) {
        TdmRprt_NewRT report(owner);
        report.Print(title, doc, object);
    };
    return printer;
}
} // namespace

TNewRTHeaderTable DefaultNewRTHeaders()
{
    TNewRTHeaderTable t;
    for (int i = 0; i < NewRTColumnCount; ++i)
        t[size_t(i)] = MakePtListHeader(i, kColumns[i].id, kColumns[i].caption, kColumns[i].width, kColumns[i].align);
    return t;
}

QString NewRTLayoutPath()
{
    return GridLayoutPath(QStringLiteral("NewRTWindow.ini"));
}

// Column numbers here index the dialog's m_Visible, not the full header table. When the visible
// set or the number of couples changes, Reset must follow, because the view asks again for its
// columns and rows only then.
class TNewRTGridModel : public QAbstractTableModel {
public:
    explicit TNewRTGridModel(TNewRTDialog* dlg) : QAbstractTableModel(dlg), m_Dlg(dlg) {}
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_Rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_Dlg->m_Visible.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const SPtListHeader& h = m_Dlg->ColumnHeader(index.column());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_Dlg->CellText(index.row(), h.Id);
        case Qt::BackgroundRole:
            return QColor(DefOf(h.Id).colour);
        case Qt::TextAlignmentRole:
            return int(Qt::AlignVCenter) |
                   int(h.Align == 'C' ? Qt::AlignHCenter : h.Align == 'R' ? Qt::AlignRight : Qt::AlignLeft);
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
            return {};
        return LoadLangString(m_Dlg->ColumnHeader(section).CaptionId);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The editable flag is not given here; the OnEditing hook set in the constructor decides
        // by column.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    void Reset(int rows)
    {
        beginResetModel();
        m_Rows = rows;
        endResetModel();
    }
    // Announces new cell contents without a reset, which would make the view lose its current row.
    // The guard keeps invalid indexes out of the signal when there are no rows or columns.
    void Repaint()
    {
        if (m_Rows > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(m_Rows - 1, columnCount() - 1));
    }

private:
    TNewRTDialog* m_Dlg;
    int m_Rows = 0;
};

TNewRTDialog::TPrinter TNewRTDialog::SetPrinter(TPrinter printer)
{
    return std::exchange(Printer(), std::move(printer));
}

// The params are kept by pointer and used up to the destructor, so they must outlive the dialog.
// Null params or a null object are accepted: CoupleCount is then 0 and the methods that change
// couples return early.
TNewRTDialog::TNewRTDialog(QWidget* owner, TNewRTDialogParams* params)
    : QDialog(owner), m_Params(params), m_Object(params ? params->rotoTrasla : nullptr),
      m_Manager(params && params->document ? params->document->GetCadManager() : nullptr)
{
    setObjectName(QStringLiteral("NewRTDialog"));
    setWindowTitle(LoadLangString(211000));
    // Reset up front, so that a cancelled dialog leaves no models from an earlier run in the
    // params.
    if (m_Params) {
        m_Params->noFieldBookPoints = true;
        m_Params->models.clear();
    }
    if (params && params->document)
        params->document->CreateInOutObject(&m_OwnInOut);
    // The picks use m_InOut, while m_OwnInOut remembers what the document created, for the
    // destructor.
    m_InOut = m_OwnInOut;

    vstPoints = new TVirtualTreeView(this);
    vstPoints->setObjectName(QStringLiteral("vstPoints"));
    m_Model = new TNewRTGridModel(this);
    vstPoints->setModel(m_Model);
    cbCalcMethod = new QComboBox(this);
    cbCalcMethod->setObjectName(QStringLiteral("cbCalcMethod"));
    for (int i = 0; i < 8; ++i)
        cbCalcMethod->addItem(LoadLangString(211021 + i), i);
    lblCalcError = new QLabel(this);
    lblCalcError->setObjectName(QStringLiteral("lblCalcError"));
    lblCalcError->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    btnDelete = button(LoadLangString(211035), "btnDelete");
    btnPickSrcPt = button(LoadLangString(211036), "btnPickSrcPt");
    btnPickDstPt = button(LoadLangString(211037), "btnPickDstPt");
    btnLoadPtList = button(QStringLiteral("..."), "btnLoadPtList");
    btnLoadPtList->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    btnLoadPtList->setText(QString());
    btnLoadPtList->setToolTip(LoadLangString(211042));
    btnSavePtList = button(QString(), "btnSavePtList");
    btnSavePtList->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnSavePtList->setToolTip(LoadLangString(211043));
    btnCopyPtList = button(QString(), "btnCopyPtList");
    btnCopyPtList->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btnCopyPtList->setToolTip(LoadLangString(211048));
    btnPrint = button(QString(), "btnPrint");
    btnPrint->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    btnPrint->setToolTip(LoadLangString(211044));
    btnOk = button(LoadLangString(211040), "btnOk");
    btnCancel = button(LoadLangString(211041), "btnCancel");

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(LoadLangString(211020), this));
    top->addWidget(cbCalcMethod);
    top->addWidget(lblCalcError);
    top->addStretch(1);
    for (QPushButton* b : {btnLoadPtList, btnSavePtList, btnCopyPtList, btnPrint}) {
        b->setFixedWidth(b->sizeHint().height() + 8);
        top->addWidget(b);
    }
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {btnDelete, btnPickSrcPt, btnPickDstPt})
        bottom->addWidget(b);
    bottom->addStretch(1);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(vstPoints, 1);
    main->addLayout(bottom);

    vstPoints->OnEditing = [this](int, int column) { return !m_Building && Editable(ColumnIdAt(column)); };
    vstPoints->OnNewText = [this](int row, int column, const QString& text) {
        if (!m_Building)
            AcceptText(row, ColumnIdAt(column), text);
    };
    vstPoints->OnCreateEditor = [this](int row, int column) -> IVTEditLink* {
        if (ColumnIdAt(column) != rtcUse)
            return nullptr;
        // The extra row counts as used, in line with what CellText shows there. In the drop-down,
        // item 0 is "used" and item 1 "not used"; the callback below relies on that order.
        const bool used = row >= CoupleCount() || m_Object->GetCouple(row).IsUsed();
        return new TVTDropDownListEditor({LoadLangString(211049), LoadLangString(211050)}, used ? 0 : 1,
                                         [this](TVirtualTreeView*, VTEditorEndEdit_DropDownList_Params& p) {
                                             // A negative index means no item, and the couple
                                             // keeps its state.
                                             if (p.ItemIndex >= 0)
                                                 AcceptUse(p.Node, p.ItemIndex == 0);
                                         });
    };
    vstPoints->OnKeyAction = [this](QKeyEvent* e) {
        int key = e->key();
        bool through = true;
        TreeGridKeyDown(vstPoints, key, e->modifiers(), -1, through, e->text());
        UpdateButtons();
        return !through;
    };
    // Changes of row made by FocusRow are skipped here, since it refreshes the buttons itself once
    // the row is set.
    connect(vstPoints->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_Building)
            UpdateButtons();
    });
    connect(vstPoints->header(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { ColumnResized(logical, size); });
    connect(vstPoints->header(), &QHeaderView::sectionMoved, this,
            [this](int, int from, int to) { ColumnMoved(from, to); });
    connect(cbCalcMethod, &QComboBox::currentIndexChanged, this, [this] { Recalculate(); });
    connect(btnDelete, &QPushButton::clicked, this, &TNewRTDialog::DeleteRow);
    connect(btnPickSrcPt, &QPushButton::clicked, this, [this] { PickPoint(true); });
    connect(btnPickDstPt, &QPushButton::clicked, this, [this] { PickPoint(false); });
    connect(btnLoadPtList, &QPushButton::clicked, this, [this] {
        TFileDialogParams p;
        p.Filter = LoadLangString(211038);
        p.DefaultExt = LoadLangString(211039);
        const TFileDialogResult r = brvFileDialog(this, p);
        if (r.Accepted)
            LoadList(r.FileName);
    });
    connect(btnSavePtList, &QPushButton::clicked, this, [this] {
        TFileDialogParams p;
        p.Save = true;
        p.Filter = LoadLangString(211038);
        p.DefaultExt = LoadLangString(211039);
        const TFileDialogResult r = brvFileDialog(this, p);
        if (r.Accepted)
            SaveList(r.FileName);
    });
    connect(btnCopyPtList, &QPushButton::clicked, this, [this] {
        // The copy works on a selection of the whole grid, and selectAll needs a selection mode
        // that allows many rows. The mode and the focused row are remembered and put back
        // afterwards, with the handlers muted in between.
        const int focused = FocusedRow();
        m_Building = true;
        const auto mode = vstPoints->selectionMode();
        vstPoints->setSelectionMode(QAbstractItemView::ExtendedSelection);
        vstPoints->selectAll();
        CopyTreeToClipboard(vstPoints);
        vstPoints->clearSelection();
        vstPoints->setSelectionMode(mode);
        m_Building = false;
        FocusRow(focused);
    });
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        if (Printer() && m_Object)
            Printer()(this, LoadLangString(211000), m_Params ? m_Params->document : nullptr, m_Object);
    });
    connect(btnOk, &QPushButton::clicked, this, &TNewRTDialog::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    m_Headers = DefaultNewRTHeaders();
    // The stored layout is read over the defaults and must be in place before BuildColumns, which
    // takes visibility, order and widths from m_Headers.
    LoadHeaderLayout(m_Headers.data(), NewRTColumnCount, NewRTLayoutPath());
    BuildColumns();
    // Wide enough to show every column at once, with room for a vertical scroll bar.
    const QMargins margins = main->contentsMargins();
    resize(std::max(1040, vstPoints->header()->length() + 2 * vstPoints->frameWidth() +
                              style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vstPoints) +
                              margins.left() + margins.right()),
           420);
    lblCalcError->hide();
    RebuildRows();
    cbCalcMethod->setCurrentIndex(3); // barycentric rigid
    Recalculate();
    UpdateButtons();
}

TNewRTDialog::~TNewRTDialog()
{
    // The pick service goes back to the document that created it instead of being deleted here, so
    // the document must still exist when the dialog is destroyed.
    if (m_OwnInOut && m_Params && m_Params->document)
        m_Params->document->DeleteInOutObject(m_OwnInOut);
}

void TNewRTDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    vstPoints->setFocus();
}

// Maps a grid column to its header through m_Visible. If slot 2 is hidden, m_Visible holds 0, 1, 3
// and so on, and grid column 2 gives slot 3. The column is not range checked here; ColumnIdAt does
// that and answers -1 outside the range.
const SPtListHeader& TNewRTDialog::ColumnHeader(int column) const
{
    return m_Headers[size_t(m_Visible[size_t(column)])];
}

int TNewRTDialog::ColumnIdAt(int column) const
{
    return column >= 0 && column < int(m_Visible.size()) ? ColumnHeader(column).Id : -1;
}

int TNewRTDialog::CoupleCount() const
{
    return m_Object ? m_Object->GetCoupleCount() : 0;
}

// With nothing chosen the combo box index is -1, and the first kind, 14, is used.
int TNewRTDialog::SelectedKind() const
{
    const int i = cbCalcMethod->currentIndex();
    return kMethodKinds[i >= 0 && i < 8 ? i : 0];
}

// m_Building stays up for the whole method: the resizes below raise sectionResized, and
// ColumnResized would otherwise store them as widths chosen by the user.
void TNewRTDialog::BuildColumns()
{
    m_Building = true;
    m_Visible.clear();
    for (int i = 0; i < NewRTColumnCount; ++i)
        if (m_Headers[size_t(i)].Visible)
            m_Visible.push_back(i);
    // The row count is unchanged; the reset makes the header take up the new number of columns,
    // which must exist before they are resized.
    m_Model->Reset(m_Model->rowCount());
    QHeaderView* h = vstPoints->header();
    h->setSectionsMovable(true);
    h->setMinimumSectionSize(8);
    // A kept width wins, but no column is narrower than its caption. The last column stretches
    // over what the others leave: its caption is all it asks, whatever an earlier stretch was.
    const int last = int(m_Visible.size()) - 1;
    // If a caption asks for 55 pixels, a stored width of 40 opens at 55, while a stored 90 stays
    // 90.
    for (int c = 0; c <= last; ++c)
        h->resizeSection(c, c == last ? h->sectionSizeHint(c) : std::max(ColumnHeader(c).Width, h->sectionSizeHint(c)));
    m_Building = false;
}

void TNewRTDialog::SaveLayout()
{
    SaveHeaderLayout(m_Headers.data(), NewRTColumnCount, NewRTLayoutPath());
}

void TNewRTDialog::ColumnResized(int logical, int size)
{
    // The last column's size is the stretch, not a width the user chose.
    if (m_Building || logical < 0 || logical >= int(m_Visible.size()) - 1)
        return;
    // The logical index can serve as a grid column because ColumnMoved undoes the header's own
    // section moves. A column dragged narrower than the minimum is stored at the minimum.
    m_Headers[size_t(m_Visible[size_t(logical)])].Width = std::max(size, PtListMinColumnWidth);
    SaveLayout();
}

// Turns a header drag into a new order of m_Headers and then puts the header's sections back, so
// that logical and visual positions stay equal. ColumnResized and the model depend on that.
void TNewRTDialog::ColumnMoved(int oldVisual, int newVisual)
{
    if (m_Building || oldVisual == newVisual || oldVisual < 0 || newVisual < 0 ||
        oldVisual >= int(m_Visible.size()) || newVisual >= int(m_Visible.size()))
        return;
    // The row number stays first.
    const int from = m_Visible[size_t(oldVisual)], to = m_Visible[size_t(newVisual)];
    // Covers both dragging the row number away and dropping another column in front of it. Moving
    // the section back raises sectionMoved again, which m_Building makes this method ignore.
    if (m_Headers[size_t(from)].Id == rtcRow || (to == 0 && m_Headers[0].Id == rtcRow)) {
        m_Building = true;
        vstPoints->header()->moveSection(newVisual, oldVisual);
        m_Building = false;
        return;
    }
    // The header is copied first because the shift overwrites its slot. With all columns visible,
    // a drag from 3 to 5 moves slots 4 and 5 down to 3 and 4, and the copy goes into 5; a drag
    // from 5 to 3 moves slots 3 and 4 up instead. Hidden columns in between shift along.
    const SPtListHeader moved = m_Headers[size_t(from)];
    if (from < to)
        std::move(m_Headers.begin() + from + 1, m_Headers.begin() + to + 1, m_Headers.begin() + from);
    else
        std::move_backward(m_Headers.begin() + to, m_Headers.begin() + from, m_Headers.begin() + from + 1);
    m_Headers[size_t(to)] = moved;
    // Positions are renumbered to match the slots before the layout is written.
    for (int i = 0; i < NewRTColumnCount; ++i)
        m_Headers[size_t(i)].Position = i;
    SaveLayout();
    // The model follows the new order; the header shows it without moved sections.
    m_Building = true;
    QHeaderView* h = vstPoints->header();
    // Puts logical section v at visual place v, from left to right; the places before v are
    // already right and are not disturbed. After a drag from 3 to 5 the order reads 4, 5, 3 from
    // place 3 on, and the one move at v = 3 restores it.
    for (int v = 0; v < h->count(); ++v)
        if (h->logicalIndex(v) != v)
            h->moveSection(h->visualIndex(v), v);
    m_Building = false;
    BuildColumns();
}

void TNewRTDialog::RebuildRows()
{
    m_Building = true;
    const int rows = CoupleCount() + 1;
    // A reset makes the view forget its current row, so it is done only when the number of rows
    // differs. Otherwise a repaint is enough.
    if (m_Model->rowCount() != rows)
        m_Model->Reset(rows);
    m_Model->Repaint();
    m_Building = false;
    // Without a current row the first one takes the focus; otherwise the current row is selected
    // again in full.
    if (FocusedRow() < 0)
        FocusRow(0);
    else
        FocusRow(FocusedRow());
}

int TNewRTDialog::FocusedRow() const
{
    return vstPoints->FocusedRow();
}

// The extra row is a valid target, so FocusRow(CoupleCount()) works, but only after RebuildRows
// has given the model the new count: a row beyond it is ignored.
void TNewRTDialog::FocusRow(int row)
{
    if (row < 0 || row >= m_Model->rowCount())
        return;
    m_Building = true;
    const QModelIndex i = m_Model->index(row, 0);
    vstPoints->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_Building = false;
    UpdateButtons();
}

// The code is looked up each time and not stored in the couple. A side with EUID 0, or whose point
// can no longer be found, shows a blank code while its coordinates remain.
QString TNewRTDialog::CodeOf(uint32_t euid) const
{
    if (!euid || !m_Manager)
        return {};
    auto* p = dynamic_cast<CEntityPoint*>(m_Manager->FindEntityByEUID(euid));
    return p ? p->GetCode() : QString();
}

QString TNewRTDialog::CellText(int row, int id) const
{
    if (id == rtcRow)
        return QString::number(row + 1);
    // The extra row has no couple behind it, so it must be answered before GetCouple. It shows
    // what AppendCouple would give it: used, with weight 1.000.
    if (row >= CoupleCount()) {
        if (id == rtcUse)
            return LoadLangString(211049);
        if (id == rtcWeight)
            return QString::asprintf("%0.3lf", 1.0);
        return {};
    }
    const SRotoTraslaCouple& c = m_Object->GetCouple(row);
    switch (id) {
    case rtcUse:
        return LoadLangString(c.IsUsed() ? 211049 : 211050);
    case rtcWeight:
        // The sign of the weight carries the used state, so the cell shows its size only: -2.5
        // reads as 2.500.
        return QString::asprintf("%0.3lf", std::fabs(c.weight));
    case rtcSrcCode:
        return CodeOf(c.srcEUID);
    case rtcSrcE:
        return Number(c.srcX, -100);
    case rtcSrcN:
        return Number(c.srcY, -100);
    case rtcDstCode:
        return CodeOf(c.dstEUID);
    case rtcDstE:
        return Number(c.dstX, 5);
    case rtcDstN:
        return Number(c.dstY, 6);
    case rtcResidE:
        return Number(c.residE, 5);
    case rtcResidN:
        return Number(c.residN, 6);
    case rtcResidual:
        return Number(c.residual, 5);
    default:
        return {};
    }
}

// The object must not be null; the callers check that. A caller whose row equals the old count
// finds the new couple under that same row afterwards.
void TNewRTDialog::AppendCouple()
{
    // The sides not yet given stay undefined, so the couple is left out until it is complete.
    SRotoTraslaCouple c;
    c.weight = 1.0;
    m_Object->AddCouple(c);
    RebuildRows();
}

// Binds one side of an existing couple to the first point in the drawing whose code matches,
// ignoring case, so among points with the same code the first in entity order wins. The
// coordinates are copied along with the EUID. Without a match the couple is left as it was.
bool TNewRTDialog::BindByCode(int row, bool source, const QString& code)
{
    if (!m_Manager)
        return false;
    for (CCadEntity* e = m_Manager->FirstEntityObj(); e; e = m_Manager->NextEntityObj(e)) {
        if (e->GetObjectID() != ECadObjType::Point)
            continue;
        auto* p = static_cast<CEntityPoint*>(e);
        if (p->GetCode().compare(code, Qt::CaseInsensitive) != 0)
            continue;
        SRotoTraslaCouple& c = m_Object->GetCouple(row);
        (source ? c.srcEUID : c.dstEUID) = p->GetEUID();
        (source ? c.srcX : c.dstX) = p->GetX();
        (source ? c.srcY : c.dstY) = p->GetY();
        return true;
    }
    return false;
}

void TNewRTDialog::AcceptText(int row, int id, const QString& text)
{
    if (!m_Object || row < 0 || row > CoupleCount() || !Editable(id))
        return;
    if (row == CoupleCount())
        AppendCouple();
    // Taken only now, because on the extra row the couple does not exist before AppendCouple.
    SRotoTraslaCouple& c = m_Object->GetCouple(row);
    switch (id) {
    case rtcUse:
        // Returns at once, as AcceptUse recalculates itself.
        AcceptUse(row, text == LoadLangString(211049));
        return;
    case rtcWeight: {
        double w = _Str2DoubleW(text, -100);
        // A value that cannot be used as a weight becomes 1. The rest lose their sign and are held
        // between 0.001 and 1000, so 5000 is stored as 1000.
        if (!std::isfinite(w) || !IsUsableReal(w) || std::fabs(w) > 1e38)
            w = 1.0;
        w = std::clamp(std::fabs(w), 0.001, 1000.0);
        // The used state survives a change of weight: typing 2 on a couple that is not used stores
        // -2.
        c.weight = c.IsUsed() ? w : -w;
        break;
    }
    case rtcSrcCode:
    case rtcDstCode:
        // The result is not needed: after an unknown code, the repaint in Recalculate shows the
        // former code again.
        BindByCode(row, id == rtcSrcCode, text.trimmed());
        break;
    case rtcSrcE:
        c.srcX = _Str2DoubleW(text, 5);
        break;
    case rtcSrcN:
        c.srcY = _Str2DoubleW(text, 6);
        break;
    case rtcDstE:
        c.dstX = _Str2DoubleW(text, 5);
        break;
    case rtcDstN:
        c.dstY = _Str2DoubleW(text, 6);
        break;
    default:
        break;
    }
    Recalculate();
}

void TNewRTDialog::AcceptUse(int row, bool used)
{
    if (!m_Object || row < 0 || row > CoupleCount())
        return;
    if (row == CoupleCount())
        AppendCouple();
    SRotoTraslaCouple& c = m_Object->GetCouple(row);
    // Only the sign changes, so a couple switched off and on again gets its weight back: 2.5, then
    // -2.5, then 2.5.
    if (c.IsUsed() != used)
        c.weight = -c.weight;
    if (c.weight == 0 && !used)
        c.weight = -0.001; // a weight of 0 has no sign to carry "not used"
    Recalculate();
}

// Writes a picked point into the source or the destination side of the focused row. A pick that
// gives no point leaves the couples alone, but the dialog still comes back and recalculates.
void TNewRTDialog::PickPoint(bool source)
{
    const int row = FocusedRow();
    if (!m_Object || !m_InOut || row < 0 || row > CoupleCount())
        return;
    const bool wasVisible = isVisible();
    HideForPick(this);
    // Kept in a named variable because ShowMessage is given a pointer into its buffer, which must
    // live through the call.
    const QString prompt = WithRow(source ? 211046 : 211047, row);
    m_InOut->ShowMessage(reinterpret_cast<const char16_t*>(prompt.utf16()));
    uint32_t euid = 0;
    double x = 0, y = 0, z = 0;
    const bool picked = m_InOut->GetPoint(&euid, &x, &y, &z) == 1;
    if (picked) {
        if (euid && m_Manager && !dynamic_cast<CEntityPoint*>(m_Manager->FindEntityByEUID(euid)))
            euid = 0; // the position is kept, unbound
        // Decided before AppendCouple, which raises the count and would make the comparison false.
        const bool newRow = row == CoupleCount();
        if (newRow)
            AppendCouple();
        SRotoTraslaCouple& c = m_Object->GetCouple(row);
        (source ? c.srcEUID : c.dstEUID) = euid;
        (source ? c.srcX : c.dstX) = x;
        (source ? c.srcY : c.dstY) = y;
        // The two flags tell which sides have been picked since the current pair began; they
        // belong to the dialog, not to a row. A new row starts a pair with the picked side alone.
        // Once a pick on an existing row completes the pair, both flags are cleared and the focus
        // goes to the extra row, ready for the next couple.
        if (newRow) {
            m_SrcPicked = source;
            m_DstPicked = !source;
        } else {
            (source ? m_SrcPicked : m_DstPicked) = true;
            if (m_SrcPicked && m_DstPicked) {
                m_SrcPicked = m_DstPicked = false;
                vstPoints->clearSelection();
                FocusRow(CoupleCount());
            }
        }
    }
    // Shown again only if it was visible before, so a pick run on a hidden dialog does not open
    // it.
    if (wasVisible)
        show();
    Recalculate();
    UpdateButtons();
}

void TNewRTDialog::DeleteRow()
{
    const int row = FocusedRow();
    if (!m_Object || row < 0 || row >= CoupleCount())
        return;
    m_Object->DeleteCouple(row);
    RebuildRows();
    Recalculate();
    // The focus keeps its row number, which now holds the following couple. Deleting row 2 of
    // three couples leaves two, and row 2 is then the extra row.
    FocusRow(std::min(row, CoupleCount()));
    UpdateButtons();
}

bool TNewRTDialog::Recalculate()
{
    if (!m_Object)
        return false;
    if (m_Params) {
        // Starts from true at each calculation, so a couple deleted or switched off no longer
        // counts. One used couple whose source point has a field book UID turns it false;
        // destination points are not looked at.
        m_Params->noFieldBookPoints = true;
        for (int i = 0; i < CoupleCount() && m_Manager; ++i) {
            const SRotoTraslaCouple& c = m_Object->GetCouple(i);
            auto* p = c.IsUsed() && c.srcEUID ? dynamic_cast<CEntityPoint*>(m_Manager->FindEntityByEUID(c.srcEUID))
                                              : nullptr;
            if (p && p->GetFieldBookUID() != 0) {
                m_Params->noFieldBookPoints = false;
                break;
            }
        }
    }
    const bool ok = m_Object->Compute(SelectedKind());
    // The residual cells are read from the couples, so the grid is repainted whether the
    // calculation succeeded or not.
    m_Model->Repaint();
    lblCalcError->hide();
    // A failure with no couples yet shows no error text. The return value still reports it, and
    // Confirm stops on it.
    if (!ok && CoupleCount() > 0) {
        lblCalcError->setText(QStringLiteral(" -->> ") + LoadLangString(211045));
        lblCalcError->show();
    }
    UpdateButtons();
    return ok;
}

// Deleting needs an existing couple, while picking may also start a new one on the extra row: with
// three couples, row 3 can be picked into but not deleted.
void TNewRTDialog::UpdateButtons()
{
    const int row = FocusedRow();
    btnDelete->setEnabled(row >= 0 && row < CoupleCount());
    const bool any = row >= 0 && row <= CoupleCount();
    btnPickSrcPt->setEnabled(any);
    btnPickDstPt->setEnabled(any);
    btnPrint->setEnabled(bool(Printer()));
}

void TNewRTDialog::LoadList(const QString& path)
{
    if (!m_Object)
        return;
    // A file that cannot be read says so and keeps the couples on screen.
    if (!m_Object->LoadCoupleList(path))
        brvMsgBox(this, LoadLangString(211051).replace(QStringLiteral("%s"), path), windowTitle(),
                  MB_OK | MB_ICONWARNING);
    // The row count must be brought up to date before FocusRow, which would otherwise ignore a row
    // beyond the old count. The focus ends on the extra row, where the next couple can be entered.
    RebuildRows();
    vstPoints->clearSelection();
    FocusRow(CoupleCount());
    Recalculate();
}

void TNewRTDialog::SaveList(const QString& path)
{
    if (m_Object && !m_Object->SaveCoupleList(path))
        brvMsgBox(this, LoadLangString(211052).replace(QStringLiteral("%s"), path), windowTitle(),
                  MB_OK | MB_ICONWARNING);
}

void TNewRTDialog::Confirm()
{
    // Calculated once more so that the object matches the couples and the method as they stand
    // now; this also refreshes noFieldBookPoints in the params.
    bool ok = Recalculate();
    // A used couple with a side not given would silently drop out of the calculation.
    for (int i = 0; ok && i < CoupleCount(); ++i) {
        const SRotoTraslaCouple& c = m_Object->GetCouple(i);
        ok = !c.IsUsed() || c.IsComplete();
    }
    if (!ok) {
        brvMsgBox(this, LoadLangString(211045), windowTitle(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    TNewRTOptionsDialogParams options;
    options.document = m_Params ? m_Params->document : nullptr;
    TNewRTOptionsDialog dlg(this, &options);
    // Cancelling the options returns to this dialog with the couples intact and leaves the options
    // in the params untouched.
    if (RunRotoTraslaModal(dlg) != QDialog::Accepted)
        return;
    if (m_Params) {
        // The params are filled before accept(), so the caller finds them complete when the dialog
        // closes. The list of models is moved out of the local options, which end with this
        // method.
        m_Params->applyOptions = options.options;
        m_Params->models = std::move(options.models);
    }
    accept();
}
