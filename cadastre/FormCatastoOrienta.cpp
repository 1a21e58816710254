/*
 * Collects pairs of matching points, source in the "Proposta" drawing and destination in the map
 * extract, and solves the transformation that lays the first onto the second. Pairs live in the
 * CStandardRotoTraslaObj, and the grid is redrawn from it after each pick, edit or deletion. Each
 * computation undoes the previous one in the document before moving the copy again, so moves never
 * pile up. RunOrientation prepares the document, runs the dialog, and then either stores the
 * solved object with its rows or takes back what the run did. The undo count and m_Solved tie
 * these steps together.
 */
#include "cadastre/FormCatastoOrienta.h"

#include "app/core/LangSupport.h"
#include "cad/FormSnap.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "cadastre/CatastoObject.h"
#include "document/Document.h"
#include "document/RotoTraslaApplyOptions.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/DialogPick.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/InOutFactory.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kColumns = 7;
constexpr int kKindX = 5;
constexpr int kKindY = 6;
constexpr int kMsgPickSource = 726;
constexpr int kMsgPickDest = 727;
constexpr int kMsgResiduals = 908;
constexpr int kMsgEast = 5602;
constexpr int kMsgNorth = 5603;
constexpr int kMsgNoMapExtract = 1333;
constexpr int kMsgSolveFailed = 33015;
constexpr int kMsgNotSolved = 33016;
// More pairs than this let the scale vary.
constexpr int kPairsForScale = 4;

// Formats a coordinate for display. QString::fromUtf16 copies the text, so returning it after the
// local buffer ends is fine.
QString Number(double value, int kind)
{
    char16_t buffer[127];
    return QString::fromUtf16(_Double2StrW(value, buffer, 127, kind));
}

// An EUID of 0 stands for "no entity" and gives an empty code, as does an EUID the manager no
// longer finds.
QString CodeOf(CCadManager* m, uint32_t euid)
{
    CBaseEntity* e = m && euid ? m->FindEntityByEUID(euid) : nullptr;
    return e ? e->GetCode() : QString();
}

} // namespace

