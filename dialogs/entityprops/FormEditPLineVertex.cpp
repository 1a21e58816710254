/*
 * Shows the vertices of one selected polyline as editable grid rows and writes them back as a
 * single undoable command. LoadFromSelection must succeed before anything else is used: it finds
 * the polyline and copies its vertices into m_Rows, which the grid callbacks and the button
 * handlers then read and change. Bit 0 of a row's Flags is its selection mark, so the mark travels
 * with the row when rows are moved. The dialog runs standalone through Runner, where OK passes
 * CheckRows before ApplyChanges, or inside a host dialog that takes over those calls.
 */
#include "dialogs/entityprops/FormEditPLineVertex.h"

#include "CmdExecutors/InOutIntObject.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/NumericFieldCheck.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/DocumentRepaint.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Shared by every vertex list of the run, widths and all.
std::vector<SGridHeaderDef>& Headers()
{
    // The entries stand in the order of EColumn. CellText, CanEdit and the swatch delegate address
    // a column by that position, so a new column has to be added in both places.
    static std::vector<SGridHeaderDef> headers = {
        MakeGridHeader(0, 600, 22, 'L'),   MakeGridHeader(100, 606, 114, 'L'), MakeGridHeader(200, 601, 104, 'R'),
        MakeGridHeader(201, 602, 104, 'R'), MakeGridHeader(202, 603, 80, 'R'),  MakeGridHeader(300, 604, 82, 'R'),
        MakeGridHeader(400, 605, 60, 'L')};
    return headers;
}

// Indexed by column - colX in NewText: 0 is colX, 1 is colY, 2 is colZ. The order has to follow
// EColumn.
constexpr int kKinds[3] = {NUM_KIND_EAST, NUM_KIND_NORTH, NUM_KIND_ELEVATION};

// A number the user typed: false when it does not read or lies beyond what a drawing holds.
bool ReadNumber(const QString& text, int kind, double& out)
{
    const double v = _Str2DoubleW(text, kind);
    // The finiteness test is needed on its own: both other comparisons are false for a NaN, which
    // would otherwise be accepted. UNDEFINED_REAL marks a missing value in the rows, so it may not
    // come in as a number.
    if (!std::isfinite(v) || v == UNDEFINED_REAL || std::abs(v) > 1e38)
        return false;
    // Written on success alone, so a caller's value survives a text that is refused.
    out = v;
    return true;
}

// Paints the colour swatch of the colour column.
class TSwatchDelegate : public QStyledItemDelegate {
public:
    TSwatchDelegate(TFormEditPLineVertex* dlg, CCadManager*& manager)
        : QStyledItemDelegate(dlg), m_Dlg(dlg), m_Manager(manager)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The standard painting goes first, so the cell's background and selection colour end up
        // beneath the swatch.
        QStyledItemDelegate::paint(p, option, index);
        // Rows are read straight from the dialog's vector, so an index beyond its end is turned
        // away before it is used.
        if (index.column() != TFormEditPLineVertex::colColor || index.row() >= int(m_Dlg->Rows().size()))
            return;
        const tagCOLORSTRUCT c = m_Dlg->Rows()[size_t(index.row())].Color;
        const QRect r = option.rect.adjusted(3, 3, -3, -3);
        p->save();
        p->setPen(QColor(0x80, 0x80, 0x80));
        p->drawRect(r);
        // A by-layer colour leaves the frame empty. RGB and palette colours show as themselves,
        // and any other kind keeps the white fill.
        if (c.kind != gcCOLOR_BYLAYER) {
            QColor fill = Qt::white;
            if (c.kind == gcCOLOR_RGB)
                fill = QColor(c.value[0], c.value[1], c.value[2]);
            else if (c.kind == gcCOLOR_PALETTE && m_Manager)
                fill = QColor::fromRgb(m_Manager->GetPalette().GetScreenColor(c.value[0]) | 0xFF000000u);
            // With a one-pixel pen drawRect reaches one pixel past the rectangle on the right and
            // bottom. For a rectangle 10 wide at 0 the frame lies at 0 and 10, and this fill
            // covers 1 to 9, just inside it.
            p->fillRect(r.adjusted(1, 1, 0, 0), fill);
        }
        p->restore();
    }

