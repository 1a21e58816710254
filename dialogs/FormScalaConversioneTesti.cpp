/*
 * Runs a one-field modal dialog and turns the text left in the field into a number. AskScale
 * writes the starting value into the edit, waits for the dialog to close and parses the edit. It
 * ignores the result of exec, because the key handler and reject both end in accept. The text
 * isn't checked here: whatever _Str2DoubleW makes of it goes straight to the caller.
 */
#include "dialogs/FormScalaConversioneTesti.h"

#include "app/core/LangSupport.h"
#include "platform/numbers/NumConvert.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormScalaConversioneTesti::TFormScalaConversioneTesti(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormScalaConversioneTesti"));
    setWindowTitle(LoadLangString(76000));
    LabelInfo = new QLabel(LoadLangString(76003), this);
    LabelInfo->setWordWrap(true);
    LabelScala = new QLabel(LoadLangString(76002), this);
    Scala = new QLineEdit(this);
    Scala->setObjectName(QStringLiteral("Scala"));
    BtnConferma = new QPushButton(LoadLangString(76001), this);
    BtnConferma->setObjectName(QStringLiteral("BtnConferma"));
    BtnConferma->setDefault(true);
    connect(BtnConferma, &QPushButton::clicked, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->addWidget(LabelScala);
    row->addWidget(Scala, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelInfo);
    layout->addLayout(row);
    layout->addWidget(BtnConferma, 0, Qt::AlignRight);
}

void TFormScalaConversioneTesti::keyPressEvent(QKeyEvent* e)
{
    // The one button answers Enter and Escape alike.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog sends the close box through reject, so this one override covers it too.
void TFormScalaConversioneTesti::reject()
{
    accept();
}

double TFormScalaConversioneTesti::AskScale(QWidget* owner, double initial)
{
    TFormScalaConversioneTesti dlg(owner);
    char buffer[64];
    // Formatting and parsing pass the same -100, so an untouched value is read back under the rule
    // that wrote it.
    dlg.Scala->setText(QString::fromLatin1(_Double2Str(initial, buffer, int(sizeof buffer), -100)));
    dlg.exec();
    return _Str2DoubleW(dlg.Scala->text(), -100);
}
