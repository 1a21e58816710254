#include "mainwindow/MainForm.h"

#include "mainwindow/DocumentHooksImpl.h"

TMainForm::TMainForm(QWidget* parent) : TCommandMainForm(parent)
{
    RegisterDocumentHooks();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Brevant Suite 365"));
    resize(1024, 700);
}