private:
    TFormEditPLineVertex* m_Dlg;
    // A reference to the dialog's own pointer, not a copy: the delegate is made in the
    // constructor, when that pointer is still null, and sees the manager once LoadFromSelection
    // has set it.
    CCadManager*& m_Manager;
};
} // namespace

TFormEditPLineVertex::TRunner& TFormEditPLineVertex::Runner()
{
    // The function object lives for the whole run and is handed out by reference, so assigning to
    // it changes how later dialogs are run. By default a cancelled dialog drops its rows without
    // touching the polyline.
    static TRunner runner = [](TFormEditPLineVertex& d) {
        if (d.exec() == QDialog::Accepted)
            d.ApplyChanges();
    };
    return runner;
}

void TFormEditPLineVertex::RunStandalone(QWidget* owner, CDocument* document)
{
    // When no suitable polyline is selected nothing opens. The dialog lives on the stack, so its
    // destructor takes the graphic cursor away as soon as the runner returns.
    TFormEditPLineVertex dlg(owner);
    if (dlg.LoadFromSelection(document))
        Runner()(dlg);
}

// Builds and wires the controls without reading any vertex. They are placed in BottomPanel and
// PanelLayout, which come from the base class, not on the dialog directly. The labels and the grid
// stay without data until LoadFromSelection has run.
TFormEditPLineVertex::TFormEditPLineVertex(QWidget* owner) : TEntityListDlgBase(owner, Headers(), QStringLiteral("VtxListGrid.ini"), QStringLiteral("VtxList"),
                         "FormEditPLineVertex")
{
    // A hint of 0 means the button gets no tooltip.
    auto button = [this](const char* name, int hint) {
        auto* b = new QPushButton(BottomPanel);
        b->setObjectName(QString::fromLatin1(name));
        if (hint)
            b->setToolTip(LoadLangString(hint));
        return b;
    };
    auto* listLabel = new QLabel(LoadLangString(46008), BottomPanel);
    PanelLayout->insertWidget(0, listLabel);
    auto* moves = new QHBoxLayout;
    btnMoveVtxUp = button("btnMoveVtxUp", 46015);
    btnMoveVtxDown = button("btnMoveVtxDown", 46016);
    btnInvertVtxOrder = button("btnInvertVtxOrder", 46017);
    btnAddVtxBeforeCurrent = button("btnAddVtxBeforeCurrent", 46018);
    btnAddVtxAfterCurrent = button("btnAddVtxAfterCurrent", 46019);
    btnDelCurrVtx = button("btnDelCurrVtx", 46020);
    const std::pair<QPushButton*, const char*> marks[] = {{btnMoveVtxUp, "\u2191"},           {btnMoveVtxDown, "\u2193"},
                                                          {btnInvertVtxOrder, "\u21c5"},      {btnAddVtxBeforeCurrent, "+\u2191"},
                                                          {btnAddVtxAfterCurrent, "+\u2193"}, {btnDelCurrVtx, "\u2212"}};
    for (const auto& [b, text] : marks) {
        // The marks are narrow literals holding non-ASCII characters, so they are decoded as UTF-8
        // explicitly.
        b->setText(QString::fromUtf8(text));
        moves->addWidget(b);
    }
    moves->addStretch(1);
    PanelLayout->addLayout(moves);

    auto* grid = new QGridLayout;
    QuotaFissa = new QLineEdit(BottomPanel);
    QuotaFissa->setObjectName(QStringLiteral("QuotaFissa"));
    BtnImposta = button("BtnImposta", 0);
    btnResetColori = button("btnResetColori", 0);
    btnResetSpessori = button("btnResetSpessori", 0);
    auto* fixedLabel = new QLabel(LoadLangString(46007), BottomPanel);
    fixedLabel->setBuddy(QuotaFissa);
    grid->addWidget(fixedLabel, 0, 0);
    grid->addWidget(QuotaFissa, 0, 1);
    grid->addWidget(BtnImposta, 0, 2);
    grid->addWidget(btnResetColori, 0, 3);
    grid->addWidget(btnResetSpessori, 0, 4);
    FrameSelColor = new TFrameSelColor(BottomPanel);
    FrameSelColor->setObjectName(QStringLiteral("FrameSelColor"));
    grid->addWidget(new QLabel(LoadLangString(46009), BottomPanel), 1, 0);
    grid->addWidget(FrameSelColor, 1, 1, 1, 2);
    btnGetCoord = button("btnGetCoord", 0);
    grid->addWidget(btnGetCoord, 1, 3);
    tCodice = new QLabel(LoadLangString(46013), BottomPanel);
    tCodice->setObjectName(QStringLiteral("tCodice"));
    tCommento = new QLabel(LoadLangString(46014), BottomPanel);
    tCommento->setObjectName(QStringLiteral("tCommento"));
    Svincola = button("Svincola", 0);
    grid->addWidget(new QLabel(LoadLangString(46010), BottomPanel), 2, 0);
    grid->addWidget(tCodice, 2, 1);
    grid->addWidget(new QLabel(LoadLangString(46011), BottomPanel), 2, 2);
    grid->addWidget(tCommento, 2, 3);
    grid->addWidget(Svincola, 2, 4);
    PanelLayout->addLayout(grid);

    ApplyFormTexts(46000, 46005, 46006, 20208, 20261, 20137, 20046);
    btnGetCoord->setText(LoadLangString(46001));
    BtnImposta->setText(LoadLangString(46002));
    btnResetColori->setText(LoadLangString(46003));
    btnResetSpessori->setText(LoadLangString(46004));
    Svincola->setText(LoadLangString(46012));
    PopupMenu->addSeparator();
    cmdSelectVtxPtsInCAD = PopupMenu->addAction(LoadLangString(46024), this, [this] { SelectVertexPointsInCad(); });
    Grid->setItemDelegate(new TSwatchDelegate(this, m_Manager));

    // Standalone OK checks the rows first.
    disconnect(btnOk, nullptr, this, nullptr);
    // With the earlier connection removed, this is the way OK reaches accept(). A row that fails
    // CheckRows keeps the dialog open with that row selected.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (CheckRows())
            accept();
    });
    connect(BtnImposta, &QPushButton::clicked, this, [this] { BtnImpostaClick(); });
    connect(btnResetColori, &QPushButton::clicked, this, [this] { btnResetColoriClick(); });
    connect(btnResetSpessori, &QPushButton::clicked, this, [this] { btnResetSpessoriClick(); });
    connect(Svincola, &QPushButton::clicked, this, [this] { SvincolaClick(); });
    connect(btnGetCoord, &QPushButton::clicked, this, [this] { btnGetCoordClick(); });
    connect(btnMoveVtxUp, &QPushButton::clicked, this, [this] { btnMoveVtxUpClick(); });
    connect(btnMoveVtxDown, &QPushButton::clicked, this, [this] { btnMoveVtxDownClick(); });
    connect(btnInvertVtxOrder, &QPushButton::clicked, this, [this] { btnInvertVtxOrderClick(); });
    connect(btnAddVtxBeforeCurrent, &QPushButton::clicked, this, [this] { btnAddVtxBeforeCurrentClick(); });
    connect(btnAddVtxAfterCurrent, &QPushButton::clicked, this, [this] { btnAddVtxAfterCurrentClick(); });
    connect(btnDelCurrVtx, &QPushButton::clicked, this, [this] { btnDelCurrVtxClick(); });
    FrameSelColor->OnChange = [this] { FrameSelColorChange(); };
}