TFormCatastoOrienta::TFormCatastoOrienta(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormCatastoOrienta"));
    auto button = [this](QPushButton*& b, const char* name) {
        b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press whichever one has the focus. With this off, Enter goes to btnOK, the one default
        // button.
        b->setAutoDefault(false);
    };
    auto check = [this](QCheckBox*& c, const char* name) {
        c = new QCheckBox(this);
        c->setObjectName(QString::fromLatin1(name));
    };
    button(btnCalcola, "btnCalcola");
    button(btnCancel, "btnCancel");
    button(btnDest, "btnDest");
    button(btnElimina, "btnElimina");
    button(btnFitEMP, "btnFitEMP");
    button(btnFitLIBRETTO, "btnFitLIBRETTO");
    button(btnOK, "btnOK");
    button(btnOrigine, "btnOrigine");
    btnOK->setDefault(true);
    check(ckCalcoloAuto, "ckCalcoloAuto");
    check(ckFitAuto, "ckFitAuto");
    check(ckVariazioneDiScala, "ckVariazioneDiScala");
    // No message: the caption stays as designed.
    ckVariazioneDiScala->setText(QStringLiteral("Variazione di scala (A partire da 5 Punti)"));
    BrvLabel1 = new QLabel(this);
    BrvLabel2 = new QLabel(this);
    BrvLabel2->setWordWrap(true);
    PanelEx1 = new QLabel(this);
    PanelEx2 = new QLabel(this);
    PanelEx1->setAlignment(Qt::AlignCenter);
    PanelEx2->setAlignment(Qt::AlignCenter);
    LabelErrori = new QLabel(QStringLiteral("..."), this);
    LabelErrori->setObjectName(QStringLiteral("LabelErrori"));
    DGListaPunti = new TBrvDrawGrid(this);
    DGListaPunti->setObjectName(QStringLiteral("DGListaPunti"));
    DGListaPunti->SetColCount(kColumns);
    for (int c = 0; c < kColumns; ++c)
        DGListaPunti->SetColWidth(c, 72);
    DGListaPunti->verticalHeader()->hide();
    // Column 0 is left out of any selection by the item flags set in FillGrid.
    DGListaPunti->setSelectionMode(QAbstractItemView::ContiguousSelection);

    auto* top = new QVBoxLayout(this);
    top->addWidget(BrvLabel1);
    top->addWidget(BrvLabel2);
    auto* panels = new QHBoxLayout;
    panels->addSpacing(72);
    panels->addWidget(PanelEx1, 3);
    panels->addWidget(PanelEx2, 3);
    top->addLayout(panels);
    top->addWidget(DGListaPunti, 1);
    auto* picks = new QHBoxLayout;
    for (QPushButton* b : {btnOrigine, btnDest, btnElimina, btnFitLIBRETTO, btnFitEMP})
        picks->addWidget(b);
    top->addLayout(picks);
    for (QCheckBox* c : {ckCalcoloAuto, ckFitAuto, ckVariazioneDiScala})
        top->addWidget(c);
    top->addWidget(LabelErrori);
    auto* ends = new QHBoxLayout;
    ends->addStretch(1);
    for (QPushButton* b : {btnCalcola, btnOK, btnCancel})
        ends->addWidget(b);
    top->addLayout(ends);
    // Ties the dialog to its layout's size hint, so the user cannot resize it. The grid's minimum
    // width below, 7 * 72 + 24 = 528 pixels, therefore sets how wide the dialog gets.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    DGListaPunti->setMinimumWidth(kColumns * 72 + 24);

    connect(btnOK, &QPushButton::clicked, this, &TFormCatastoOrienta::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCalcola, &QPushButton::clicked, this, [this] { btnCalcolaClick(); });
    connect(btnOrigine, &QPushButton::clicked, this, &TFormCatastoOrienta::btnOrigineClick);
    connect(btnDest, &QPushButton::clicked, this, &TFormCatastoOrienta::btnDestClick);
    connect(btnElimina, &QPushButton::clicked, this, &TFormCatastoOrienta::btnEliminaClick);
    connect(btnFitEMP, &QPushButton::clicked, this, &TFormCatastoOrienta::btnFitEMPClick);
    connect(btnFitLIBRETTO, &QPushButton::clicked, this, &TFormCatastoOrienta::btnFitLIBRETTOClick);
    // The boxes use clicked, which setChecked does not emit. Values set by program, as
    // RunOrientation does, therefore run no slot and start no computation.
    connect(ckCalcoloAuto, &QCheckBox::clicked, this, &TFormCatastoOrienta::ckCalcoloAutoClick);
    connect(ckVariazioneDiScala, &QCheckBox::clicked, this, &TFormCatastoOrienta::ckVariazioneDiScalaClick);
    connect(DGListaPunti, &QTableWidget::cellClicked, this, [this](int, int) { DGListaPuntiClick(); });
    // FillGrid writes cell texts too, and each write emits itemChanged. The m_Filling test keeps
    // those writes from being taken for typing, which would call FillGrid again from within
    // itself. Table rows count from 0 and the form's rows from 1, hence the + 1.
    connect(DGListaPunti, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!m_Filling)
            DGListaPuntiSetEditText(item->row() + 1, item->column(), item->text());
    });
    // Both calls need every widget to exist. FillGrid, with no transformation object yet, leaves
    // just the "*" row.
    ApplyLanguage();
    FillGrid();
}

// Can be called again to change language: it sets captions and headers and leaves pairs and
// results alone. Header texts come from messages 700 to 706, one for each column.
void TFormCatastoOrienta::ApplyLanguage()
{
    setWindowTitle(LoadLangString(33000));
    btnCalcola->setText(LoadLangString(33001));
    btnCancel->setText(LoadLangString(33002));
    btnDest->setText(LoadLangString(33003));
    btnElimina->setText(LoadLangString(33004));
    btnFitEMP->setText(LoadLangString(33005));
    btnFitLIBRETTO->setText(LoadLangString(33006));
    btnOK->setText(LoadLangString(33007));
    btnOrigine->setText(LoadLangString(33008));
    ckCalcoloAuto->setText(LoadLangString(33009));
    ckFitAuto->setText(LoadLangString(33010));
    BrvLabel1->setText(LoadLangString(33011));
    BrvLabel2->setText(LoadLangString(33012));
    PanelEx1->setText(LoadLangString(33013));
    PanelEx2->setText(LoadLangString(33014));
    QStringList titles;
    for (int c = 0; c < kColumns; ++c)
        titles << LoadLangString(700 + c);
    DGListaPunti->setHorizontalHeaderLabels(titles);
}

