/*
 * Offers two ways of colouring triangles, through a pair of radio buttons and a colour frame that
 * is enabled only while the single colour is chosen. It applies nothing itself: the buttons and
 * the frame hold the answer.
 */
#include "terrain/models/FormTrgColorByPLine.h"

#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "terrain/NamedWidget.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFormTrgColorByPLine::TFormTrgColorByPLine(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormTrgColorByPLine"));
    rbColore = NamedWidget<QRadioButton>(this, "rbColore");
    TrgColor = NamedWidget<TFrameSelColor>(this, "TrgColor");
    rbColorePLine = NamedWidget<QRadioButton>(this, "rbColorePLine");
    btnOK = NamedWidget<QPushButton>(this, "btnOK");
    btnOK->setDefault(true);
    Button2 = NamedWidget<QPushButton>(this, "Button2");
    auto* colour = new QHBoxLayout;
    colour->addWidget(rbColore);
    colour->addWidget(TrgColor, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(colour);
    layout->addWidget(rbColorePLine);
    layout->addLayout(buttons);

    setWindowTitle(LoadLangString(87000));
    btnOK->setText(LoadLangString(87001));
    Button2->setText(LoadLangString(87002));
    rbColore->setText(LoadLangString(87003));
    rbColorePLine->setText(LoadLangString(87004));
    // Both buttons sit on the same dialog, so Qt lets only one of them be checked. Each click
    // therefore needs to set the frame's state for its own choice only.
    connect(rbColore, &QRadioButton::clicked, this, [this] { TrgColor->setEnabled(true); });
    connect(rbColorePLine, &QRadioButton::clicked, this, [this] { TrgColor->setEnabled(false); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormTrgColorByPLine::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A choice set by code emits no clicked signal, so the frame is matched to it here. If neither
    // button is checked the frame starts disabled.
    TrgColor->setEnabled(rbColore->isChecked());
}