TFormEditPLineVertex::~TFormEditPLineVertex()
{
    // The CAD window may have been closed before the dialog. The QPointer then reads null, the
    // cast gives null and nothing is called.
    if (auto* w = dynamic_cast<TCadWindowBase*>(m_CadWindow.data()))
        w->HideGraphicCursor();
}

// Looks the polyline up by its id on each call instead of keeping a pointer, so callers must be
// ready for null when it is gone. The type is checked before the cast.
CEntityPLine* TFormEditPLineVertex::PLine() const
{
    CBaseEntity* e = m_Manager ? m_Manager->FindEntityByEUID(m_PLine) : nullptr;
    return e && e->GetObjectID() == ECadObjType::PLine ? static_cast<CEntityPLine*>(e) : nullptr;
}

// Document and manager are already set when a later step returns false, so a dialog whose load
// failed is to be discarded, as both RunStandalone and the property dialog do.
bool TFormEditPLineVertex::LoadFromSelection(CDocument* document)
{
    m_Document = document;
    m_Manager = document ? document->GetCadManager() : nullptr;
    if (!m_Manager)
        return false;
    if (TMainWndLink* link = TMainWndLink::Instance())
        m_CadWindow = link->GetActiveCadForm();
    CEntityPLine* p = nullptr;
    // Other selected entities are passed over, and the walk ends at the first polyline because p
    // is part of the loop condition.
    for (CCadEntity* e = m_Manager->FirstSelectEntityObj(); e && !p; e = m_Manager->NextSelectEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine)
            p = static_cast<CEntityPLine*>(e);
    if (!p || p->IsGuideLine())
        return false;
    m_PLine = p->GetEUID();
    // The record type of the edit command serves here just to fetch the vertices: the id and the
    // vertex count go in, and Former is copied out.
    PlineEditParams record;
    record.PLine = m_PLine;
    record.FormerCount = p->GetVertexCount();
    if (!FillPlineEditRecord(m_Manager, &record))
        return false;
    m_Rows = record.Former;
    // The selection bit is cleared before m_Loaded is copied, so the list opens with no row
    // marked.
    for (auto& r : m_Rows)
        r.Flags &= ~1u;
    m_Loaded = m_Rows;
    if (auto* w = dynamic_cast<TCadWindowBase*>(m_CadWindow.data()))
        w->HideGraphicCursor();
    FrameSelColor->Init(m_Manager, false, true);
    FrameSelColor->SetColor(m_Manager->GetDefaultColor());
    // An in/out manager given through SetInOutManager before the load stays in use. The dialog's
    // own object steps in when none was given.
    m_OwnInOut = std::make_unique<CInOutIntObject>(this, document);
    if (!m_InOut)
        m_InOut = m_OwnInOut.get();
    return true;
}