// Keeps a plain pointer and does not take ownership, so the object must outlive its use by the
// form. m_Solved is reset because a new object has not been computed here.
void TFormCatastoOrienta::SetRotoTraslaObj(CStandardRotoTraslaObj* object)
{
    m_RotoTrasla = object;
    m_Solved = false;
    FillGrid();
}

// Call this after the survey book has been copied into the document: the undo count noted here is
// the level btnCalcolaClick returns to before each new move. Noted too early, it would make a
// recomputation undo the copy itself. Without a document the count is -1, which switches the
// undoing off.
void TFormCatastoOrienta::SetDocument(CDocument* document, CCatastoObject* cadastre)
{
    m_Document = document;
    m_Cadastre = cadastre;
    m_UndoCount = document ? document->GetUndoCount() : -1;
}

// Counts a header row as well as the table's rows. With 3 pairs the table has 4 rows (the last is
// "*") and this returns 5: pairs are rows 1 to 3 and the "*" row is 4, that is RowCount() - 1.
int TFormCatastoOrienta::RowCount() const
{
    return DGListaPunti->rowCount() + 1;
}

// Qt reports -1 when no cell is current; that becomes row 1, so the result is at least 1.
int TFormCatastoOrienta::CurrentRow() const
{
    return std::max(DGListaPunti->currentRow(), 0) + 1;
}

void TFormCatastoOrienta::SetCurrentRow(int row)
{
    // Rows outside the table are pulled back to the first row or to the "*" row. Column 0 is
    // skipped because its cells hold the row number and cannot be selected.
    row = std::clamp(row, 1, RowCount() - 1);
    DGListaPunti->setCurrentCell(row - 1, std::max(DGListaPunti->currentColumn(), 1));
}

// Columns 1 to 3 describe the source point and 4 to 6 the destination. Codes are looked up from
// the stored EUID each time while coordinates come from the pair, so a pair without an entity
// shows its numbers with a blank code.
QString TFormCatastoOrienta::DGListaPuntiGetEditText(int row, int column) const
{
    const int pairs = m_RotoTrasla ? m_RotoTrasla->GetCoupleCount() : 0;
    if (row < 1 || row > pairs)
        return QString();
    const SRotoTraslaCouple& c = m_RotoTrasla->GetCouple(row - 1);
    switch (column) {
    case 0:
        return QString::number(row);
    case 1:
        return CodeOf(m_Manager, c.srcEUID);
    case 2:
        return Number(c.srcX, kKindX);
    case 3:
        return Number(c.srcY, kKindY);
    case 4:
        return CodeOf(m_Manager, c.dstEUID);
    case 5:
        return Number(c.dstX, kKindX);
    case 6:
        return Number(c.dstY, kKindY);
    default:
        return QString();
    }
}

// Rebuilds the texts from the pairs and adds the "*" row, where a new pair is entered. The current
// cell is read before the row count changes and put back afterwards, limited to the rows that
// exist: after deleting the last of 3 pairs, table index 2 stays valid and becomes the "*" row.
void TFormCatastoOrienta::FillGrid()
{
    const int pairs = m_RotoTrasla ? m_RotoTrasla->GetCoupleCount() : 0;
    const int current = DGListaPunti->currentRow();
    const int column = DGListaPunti->currentColumn();
    m_Filling = true;
    DGListaPunti->setRowCount(pairs + 1);
    for (int r = 0; r <= pairs; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const QString text = r == pairs ? (c == 0 ? QStringLiteral("*") : QString())
                                            : DGListaPuntiGetEditText(r + 1, c);
            // Existing items are reused rather than replaced, since this can run from inside the
            // itemChanged signal of one of them.
            QTableWidgetItem* item = DGListaPunti->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                DGListaPunti->setItem(r, c, item);
            }
            item->setText(text);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item->setFlags(c == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        }
    DGListaPunti->setCurrentCell(std::clamp(current, 0, pairs), std::max(column, 1));
    m_Filling = false;
}

