/*
 * Fills a checkable list with the column manager's records and seven check boxes with the entity
 * kind switches, then lets the user reorder the list. Each list item carries the index of the
 * record it was made from, so after any moves the row gives the new position and the item still
 * knows its column. MoveUp and MoveDown touch only the widget; the caller's switches and columns
 * are written in Confirm alone, so cancelling leaves them as they were. The column manager, the
 * switches and the callback are each optional and skipped when null.
 */
#include "dialogs/FormModificaListaFigure.h"

#include "app/core/LangSupport.h"
#include "mainwindow/ColumnManager.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Item data slot for the manager's index of the column, as it stood when the list was filled. It
// travels with the item through every move.
constexpr int RecordRole = Qt::UserRole + 1;
// The kind switches the check boxes stand for, in the order of m_Boxes.
constexpr int kKindOfBox[7] = {0, 1, 2, 3, 5, 9, 10};

// An empty result from the string table falls back to the built-in UTF-8 text, so a caption is not
// left blank.
QString Lang(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}
} // namespace

TFormModificaListaFigure::TFormModificaListaFigure(QWidget* owner, const TFormModificaListaFigureParams& params)
    : QDialog(owner), m_Params(params)
{
    setObjectName(QStringLiteral("FormModificaListaFigure"));
    setWindowTitle(Lang(64000, "Personalizza lista figure"));
    ckLIST = new QListWidget(this);
    ckLIST->setObjectName(QStringLiteral("ckLIST"));
    sbUP = new QToolButton(this);
    sbUP->setObjectName(QStringLiteral("sbUP"));
    sbUP->setArrowType(Qt::UpArrow);
    sbDOWN = new QToolButton(this);
    sbDOWN->setObjectName(QStringLiteral("sbDOWN"));
    sbDOWN->setArrowType(Qt::DownArrow);
    auto box = [this](QCheckBox*& b, const char* name, int id, const char* text) {
        b = new QCheckBox(Lang(id, text), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    // The slots must stay in step with kKindOfBox: slot 4 (images) stands for switch 5, slot 6
    // (correction grids) for switch 10.
    m_Boxes[0] = box(ckPunto, "ckPunto", 64006, "PUNTI");
    m_Boxes[1] = box(ckPolyLine, "ckPolyLine", 64005, "POLILINEE");
    m_Boxes[2] = box(ckTesto, "ckTesto", 64007, "TESTI");
    m_Boxes[3] = box(ckArco, "ckArco", 64003, "ARCHI");
    m_Boxes[4] = box(ckImg, "ckImg", 64004, "IMMAGINI");
    m_Boxes[5] = box(ckHatches, "ckHatches", 64010, "RETINI/HATCHES");
    m_Boxes[6] = box(ckImgCorrRefGrids, "ckImgCorrRefGrids", 64011, "GRIGLIE CORR. IMG.");
    btnOk = new QPushButton(Lang(64001, "&Conferma"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(Lang(64002, "&Annulla"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* kinds = new QGroupBox(Lang(64008, "Entità"), this);
    auto* kl = new QVBoxLayout(kinds);
    for (QCheckBox* b : m_Boxes)
        kl->addWidget(b);
    kl->addStretch(1);
    auto* arrows = new QVBoxLayout;
    arrows->addStretch(1);
    arrows->addWidget(sbUP);
    arrows->addWidget(sbDOWN);
    arrows->addStretch(1);
    auto* columns = new QVBoxLayout;
    columns->addWidget(new QLabel(Lang(64009, "Colonne"), this));
    columns->addWidget(ckLIST, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(columns, 1);
    top->addLayout(arrows);
    top->addWidget(kinds);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    // Rows start in the manager's own index order, so at this point row and record index are
    // equal; they part only once an item is moved.
    if (CColumnManager* c = m_Params.Columns)
        for (int i = 0; i < c->Count(); ++i) {
            // A caption set on the column wins; otherwise the text comes from the string table,
            // e.g. column id 12 reads string 812.
            QString caption = QString::fromLatin1(c->GetCaption(i));
            if (caption.isEmpty())
                caption = LoadLangString(800 + c->GetColumnId(i));
            auto* it = new QListWidgetItem(caption, ckLIST);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            it->setData(RecordRole, i);
            it->setCheckState(c->IsVisible(i) ? Qt::Checked : Qt::Unchecked);
        }
    // Switches 4, 6, 7 and 8 have no box; they are neither shown here nor written by Confirm.
    if (m_Params.Kinds)
        for (int b = 0; b < 7; ++b)
            m_Boxes[b]->setChecked(m_Params.Kinds[kKindOfBox[b]]);

    connect(sbUP, &QToolButton::clicked, this, &TFormModificaListaFigure::MoveUp);
    connect(sbDOWN, &QToolButton::clicked, this, &TFormModificaListaFigure::MoveDown);
    connect(ckLIST, &QListWidget::currentRowChanged, this, [this] { UpdateArrows(); });
    connect(btnOk, &QPushButton::clicked, this, &TFormModificaListaFigure::Confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    UpdateArrows();
}

// With no current row the index is -1 and both arrows are off. In a list of five, row 0 allows
// only down and row 4 only up.
void TFormModificaListaFigure::UpdateArrows()
{
    const int at = ckLIST->currentRow();
    sbUP->setEnabled(at > 0);
    sbDOWN->setEnabled(at >= 0 && at < ckLIST->count() - 1);
}

void TFormModificaListaFigure::MoveUp()
{
    const int at = ckLIST->currentRow();
    if (at < 1)
        return;
    // The item is taken out before the insertion, so it is the same object, with its check state
    // and record index, that goes back in.
    ckLIST->insertItem(at - 1, ckLIST->takeItem(at));
    // The moved item becomes current again, so repeated clicks carry the same column further.
    ckLIST->setCurrentRow(at - 1);
    UpdateArrows();
}

void TFormModificaListaFigure::MoveDown()
{
    const int at = ckLIST->currentRow();
    if (at < 0 || at >= ckLIST->count() - 1)
        return;
    // Taking the item out shifts the next one up to its place, hence at + 1: in A B C with B
    // current, the list becomes A C, then A C B.
    ckLIST->insertItem(at + 1, ckLIST->takeItem(at));
    ckLIST->setCurrentRow(at + 1);
    UpdateArrows();
}

void TFormModificaListaFigure::Confirm()
{
    if (m_Params.Kinds)
        for (int b = 0; b < 7; ++b)
            m_Params.Kinds[kKindOfBox[b]] = m_Boxes[b]->isChecked();
    // Called when the switches hold their new values but before the columns are changed, so a
    // callback that reads the columns still finds the old order.
    if (m_Params.OnChange)
        m_Params.OnChange();
    if (CColumnManager* c = m_Params.Columns) {
        // Every record gets its order before the single sort at the end. The stored indexes refer
        // to the manager's order at construction, so sorting inside the loop would make them point
        // at other columns. An item made from record 4 and now in row 0 calls SetOrder(4, 0).
        for (int p = 0; p < ckLIST->count(); ++p) {
            const QListWidgetItem* it = ckLIST->item(p);
            const int record = it->data(RecordRole).toInt();
            c->SetOrder(record, p);
            c->SetVisible(record, it->checkState() == Qt::Checked);
        }
        c->SortByOrder();
    }
    accept();
}