// Changes bit 0 alone and keeps the other flags. The index is not checked here, so the caller has
// to pass a valid row. Unmarking a row also empties the two labels about the linked point.
void TFormEditPLineVertex::SetRecordSelected(int i, bool on)
{
    if (on)
        m_Rows[size_t(i)].Flags |= 1u;
    else
        m_Rows[size_t(i)].Flags &= ~1u;
    if (!on) {
        tCodice->clear();
        tCommento->clear();
    }
}

// The colour column falls to the default and gives no text, since TSwatchDelegate paints it. Rows
// are numbered from 1 for the user, and an index outside the vector gives an empty string.
QString TFormEditPLineVertex::CellText(int row, int column) const
{
    if (!m_Document || !m_Manager || row < 0 || row >= int(m_Rows.size()))
        return {};
    const PlineEditParams_Vertex& r = m_Rows[size_t(row)];
    switch (column) {
    case colRow:
        return QString::number(row + 1);
    // The code is not stored in the row: it is looked up through the linked point each time, so a
    // point that is no longer found shows an empty cell.
    case colCode: {
        CBaseEntity* e = r.Point ? m_Manager->FindEntityByEUID(r.Point) : nullptr;
        return e && e->GetObjectID() == ECadObjType::Point ? e->GetCode() : QString();
    }
    case colX:
        return _Double2StrW(r.X, NUM_KIND_EAST);
    case colY:
        return _Double2StrW(r.Y, NUM_KIND_NORTH);
    case colZ:
        return _Double2StrW(r.Z, NUM_KIND_ELEVATION);
    case colThick:
        return _Double2StrW(r.Thick, NUM_KIND_THICK);
    default:
        return {};
    }
}