CEntityPoint* TFormCatastoOrienta::FindPointByCode(const QString& code) const
{
    return m_Manager && !code.isEmpty() ? m_Manager->FindPointByUniqueCode(code) : nullptr;
}

// Maps a position seen on the moved copy back to where the field book has it. Before a successful
// solve the copy has not been moved, so the point is returned as it came. Solving from moved
// positions would measure only what remains after the last move instead of the full
// transformation.
void TFormCatastoOrienta::ToFieldBook(double& x, double& y) const
{
    if (!m_RotoTrasla || !m_Solved)
        return;
    // Starts as the input, so the point stays put if the inverse writes nothing.
    T_POINT2D p{x, y};
    m_RotoTrasla->InverseTransformPoint(T_POINT2D{x, y}, p);
    x = p.X;
    y = p.Y;
}

void TFormCatastoOrienta::DGListaPuntiSetEditText(int row, int column, const QString& text)
{
    if (row < 1 || !m_RotoTrasla || column < 1 || column >= kColumns)
        return;
    // Typing in the "*" row first creates a pair of zeros with weight 1, then falls through to
    // fill the edited column. With 2 pairs the "*" row is 3; after AddCouple the count is 3, so
    // row points at the new pair.
    if (row >= RowCount() - 1) {
        SRotoTraslaCouple c;
        c.srcX = c.srcY = c.dstX = c.dstY = 0.0;
        c.weight = 1.0;
        m_RotoTrasla->AddCouple(c);
        row = m_RotoTrasla->GetCoupleCount();
    }
    // A reference, so the assignments below change the pair inside the transformation object
    // directly.
    SRotoTraslaCouple& c = m_RotoTrasla->GetCouple(row - 1);
    const bool source = column <= 3;
    if (column == 1 || column == 4) {
        // A code that finds no point leaves the pair as it was.
        CEntityPoint* p = FindPointByCode(text.trimmed());
        if (p) {
            double x, y, z;
            p->GetXYZ(x, y, z);
            if (source) {
                // The copy in "Proposta" carries the last transformation: the pair keeps the field
                // book's position, as a pick does.
                CDrawing* proposta = m_Cadastre ? m_Cadastre->GetDrawing(kDrawingProposta) : nullptr;
                // Points from other drawings are not moved by the computation, so their
                // coordinates are taken as they are.
                if (proposta && p->GetDrawing() == proposta)
                    ToFieldBook(x, y);
                c.srcEUID = p->GetEUID();
                c.srcX = x;
                c.srcY = y;
            } else {
                c.dstEUID = p->GetEUID();
                c.dstX = x;
                c.dstY = y;
            }
        }
    } else {
        // A typed number replaces one coordinate and leaves the pair's EUIDs as they were.
        const double v = _Str2DoubleW(text, column == 2 || column == 5 ? kKindX : kKindY);
        double& target = column == 2 ? c.srcX : column == 3 ? c.srcY : column == 5 ? c.dstX : c.dstY;
        target = v;
    }
    FillGrid();
    UpdateControls();
}

void TFormCatastoOrienta::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs at each show, including the one that follows a pick, since PickPoint hides the form and
// shows it again.
void TFormCatastoOrienta::FormShow()
{
    ckCalcoloAutoClick();
    UpdateControls();
}

void TFormCatastoOrienta::UpdateControls()
{
    // Nothing is updated while hidden; FormShow does it when the form appears.
    if (!isVisible())
        return;
    btnOK->setEnabled(true);
    // Typed pairs are computed only by the button (the automatic computation follows picks).
    btnCalcola->setEnabled(true);
    const int row = CurrentRow();
    // The "*" row is not a pair and cannot be deleted: with 3 pairs, rows 1 to 3 enable the button
    // and row 4 does not.
    btnElimina->setEnabled(row > 0 && row < RowCount() - 1);
    ckVariazioneDiScala->setEnabled(m_RotoTrasla && m_RotoTrasla->GetCoupleCount() > kPairsForScale);
}

void TFormCatastoOrienta::ckCalcoloAutoClick()
{
    btnCalcola->setEnabled(!ckCalcoloAuto->isChecked());
}

