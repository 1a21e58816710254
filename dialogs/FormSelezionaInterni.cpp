/*
 * Asks how polygons combine and whether crossing figures count, then has the document select
 * accordingly. SelectInsidePolygons drives it: it runs the dialog, hands the two answers to the
 * document and refreshes the display. Cancelling leaves before the document is touched.
 */
#include "dialogs/FormSelezionaInterni.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Gives the language text for the id, or the built-in fallback when that text is empty, so a
// missing entry doesn't leave a blank title or button.
QString Lang(int id, const char* fallback)
{
    const QString t = LoadLangString(id);
    return t.isEmpty() ? QString::fromUtf8(fallback) : t;
}
} // namespace

TFormSelezionaInterni::TFormSelezionaInterni(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormSelezionaInterni"));
    setWindowTitle(Lang(78000, "Seleziona interni"));
    // Takes the member pointer by reference, so the new button is stored in SBUnione or
    // SBSottrazione itself.
    auto mode = [this](QToolButton*& b, const char* name, int title) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setCheckable(true);
        b->setText(Lang(title, ""));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(110);
    };
    mode(SBUnione, "SBUnione", 78004);
    mode(SBSottrazione, "SBSottrazione", 78006);
    auto* group = new QButtonGroup(this);
    // Exclusive checkable buttons act like radio buttons: checking one clears the other, and
    // clicking the checked one leaves it down. Subtract can therefore read a single button.
    group->setExclusive(true);
    group->addButton(SBUnione);
    group->addButton(SBSottrazione);
    CKBIntersezioni = new QCheckBox(Lang(78003, "Seleziona anche le figure intersecanti"), this);
    CKBIntersezioni->setObjectName(QStringLiteral("CKBIntersezioni"));
    Button1 = new QPushButton(Lang(78001, "&Conferma"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(Lang(78002, "&Annulla"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* modes = new QGridLayout;
    // The texts beside the buttons have no fallback; an empty language text gives an empty label.
    auto explain = [this](int id) {
        auto* l = new QLabel(LoadLangString(id), this);
        l->setWordWrap(true);
        l->setMinimumWidth(260);
        return l;
    };
    modes->addWidget(SBUnione, 0, 0);
    modes->addWidget(explain(78005), 0, 1);
    modes->addWidget(SBSottrazione, 1, 0);
    modes->addWidget(explain(78007), 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(modes);
    layout->addWidget(CKBIntersezioni);
    layout->addLayout(buttons);
    // An exclusive group doesn't check a button by itself, so the starting mode is set here.
    SBUnione->setChecked(true);
}

bool TFormSelezionaInterni::Subtract() const
{
    return SBSottrazione->isChecked();
}

// The box asks the opposite question, so its state is inverted: unchecked means that only figures
// wholly inside count.
bool TFormSelezionaInterni::WhollyInside() const
{
    return !CKBIntersezioni->isChecked();
}

// Gives false for a null document or a cancelled dialog, and true once the selection has been
// requested, even if it turns out empty.
bool SelectInsidePolygons(CDocument* document, QWidget* owner)
{
    if (!document)
        return false;
    TFormSelezionaInterni dlg(owner);
    dlg.CKBIntersezioni->setChecked(false);
    dlg.SBUnione->setChecked(true);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    document->SelectInsidePolygon(dlg.Subtract(), dlg.WhollyInside());
    // The views show the new selection at once, not at their next repaint.
    if (CCadManager* m = document->GetCadManager()) {
        // The selection's display list is rebuilt first, so that the repaint after it draws the
        // new selection.
        m->DoRemakeDispListSel();
        m->TestAndRepaint();
    }
    return true;
}