// Leaves out the row number and the colour. The colour is set through FrameSelColor instead.
bool TFormEditPLineVertex::CanEdit(int row, int column) const
{
    return m_Document && m_Manager && row >= 0 && row < int(m_Rows.size()) && column >= colCode &&
           column <= colThick;
}

void TFormEditPLineVertex::NewText(int row, int column, const QString& text)
{
    // Leaving a cell without a change must do nothing. The text may be rounded: if 12.3456 is
    // shown as 12.346, storing the text would alter the value, and it would also cut the link to
    // the point.
    if (row < 0 || row >= int(m_Rows.size()) || text == CellText(row, column))
        return;
    PlineEditParams_Vertex& r = m_Rows[size_t(row)];
    switch (column) {
    case colCode:
        // A code that finds a point links the row and takes over its three coordinates. A code
        // that finds none just cuts the link and leaves the coordinates as they were.
        if (CEntityPoint* p = m_Manager->FindPointByUniqueCode(text.trimmed())) {
            r.Point = p->GetEUID();
            r.X = p->GetX();
            r.Y = p->GetY();
            r.Z = p->GetZ();
        } else {
            r.Point = 0;
        }
        break;
    case colX:
    case colY:
    case colZ: {
        // A text that does not read changes nothing: the cell shows the value again.
        double v = 0;
        if (!ReadNumber(text, kKinds[column - colX], v))
            break;
        (column == colX ? r.X : column == colY ? r.Y : r.Z) = v;
        // A typed coordinate, elevation included, no longer comes from the point, so the link
        // goes.
        r.Point = 0;
        break;
    }
    case colThick: {
        double v = 0;
        if (ReadNumber(text, NUM_KIND_THICK, v))
            r.Thick = v;
        break;
    }
    default:
        break;
    }
    RepaintRows();
    // Run again after an edit because the linked point's labels, the unlink button and the graphic
    // cursor all depend on what has just changed.
    FocusChanged(row);
}

int TFormEditPLineVertex::FocusedRow() const
{
    return Grid->FocusedRow();
}

// Reads SelectedRecords as ascending, with front the topmost row and back the lowest. Marked rows
// move together or not at all: with rows 0 and 3 of 5 marked, up is disabled because row 0 cannot
// rise, while down stays enabled.
void TFormEditPLineVertex::UpdateButtons()
{
    const std::vector<int> sel = SelectedRecords();
    const int n = int(m_Rows.size());
    btnGetCoord->setEnabled(sel.size() == 1);
    FrameSelColor->setEnabled(!sel.empty());
    Svincola->setEnabled(!sel.empty());
    btnMoveVtxUp->setEnabled(!sel.empty() && sel.front() != 0);
    btnMoveVtxDown->setEnabled(!sel.empty() && sel.back() != n - 1);
    btnInvertVtxOrder->setEnabled(n >= 2);
    btnAddVtxAfterCurrent->setEnabled(!sel.empty());
    btnDelCurrVtx->setEnabled(!sel.empty());
}