// Computes at once, since the other kind of transformation gives other residuals and another
// position of the copy.
void TFormCatastoOrienta::ckVariazioneDiScalaClick()
{
    btnCalcolaClick();
}

void TFormCatastoOrienta::FitTo(const char* name)
{
    if (m_Cadastre)
        m_Cadastre->FitViewToDrawing(m_View, QString::fromLatin1(name));
}

void TFormCatastoOrienta::btnFitLIBRETTOClick()
{
    FitTo(kDrawingProposta);
}

void TFormCatastoOrienta::btnFitEMPClick()
{
    FitTo(kDrawingEstratto);
}

// Lets the user pick one side of the current pair in the drawing: the map extract for the
// destination, "Proposta" for the source. On the "*" row the pick starts a new pair; on an
// existing row it replaces that side and keeps the other.
void TFormCatastoOrienta::PickPoint(bool mapExtract)
{
    if (!m_RotoTrasla || !m_Cadastre)
        return;
    const char* drawing = mapExtract ? kDrawingEstratto : kDrawingProposta;
    if (ckFitAuto->isChecked())
        FitTo(drawing);
    // Without an input manager no pick is possible, though the view may already have been fitted.
    if (!m_InOut) {
        UpdateControls();
        return;
    }
    // Remembered before hiding, so that a form driven through exec without being shown is not
    // brought up at the end.
    const bool shown = isVisible();
    HideForPick(this);
    const int row = CurrentRow();
    // Locks the other drawings during the pick. RestoreDrawingsLock must follow straight after it,
    // before the result is tested, so that a cancelled pick also releases them.
    m_Cadastre->LockDrawingsExcept(QString::fromLatin1(drawing));
    double x = UNDEFINED_REAL, y = UNDEFINED_REAL, z = UNDEFINED_REAL;
    uint32_t euid = 0;
    // The leading "::" selects the free function; without it the member of the same name would be
    // found.
    const bool picked = ::PickPoint(
        m_InOut, LoadLangMessage(HInstance, mapExtract ? kMsgPickDest : kMsgPickSource, row), x, y, z, euid);
    m_Cadastre->RestoreDrawingsLock();
    // A cancelled pick (or one without a position) changes no pair.
    if (picked && IsUsableReal(x) && IsUsableReal(y)) {
        // Source picks land on the copy as last moved, while destination points stay where they
        // are and need no conversion.
        if (!mapExtract)
            ToFieldBook(x, y);
        if (row >= RowCount() - 1) {
            SRotoTraslaCouple c;
            c.weight = 1.0;
            if (mapExtract) {
                c.srcEUID = 0;
                c.srcX = x;
                c.srcY = y;
                c.dstEUID = euid;
                c.dstX = x;
                c.dstY = y;
            } else {
                c.srcEUID = euid;
                c.srcX = x;
                c.srcY = y;
                c.dstEUID = 0;
                c.dstX = c.dstY = 0.0;
            }
            m_RotoTrasla->AddCouple(c);
        } else {
            SRotoTraslaCouple& c = m_RotoTrasla->GetCouple(row - 1);
            (mapExtract ? c.dstEUID : c.srcEUID) = euid;
            (mapExtract ? c.dstX : c.srcX) = x;
            (mapExtract ? c.dstY : c.srcY) = y;
        }
        FillGrid();
        ++(mapExtract ? m_DestPicks : m_SourcePicks);
        // True once one source and one destination have been picked since the last click in the
        // grid. With 2 pairs, a source pick on row 3 creates pair 3, the destination pick
        // completes it, and the selection moves to row 4, now the "*" row, ready for the next
        // pair.
        if (m_SourcePicks == 1 && m_DestPicks == 1) {
            SetCurrentRow(row + 1);
            if (ckCalcoloAuto->isChecked())
                btnCalcolaClick();
        }
    }
    if (shown)
        show();
    UpdateControls();
}

void TFormCatastoOrienta::DGListaPuntiClick()
{
    UpdateControls();
    // A click in the grid starts a fresh count, so the next two picks, one on each side, again
    // complete a pair.
    m_SourcePicks = m_DestPicks = 0;
}

