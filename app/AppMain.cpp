#include "app/AppMain.h"

#include "mainwindow/MainForm.h"

#include <QApplication>

int GemraMain(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevant Suite"));
    TMainForm mainForm;
    mainForm.show();
    return app.exec();
}