// Starts from the state that follows from the selection, then adjusts it to the focused row. It
// also shows that row's colour and linked point and moves the graphic cursor in the CAD window to
// the vertex.
void TFormEditPLineVertex::FocusChanged(int row)
{
    UpdateButtons();
    if (row < 0 || row >= int(m_Rows.size())) {
        tCodice->clear();
        tCommento->clear();
        return;
    }
    const std::vector<int> sel = SelectedRecords();
    const PlineEditParams_Vertex& r = m_Rows[size_t(row)];
    // Picking coordinates and setting the colour work on the focused row, so they are offered even
    // when no row is marked.
    btnGetCoord->setEnabled(true);
    FrameSelColor->setEnabled(true);
    btnDelCurrVtx->setEnabled(true);
    Svincola->setEnabled(r.Point != 0);
    btnMoveVtxUp->setEnabled(!sel.empty() && sel.front() != 0);
    btnMoveVtxDown->setEnabled(!sel.empty() && sel.back() != int(m_Rows.size()) - 1);
    btnInvertVtxOrder->setEnabled(m_Rows.size() >= 2);
    FrameSelColor->SetColor(r.Color);
    CBaseEntity* e = r.Point && m_Manager ? m_Manager->FindEntityByEUID(r.Point) : nullptr;
    if (e && e->GetObjectID() == ECadObjType::Point) {
        tCodice->setText(e->GetCode());
        tCommento->setText(e->GetName());
    } else {
        tCodice->clear();
        tCommento->clear();
    }
    if (auto* w = dynamic_cast<TCadWindowBase*>(m_CadWindow.data()))
        w->ShowGraphicCursorAt(r.X, r.Y);
}

// Closing step of handlers that change values within rows. Handlers that move, add or remove rows
// call FillRows instead.
void TFormEditPLineVertex::Done()
{
    RepaintRows();
    UpdateButtons();
}

void TFormEditPLineVertex::BtnImpostaClick()
{
    // A text that does not read would wipe every elevation and link: refused, as in the cells.
    double z = 0;
    if (!ReadNumber(QuotaFissa->text(), NUM_KIND_ELEVATION, z)) {
        RefuseField(this, QuotaFissa);
        return;
    }
    // Applies to all rows, marked or not. Each link is cut because the elevation no longer comes
    // from the point.
    for (auto& r : m_Rows) {
        r.Z = z;
        r.Point = 0;
    }
    Done();
}

void TFormEditPLineVertex::btnResetColoriClick()
{
    for (auto& r : m_Rows)
        r.Color.kind = gcCOLOR_ASENTITY;
    Done();
}

void TFormEditPLineVertex::btnResetSpessoriClick()
{
    for (auto& r : m_Rows)
        r.Thick = 0;
    Done();
}

// Unlinks the focused row alone, however many rows are marked. Its coordinates stay as they are.
void TFormEditPLineVertex::SvincolaClick()
{
    const int row = FocusedRow();
    if (row >= 0 && row < int(m_Rows.size()))
        m_Rows[size_t(row)].Point = 0;
    Done();
}

void TFormEditPLineVertex::FrameSelColorChange()
{
    const int row = FocusedRow();
    if (row >= 0 && row < int(m_Rows.size()))
        FrameSelColor->GetColor(m_Rows[size_t(row)].Color);
    Done();
}

void TFormEditPLineVertex::btnGetCoordClick()
{
    const int row = FocusedRow();
    if (row < 0 || row >= int(m_Rows.size()) || !m_InOut)
        return;
    // When embedded, the host is the window that stands in front of the drawing, so that one is
    // hidden for the pick.
    QWidget* shown = m_Host ? m_Host : this;
    const bool wasVisible = shown->isVisible();
    shown->hide();
    uint32_t euid = 0;
    double x = UNDEFINED_REAL, y = UNDEFINED_REAL, z = UNDEFINED_REAL;
    const HRESULT hr = m_InOut->GetPoint(&euid, &x, &y, &z);
    // A pick counts when both plane coordinates come back with a usable size. The elevation is not
    // tested and may stay undefined in the row.
    if (SUCCEEDED(hr) && std::abs(x) <= 1e45 && std::abs(y) <= 1e45) {
        PlineEditParams_Vertex& r = m_Rows[size_t(row)];
        r.X = x;
        r.Y = y;
        r.Z = z;
        CBaseEntity* e = euid ? m_Manager->FindEntityByEUID(euid) : nullptr;
        // The link is kept when the picked entity is a point. For anything else the row takes just
        // the coordinates.
        r.Point = e && e->GetObjectID() == ECadObjType::Point ? euid : 0;
        if (auto* w = dynamic_cast<TCadWindowBase*>(m_CadWindow.data()))
            w->ShowGraphicCursorAt(x, y);
    }
    if (wasVisible)
        shown->show();
    Done();
}

