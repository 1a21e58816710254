/*
 * Asks for the name and kind of a new symbol in a modal dialog. Install puts Ask behind the
 * document's hook; Ask presets the fields, runs the dialog and hands back the choice. UpdateOk
 * follows each change of the name and the showing of the dialog, using CleanName to decide whether
 * OK is available.
 */
#include "dialogs/FormNewSymbol.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"
#include "document/DocumentAsk.h"
#include "platform/strings/StripString.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormNewSymbol::TFormNewSymbol(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormNewSymbol"));
    setWindowTitle(LoadLangString(66000));
    SymName = new QLineEdit(this);
    SymName->setObjectName(QStringLiteral("SymName"));
    rbPoint = new QRadioButton(LoadLangString(66006), this);
    rbPoint->setObjectName(QStringLiteral("rbPoint"));
    rbLine = new QRadioButton(LoadLangString(66005), this);
    rbLine->setObjectName(QStringLiteral("rbLine"));
    rbBrush = new QRadioButton(LoadLangString(66004), this);
    rbBrush->setObjectName(QStringLiteral("rbBrush"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(LoadLangString(66003), this), 0, 0);
    grid->addWidget(SymName, 0, 1);
    auto* kinds = new QVBoxLayout;
    kinds->addWidget(rbPoint);
    kinds->addWidget(rbLine);
    kinds->addWidget(rbBrush);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(kinds);
    // Button1 must exist before the name field is connected, because UpdateOk uses it on every
    // text change.
    layout->addLayout(MakeOkCancelRow(this, 66001, 66002, Button1, Button2, true, "Button1", "Button2"));
    connect(SymName, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
}

QString TFormNewSymbol::CleanName(const QString& name)
{
    return brvStripStringW(name, 99, false, QStringLiteral("_."));
}

void TFormNewSymbol::UpdateOk()
{
    // The cleaned name is tested, not the typed one, so a name made up only of stripped characters
    // leaves OK disabled.
    Button1->setEnabled(!CleanName(SymName->text()).isEmpty());
}

void TFormNewSymbol::showEvent(QShowEvent* event)
{
    UpdateOk();
    QDialog::showEvent(event);
}

bool TFormNewSymbol::Ask(QString& name, int& kind)
{
    TFormNewSymbol dlg;
    dlg.rbPoint->setChecked(true);
    dlg.SymName->setText(name);
    dlg.UpdateOk();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The text goes back as typed, since cleaning only governs the OK button here. On cancel
    // neither argument is changed.
    name = dlg.SymName->text();
    kind = dlg.rbPoint->isChecked() ? 0 : dlg.rbLine->isChecked() ? 1 : dlg.rbBrush->isChecked() ? 2 : 0;
    return true;
}

void TFormNewSymbol::Install()
{
    DocumentAskHooks().AskNewSymbol = [](QString& name, int& kind) { return Ask(name, kind); };
}
