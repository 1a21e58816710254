#include "mainwindow/DocumentHooksImpl.h"

#include "CmdExecutors/CommandMainForm.h"
#include "dialogs/FormScalaConversioneTesti.h"
#include "document/DocumentHooks.h"
#include "mainwindow/ProgressObject.h"

#include <QApplication>

void RegisterDocumentHooks()
{
    TDocumentHooks& hooks = DocumentHooks();
    hooks.AskTextScale = [](QWidget* owner, double initial) {
        return TFormScalaConversioneTesti::AskScale(owner, initial);
    };
    hooks.ShowBusy = [](bool busy) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.CreateProgress = []() -> IProgressInterface* {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return nullptr;
        return new CProgressObject;
    };
    hooks.ExecuteCommandByName = [](QWidget* mainWindow, const QString& name) {
        if (auto* form = qobject_cast<TCommandMainForm*>(mainWindow))
            form->ExecuteCommandByName(nullptr, name, 0);
    };
}