void TFormCatastoOrienta::btnEliminaClick()
{
    const int row = CurrentRow();
    // RowCount() > 2 means at least one pair exists, since the header and the "*" row account for
    // two. The form's rows start at 1 and the pairs at 0, hence row - 1. The copy is not
    // recomputed here.
    if (m_RotoTrasla && RowCount() > 2 && row > 0 && row < RowCount() - 1) {
        m_RotoTrasla->DeleteCouple(row - 1);
        FillGrid();
    }
    UpdateControls();
}

// Makes the selection exactly the entities of the named drawing, because RotoTranslateSelection
// moves whatever is selected. The old selection is cleared before the drawing is tested, so a
// drawing that is not found leaves nothing selected.
void TFormCatastoOrienta::SelectDrawingEntities(const char* name)
{
    CCadManager* m = m_Manager ? m_Manager : m_Document->GetCadManager();
    CDrawing* d = m_Cadastre ? m_Cadastre->GetDrawing(name) : nullptr;
    if (!m)
        return;
    TUpdateLock lock(m);
    m->UnselectAllEntity();
    if (!d)
        return;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetDrawing() == d)
            e->SetSelected(true, false);
}

// Solves the pairs, takes back the previous move, then applies the new one to the "Proposta"
// entities. This order matters: the pairs hold field book positions, so the result must be applied
// to the unmoved copy. Returns false when an object is not set or the solve fails.
bool TFormCatastoOrienta::btnCalcolaClick()
{
    if (!m_Document || !m_RotoTrasla)
        return false;
    // The scale varies only with more than four pairs, whatever the box shows.
    const bool scale = m_RotoTrasla->GetCoupleCount() > kPairsForScale && ckVariazioneDiScala->isChecked();
    // With 4 pairs the solve is rigid even if the box is checked; with 5 and the box checked it is
    // isotropic, one scale for both axes.
    const bool solved = m_RotoTrasla->Compute(scale ? GFXRT_KIND_CLASSIC_ISOTROPIC : GFXRT_KIND_CLASSIC_RIGID);
    // Back to the copy as it was made, whatever comes next: a failed solve leaves the copy as
    // the field book has it, which is what the pairs' field-book positions then refer to.
    while (m_UndoCount >= 0 && m_Document->GetUndoCount() > m_UndoCount) {
        // If an Undo does not lower the count the loop stops, as it would otherwise never end.
        const int before = m_Document->GetUndoCount();
        m_Document->Undo();
        if (m_Document->GetUndoCount() >= before)
            break;
    }
    // Set after the undo, so that it tells ToFieldBook whether the copy is about to carry a
    // transformation or is back in its field book position.
    m_Solved = solved;
    if (!solved) {
        LabelErrori->setText(LoadLangString(kMsgSolveFailed));
        FillGrid();
        return false;
    }
    SelectDrawingEntities(kDrawingProposta);
    SRotoTraslaApplyOptions options;
    options.textAngle = 1;
    m_Document->RotoTranslateSelection(m_RotoTrasla, options);
    // The selection served the move alone and is dropped so that it does not stay on screen.
    m_Document->UnselectAll();
    LabelErrori->setText(LoadLangString(kMsgResiduals) + QStringLiteral(" : ") + LoadLangString(kMsgEast) +
                         QStringLiteral(" = ") + Number(m_RotoTrasla->GetResidualErrorE(), kKindX) +
                         QStringLiteral(" ; ") + LoadLangString(kMsgNorth) + QStringLiteral(" = ") +
                         Number(m_RotoTrasla->GetResidualErrorN(), kKindX));
    FillGrid();
    return true;
}

void TFormCatastoOrienta::accept()
{
    // Refuses OK until the last computation has succeeded; the dialog stays open with the reason
    // in LabelErrori.
    if (!m_Solved) {
        LabelErrori->setText(LoadLangString(kMsgNotSolved));
        return;
    }
    QDialog::accept();
}