void TFormEditPLineVertex::btnMoveVtxUpClick()
{
    const std::vector<int> sel = SelectedRecords();
    if (sel.empty() || sel.front() == 0)
        return;
    // Goes from the top down so that neighbouring marked rows keep their order. With A B C D and
    // rows 1 and 2 marked, the swaps give B A C D and then B C A D. The marks move along inside
    // the rows.
    for (int i : sel)
        std::swap(m_Rows[size_t(i)], m_Rows[size_t(i - 1)]);
    FillRows();
    Grid->scrollTo(Grid->model()->index(sel.front() - 1, 0));
    UpdateButtons();
}

void TFormEditPLineVertex::btnMoveVtxDownClick()
{
    const std::vector<int> sel = SelectedRecords();
    if (sel.empty() || sel.back() == int(m_Rows.size()) - 1)
        return;
    // Goes from the bottom up, the mirror of moving up. With A B C D and rows 1 and 2 marked, the
    // swaps give A B D C and then A D B C.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        std::swap(m_Rows[size_t(*it)], m_Rows[size_t(*it + 1)]);
    FillRows();
    Grid->scrollTo(Grid->model()->index(sel.back() + 1, 0));
    UpdateButtons();
}

void TFormEditPLineVertex::btnInvertVtxOrderClick()
{
    std::reverse(m_Rows.begin(), m_Rows.end());
    FillRows();
    UpdateButtons();
}

// Accepts positions from 0 to the number of rows, the last one appending. The new row becomes the
// only marked one and carries the default values of its type, which CheckRows examines on OK.
void TFormEditPLineVertex::InsertRow(int at)
{
    for (auto& r : m_Rows)
        r.Flags &= ~1u;
    PlineEditParams_Vertex row;
    row.Flags = 1u;
    m_Rows.insert(m_Rows.begin() + at, row);
    FillRows();
    const QModelIndex i = Grid->model()->index(at, 0);
    m_Busy = true;
    // NoUpdate moves the current row without altering the view's selection.
    Grid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    m_Busy = false;
    Grid->scrollTo(i, QAbstractItemView::PositionAtCenter);
    UpdateButtons();
}

void TFormEditPLineVertex::btnAddVtxBeforeCurrentClick()
{
    const std::vector<int> sel = SelectedRecords();
    if (!sel.empty())
        InsertRow(sel.front());
}

void TFormEditPLineVertex::btnAddVtxAfterCurrentClick()
{
    const std::vector<int> sel = SelectedRecords();
    // The new row goes below the lowest marked row: with rows 2 and 5 marked it lands at 6, while
    // inserting before would put it at 2.
    if (!sel.empty())
        InsertRow(sel.back() + 1);
}

