/*
 * Lets the user set the hidden, locked and not-printable flags of the document's drawings.
 * EditDrawings copies the flags into records, the dialog edits only those copies, and on OK they
 * are written back to the drawings found again by EUID. Inside the dialog the list row is the
 * index into the records: ShowRecord takes the current one to the boxes and WriteRecord takes the
 * boxes back. Cancelling leaves the drawings untouched.
 */
#include "dialogs/FormDrawings.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

bool TFormDrawings::s_Busy = false;

namespace {
// Gives the built-in text when the language table returns an empty one. The fallback is read as
// UTF-8 because some of these captions have accented letters.
QString Lang(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}
} // namespace

TFormDrawings::TFormDrawings(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormDrawings"));
    setWindowTitle(Lang(40000, "Disegni"));
    lbLista = new QListWidget(this);
    lbLista->setObjectName(QStringLiteral("lbLista"));
    auto* group = new QGroupBox(Lang(40006, "Proprietà"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    ckHidden = new QCheckBox(Lang(40004, "Nascosto"), group);
    ckHidden->setObjectName(QStringLiteral("ckHidden"));
    ckLocked = new QCheckBox(Lang(40005, "Bloccato"), group);
    ckLocked->setObjectName(QStringLiteral("ckLocked"));
    ckDontPrint = new QCheckBox(Lang(40003, "Non stampabile"), group);
    ckDontPrint->setObjectName(QStringLiteral("ckDontPrint"));
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(ckHidden);
    gl->addWidget(ckLocked);
    gl->addWidget(ckDontPrint);
    gl->addStretch(1);
    Button1 = new QPushButton(Lang(40001, "Conferma"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Lang(40002, "Annulla"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(Lang(40007, "Disegni"), this));
    left->addWidget(lbLista, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbLista, &QListWidget::currentRowChanged, this, [this] { ShowRecord(); });
    // The clicked signal is sent for user clicks and not for setChecked, so showing a record does
    // not write it back.
    for (QCheckBox* b : {ckHidden, ckLocked, ckDontPrint})
        connect(b, &QCheckBox::clicked, this, [this] { WriteRecord(); });
    ShowRecord();
}

// Record and row are appended together, which keeps row n and m_Records[n] the same drawing;
// sorting the list would break that. Adding an item can move the current row, so the busy flag
// holds back ShowRecord until the selection has been cleared. The flag's earlier value is then
// restored.
void TFormDrawings::AddDrawing(const QString& name, const SRecord& record)
{
    m_Records.push_back(record);
    const bool was = s_Busy;
    s_Busy = true;
    lbLista->addItem(name);
    lbLista->setCurrentRow(-1);
    s_Busy = was;
    ShowRecord();
}

void TFormDrawings::ChooseItem(int index)
{
    lbLista->setCurrentRow(index);
}

// With no valid row, such as -1 after filling the list, the boxes are disabled and keep their last
// check marks.
void TFormDrawings::ShowRecord()
{
    if (s_Busy)
        return;
    s_Busy = true;
    const int at = lbLista->currentRow();
    const bool any = at >= 0 && at < int(m_Records.size());
    for (QCheckBox* b : {ckHidden, ckLocked, ckDontPrint})
        b->setEnabled(any);
    if (any) {
        const SRecord& r = m_Records[size_t(at)];
        ckHidden->setChecked(r.Hidden);
        ckLocked->setChecked(r.Locked);
        ckDontPrint->setChecked(r.DontPrint);
    }
    s_Busy = false;
}

// Changes only the dialog's copy; the drawing itself is written by EditDrawings after OK.
void TFormDrawings::WriteRecord()
{
    if (s_Busy)
        return;
    const int at = lbLista->currentRow();
    if (at < 0 || at >= int(m_Records.size()))
        return;
    SRecord& r = m_Records[size_t(at)];
    r.Hidden = ckHidden->isChecked();
    r.Locked = ckLocked->isChecked();
    r.DontPrint = ckDontPrint->isChecked();
}

void TFormDrawings::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The first row (drawing "0") starts chosen and highlighted: without it the list, once it
    // took the focus, made row 0 current unseen and the boxes acted on a row nobody had picked.
    if (lbLista->currentRow() < 0 && lbLista->count() > 0)
        lbLista->setCurrentRow(0);
    // Needed even when the row was chosen before showing, since no row change is signalled then.
    ShowRecord();
}

// Returns true when the user confirms, even if no flag differs, and false on cancel or without a
// CAD manager.
bool EditDrawings(CDocument* document, QWidget* owner)
{
    CCadManager* m = document ? document->GetCadManager() : nullptr;
    if (!m)
        return false;
    TFormDrawings dlg(owner);
    for (int i = 0; i < m->GetObjectCount(EObjectList::Drawings); ++i)
        if (auto* d = static_cast<CDrawing*>(m->GetObjectPtr(EObjectList::Drawings, i)))
            dlg.AddDrawing(d->GetName(), {d->GetEUID(), d->IsHidden(), d->IsLocked(), d->IsDontPrint()});
    if (dlg.exec() != QDialog::Accepted)
        return false;
    bool changed = false;
    // Flag changes and the rebuilding of the display list stay between this call and UnlockUpdate;
    // the repaint is asked for only afterwards.
    m->LockUpdate();
    // Looked up again: a drawing that went away while the dialog was open is passed over.
    for (const TFormDrawings::SRecord& r : dlg.Records())
        if (auto* d = dynamic_cast<CDrawing*>(m->FindEntityByEUID(r.DrawingEuid))) {
            // The comparison has to precede the setters, after which old and new flags would be
            // equal. Once true it stays true, so one altered drawing among many is enough to mark
            // the document as modified.
            changed =
                changed || d->IsHidden() != r.Hidden || d->IsLocked() != r.Locked || d->IsDontPrint() != r.DontPrint;
            d->SetHidden(r.Hidden);
            d->SetLocked(r.Locked);
            d->SetDontPrint(r.DontPrint);
        }
    m->InvalidateAllView();
    m->DoRemakeDispList();
    m->UnlockUpdate();
    m->TestAndRepaint();
    // Outside undo, but the flags are saved with the drawing.
    if (changed)
        document->SetModifiedFlag();
    return true;
}
