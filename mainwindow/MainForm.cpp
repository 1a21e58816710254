#include "mainwindow/MainForm.h"

TMainForm::TMainForm(QWidget* parent) : TMessageForm<QMainWindow>(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Brevant Suite 365"));
    resize(1024, 700);
}