// Returns 0 when refused or cancelled, 1 when an orientation was confirmed, and 2 when there is no
// field book and the proposal is elaborated without the dialog.
int RunOrientation(QWidget* owner, CCatastoObject* object, TGCadForm* window, IInOutManager* inOut,
                   const std::function<int(TFormCatastoOrienta&)>& exec)
{
    CDocument* d = object ? object->GetDocument() : nullptr;
    CCadManager* m = d ? d->GetCadManager() : nullptr;
    if (!m)
        return 0;
    // What a cancelled run gives back.
    const QStringList rows = object->GetOrientationRows();
    const bool wasOriented = object->m_bOriented;
    bool hasMapExtract = false, hasFieldBook = false;
    object->GetSurveyState(hasMapExtract, hasFieldBook);
    // Tested before the rows are cleared, so a refusal leaves the earlier orientation untouched.
    if (!hasMapExtract) {
        brvMsgBox(owner, LoadLangString(kMsgNoMapExtract), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
        return 0;
    }
    object->ClearOrientationRows();
    // With no field book there are no source points to pair, so the object is marked oriented and
    // adapted at once and the cleared rows stay empty.
    if (!hasFieldBook) {
        object->m_bOriented = object->m_bAdapted = true;
        object->CopySurveyBook();
        object->ElaborateProposal(owner);
        return 2;
    }
    auto repaint = [m] {
        m->InvalidateAllView();
        m->DoRepaint();
    };
    auto refreshSnap = [window] {
        if (window && window->GetSnapView())
            window->GetSnapView()->Refresh();
    };

    TFormCatastoOrienta form(owner);
    form.SetCadManager(m);
    TGCADPanel* panel = window ? window->GetMainCADPanel() : nullptr;
    form.SetView(panel ? panel->GetView() : nullptr);
    // Taken before CopySurveyBook, unlike the count SetDocument notes after it. If the count is 10
    // here and the copy records one step, recomputing goes back to 11 and keeps the copy, while
    // cancelling goes back to 10 and removes it.
    const int steps = d->GetUndoCount();
    object->SetViewMode(6);
    object->CopySurveyBook();
    d->UnselectAll();
    repaint();

    auto rotoTrasla = std::make_unique<CStandardRotoTraslaObj>();
    form.SetRotoTraslaObj(rotoTrasla.get());
    form.SetInOut(inOut);
    form.SetDocument(d, object);
    form.ckFitAuto->setChecked(false);
    form.ckCalcoloAuto->setChecked(true);
    object->m_bOriented = true;
    // Point snap is forced on for the picks, and the user's own setting is put back at the end
    // whether the run is confirmed or cancelled.
    const bool snapToPoint = d->SnapData().Point;
    d->SnapData().Point = true;
    refreshSnap();

    // IsSolved is asked as well because an exec callback can return Accepted without passing
    // through accept().
    const bool confirmed = (exec ? exec(form) : form.exec()) == QDialog::Accepted && form.IsSolved();
    if (!confirmed) {
        object->SetViewMode(5);
        // Takes back the last move and any steps the copy recorded, with the same stop if an Undo
        // has no effect.
        while (d->GetUndoCount() > steps) {
            const int before = d->GetUndoCount();
            d->Undo();
            if (d->GetUndoCount() >= before)
                break;
        }
        // The orientation held before this run stays, with its rows and its flag.
        object->m_bOriented = wasOriented;
        for (const QString& row : rows)
            object->AddOrientationRow(row);
    } else {
        object->SetViewMode(2);
        // Writes one row for each pair. Codes A and B give "6|PV|A|B|"; a source without an entity
        // gives "6|PV||B|". This must come before the move below, which leaves rotoTrasla null.
        for (int i = 0; i < rotoTrasla->GetCoupleCount(); ++i) {
            const SRotoTraslaCouple& c = rotoTrasla->GetCouple(i);
            object->AddOrientationRow(QStringLiteral("6|PV|") + CodeOf(m, c.srcEUID) + QLatin1Char('|') +
                                      CodeOf(m, c.dstEUID) + QLatin1Char('|'));
        }
        // Ownership passes to the cadastre object. After a cancel the transformation is instead
        // destroyed with this function's locals.
        object->SetOrientation(std::move(rotoTrasla));
    }
    d->SnapData().Point = snapToPoint;
    refreshSnap();
    d->UnselectAll();
    object->ToggleFieldBookSchemas();
    repaint();
    return confirmed ? 1 : 0;
}
