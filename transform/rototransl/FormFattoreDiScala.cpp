/*
 * Lays out the dialog that asks for the real length of a distance measured in the drawing. It
 * neither parses nor computes: the caller fills both edits before running it, and after acceptance
 * reads MisuraReale and derives the scale itself.
 */
#include "transform/rototransl/FormFattoreDiScala.h"

#include "app/core/LangSupport.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormFattoreDiScala::TFormFattoreDiScala(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormFattoreDiScala"));
    setWindowTitle(LoadLangString(48000));
    MisuraCad = new QLineEdit(this);
    MisuraCad->setObjectName(QStringLiteral("MisuraCad"));
    MisuraReale = new QLineEdit(this);
    MisuraReale->setObjectName(QStringLiteral("MisuraReale"));
    Button1 = new QPushButton(LoadLangString(48001), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(LoadLangString(48002), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* form = new QFormLayout;
    form->addRow(LoadLangString(48003), MisuraCad);
    form->addRow(LoadLangString(48004), MisuraReale);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addLayout(buttons);
    // Accepting only closes the dialog with a result; the text is not checked here, so the caller
    // has to cope with one that is no number.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}
