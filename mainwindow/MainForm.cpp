#include "mainwindow/MainForm.h"

TMainForm::TMainForm(QWidget* parent) : TCommandMainForm(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Brevant Suite 365"));
    resize(1024, 700);
}
