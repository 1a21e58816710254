#include "mainwindow/DocumentHooksImpl.h"

#include "CmdExecutors/CommandMainForm.h"
#include "dialogs/FormEditFont.h"
#include "dialogs/FormGetColor.h"
#include "dialogs/FormLayers.h"
#include "dialogs/FormScalaConversioneTesti.h"
#include "document/DocumentHooks.h"
#include "mainwindow/DlgProgress.h"
#include "mainwindow/ProgressObject.h"
#include "survey/pointdialogs/FormEditCoord.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

void RegisterDocumentInterfaceHooks(); // DocumentInterfaceHooks.cpp

void RegisterDocumentHooks()
{
    TDocumentHooks& hooks = DocumentHooks();
    RegisterDocumentInterfaceHooks();
    // The fonts command of any document window, also before a CAD window has been opened.
    InstallFontsDialogHooks();
    InstallLayersDialogHook();
    hooks.ChooseColour = [](CGCadPalette* palette, int& index) {
        TFormGetColor dlg(QApplication::activeWindow());
        dlg.SetPalette(palette);
        dlg.ChooseIndex(index);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        index = dlg.GetColorIndex();
        return true;
    };
    // What the CAD engine's tools ask while they run (coordinates, distances, reals, texts).
    InstallDocumentAskDialogs();
    hooks.AskTextScale = [](QObject* owner, double initial) {
        return TFormScalaConversioneTesti::AskScale(qobject_cast<QWidget*>(owner), initial);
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
    hooks.ResetProgress = [] {
        if (GetProgressDialog(false))
            ResetProgressDialog();
    };
    hooks.ExecuteCommandByName = [](QObject* mainWindow, const QString& name) {
        if (auto* form = qobject_cast<TCommandMainForm*>(mainWindow))
            form->ExecuteCommandByName(nullptr, name, 0);
    };
    hooks.SetWindowCaption = [](QObject* window, const QString& caption) {
        if (auto* w = qobject_cast<QWidget*>(window); w && w->windowTitle() != caption)
            w->setWindowTitle(caption);
    };
    hooks.ShowWindow = [](QObject* window) {
        auto* w = qobject_cast<QWidget*>(window);
        if (!w)
            return;
        w->show();
        // A child of the window area is minimised and stacked by its frame: the frame is what
        // comes back to normal and to the front, or the window stays behind the others.
        auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QWidget* shown = frame ? static_cast<QWidget*>(frame) : w;
        shown->show();
        if (shown->isMinimized())
            shown->showNormal();
        if (frame && frame->mdiArea())
            frame->mdiArea()->setActiveSubWindow(frame);
        if (QWidget* top = w->window(); top && top != w)
            top->update();
    };
    hooks.FocusWindow = [](QObject* window) {
        auto* w = qobject_cast<QWidget*>(window);
        if (!w || w->hasFocus())
            return;
        // The active child of the window area keeps the focus where it is inside it (its grid,
        // an editor): only another window is given the focus.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget());
            frame && frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame)
            return;
        w->setFocus();
    };
    hooks.RepaintWindow = [](QObject* window) {
        if (auto* w = qobject_cast<QWidget*>(window))
            w->update();
    };
}