void TFormEditPLineVertex::btnDelCurrVtxClick()
{
    const std::vector<int> sel = SelectedRecords();
    if (sel.empty())
        return;
    const int n = int(sel.size());
    // At least two vertices have to remain. With 5 rows and 4 marked, one would be left and the
    // deletion is refused before the user is asked.
    if (int(m_Rows.size()) - n < 2) {
        brvMsgBox(this, LoadLangString(46023), windowTitle(), MB_OK | MB_ICONERROR);
        return;
    }
    const QString ask = n == 1 ? FormatLangString(46021, sel.front() + 1) : FormatLangString(46022, n);
    if (brvMsgBox(this, ask, windowTitle(), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // Erasing from the end keeps the smaller indices still to be erased valid.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        m_Rows.erase(m_Rows.begin() + *it);
    // Marks the row that moved into the first gap, or the last row when the end was cut off:
    // deleting rows 4 and 5 of 6 leaves 4 rows and marks row 3.
    const int keep = std::min(sel.front(), int(m_Rows.size()) - 1);
    m_Rows[size_t(keep)].Flags |= 1u;
    FillRows();
    SelectOnly(keep);
    UpdateButtons();
}

bool TFormEditPLineVertex::CheckRows()
{
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        const PlineEditParams_Vertex& r = m_Rows[i];
        CBaseEntity* p = r.Point && m_Manager ? m_Manager->FindEntityByEUID(r.Point) : nullptr;
        const bool linked = p && p->GetObjectID() == ECadObjType::Point;
        // A row linked to an existing point passes whatever its own coordinates hold. The first
        // row that fails is the one reported, and it alone stays marked.
        if (!linked && (!IsUsableReal(r.X) || !IsUsableReal(r.Y))) {
            for (auto& o : m_Rows)
                o.Flags &= ~1u;
            m_Rows[i].Flags |= 1u;
            FillRows();
            SelectOnly(int(i));
            brvMsgBox(m_Host ? m_Host : this, FormatLangString(46025, int(i) + 1), windowTitle(),
                      MB_OK | MB_ICONERROR);
            return false;
        }
    }
    return true;
}

void TFormEditPLineVertex::SelectVertexPointsInCad()
{
    if (!m_Manager)
        return;
    // Replaces the drawing's selection, the polyline itself included, with the points linked in
    // the current rows, applied or not. The display list is rebuilt once at the end.
    m_Manager->UnselectAllEntity();
    for (const auto& r : m_Rows) {
        CBaseEntity* e = r.Point ? m_Manager->FindEntityByEUID(r.Point) : nullptr;
        if (e && e->GetObjectID() == ECadObjType::Point)
            static_cast<CCadEntity*>(e)->SetSelected(true);
    }
    m_Manager->DoRemakeDispListSel();
}

bool TFormEditPLineVertex::Changed() const
{
    if (m_Rows.size() != m_Loaded.size())
        return true;
    for (size_t i = 0; i < m_Rows.size(); ++i) {
        const PlineEditParams_Vertex &a = m_Rows[i], &b = m_Loaded[i];
        // The coordinates are compared byte by byte, so an undefined or non-numeric value equals
        // itself. A zero that changed sign counts as a change.
        if ((a.Flags & ~1u) != (b.Flags & ~1u) || a.Point != b.Point || a.FormerIndex != b.FormerIndex ||
            a.UniqueID != b.UniqueID || a.Thick != b.Thick || a.Color.Packed() != b.Color.Packed() ||
            std::memcmp(&a.X, &b.X, sizeof(double)) || std::memcmp(&a.Y, &b.Y, sizeof(double)) ||
            std::memcmp(&a.Z, &b.Z, sizeof(double)))
            return true;
    }
    return false;
}

void TFormEditPLineVertex::ApplyChanges()
{
    // The column layout is saved first, so it is kept even when the polyline can no longer be
    // found.
    SaveGridLayout();
    CEntityPLine* p = PLine();
    if (!m_Document || !m_Manager || !p)
        return;
    auto* record = new PlineEditParams;
    record->PLine = m_PLine;
    // Count and former vertices are taken from the polyline as it is now, not as it was at load,
    // because they describe the state the command replaces.
    record->FormerCount = p->GetVertexCount();
    record->EditedCount = int32_t(m_Rows.size());
    if (!FillPlineEditRecord(m_Manager, record)) {
        delete record;
        return;
    }
    // Filled after FillPlineEditRecord has succeeded. The record then passes to the command and is
    // not deleted here; the failure branch above is the one place that deletes it.
    record->Edited = m_Rows;
    auto* group = new TCommandPerformerGroup(0x33, m_Document->GetUndoName(3000));
    group->Add(new CUCmd_PlineEdit(m_Manager, record));
    m_Document->AddCommand(group);
    // The views show the polyline as edited now, not at their next repaint.
    RepaintAllViews(m_Manager);
}
