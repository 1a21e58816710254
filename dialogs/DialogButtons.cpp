/*
 * Builds the two buttons as children of the dialog and hands them back through the reference
 * parameters.
 */
#include "dialogs/DialogButtons.h"

#include "app/core/LangSupport.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

QHBoxLayout* MakeOkCancelRow(QDialog* dialog, int okTextId, int cancelTextId, QPushButton*& ok, QPushButton*& cancel,
                             bool acceptOnOk, const char* okName, const char* cancelName)
{
    ok = new QPushButton(LoadLangString(okTextId), dialog);
    ok->setObjectName(QString::fromLatin1(okName));
    ok->setDefault(true);
    cancel = new QPushButton(LoadLangString(cancelTextId), dialog);
    cancel->setObjectName(QString::fromLatin1(cancelName));
    if (acceptOnOk)
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The layout has no parent yet, so the caller must add it to one of its own; the leading
    // stretch pushes the buttons right.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
