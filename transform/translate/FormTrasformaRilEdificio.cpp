/*
 * Builds a small dialog of three radio buttons, each with an indented, wrapped explanation below
 * it, and an OK/Cancel row; it computes nothing and leaves the choice in the buttons.
 */
#include "transform/translate/FormTrasformaRilEdificio.h"

#include "app/core/LangSupport.h"
#include "dialogs/DialogButtons.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormTrasformaRilEdificio::TFormTrasformaRilEdificio(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormTrasformaRilEdificio"));
    setWindowTitle(LoadLangString(84000));
    // Each button gets the dialog itself as parent, and Qt makes radio buttons with the same
    // parent exclusive, so checking one clears the other two.
    auto radio = [this](int text, const char* name) {
        auto* r = new QRadioButton(LoadLangString(text), this);
        r->setObjectName(QString::fromLatin1(name));
        return r;
    };
    auto label = [this](int text, const char* name) {
        auto* l = new QLabel(LoadLangString(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setIndent(20);
        return l;
    };
    rbCalcolaRetta = radio(84006, "rbCalcolaRetta");
    rbDisegnaRetta = radio(84007, "rbDisegnaRetta");
    rbRettaManuale = radio(84008, "rbRettaManuale");
    QHBoxLayout* buttons = MakeOkCancelRow(this, 84002, 84001, btnOK, btnCancel, true, "btnOK");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rbCalcolaRetta);
    layout->addWidget(label(84005, "Label3"));
    layout->addWidget(rbDisegnaRetta);
    layout->addWidget(label(84004, "Label2"));
    layout->addWidget(rbRettaManuale);
    layout->addWidget(label(84003, "Label1"));
    layout->addLayout(buttons);
    // Starts with one choice on, so a caller reading the buttons after OK finds one checked.
    rbCalcolaRetta->setChecked(true);
}
