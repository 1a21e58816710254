// The main window's CAD windows: a project's document opens its 2D CAD window as an MDI child
// here, and the active one decides the active document and the panel of the state file.

#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "document/B3DProject.h"
#include "document/DocumentHooks.h"
#include "document/PrjToken.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/GCadView.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

QWidget* TMainForm::GetActiveCadForm()
{
    QMdiSubWindow* sub = MdiArea() ? MdiArea()->currentSubWindow() : nullptr;
    // A child of another kind, or a subwindow with no widget in it, fails the cast and gives null
    // just as no current subwindow does, so callers need one test only.
    return sub ? dynamic_cast<TGCadForm*>(sub->widget()) : nullptr;
}

CDocument* TMainForm::GetActiveDocument()
{
    // The form comes back as a plain QWidget, so TCadWindowBase has to be reached by dynamic_cast.
    // Casting null is legal and gives null, which leads to the base class's answer below. Once a
    // CAD window is active its document is returned as it is, even if null.
    if (auto* cad = dynamic_cast<TCadWindowBase*>(GetActiveCadForm()))
        return cad->GetDocument();
    return TStdMainForm::GetActiveDocument();
}

QWidget* TMainForm::UiStatePanel()
{
    auto* cad = dynamic_cast<TCadWindowBase*>(GetActiveCadForm());
    return cad ? cad->GetMainCADPanel() : nullptr;
}

void TMainForm::LinkProject(CB3DProject* project)
{
    TStdMainForm::LinkProject(project);
    TProjectWindowLink& link = project->WindowLink();
    // This callback and CadWindows capture the bare window pointer, so the project may call them
    // only while this main window exists.
    link.CreateCadWindow = [this](SPrjToken* token) -> QObject* {
        if (!token || !token->Document || !MdiArea())
            return nullptr;
        SCadWindowParams params;
        params.pDoc = token->Document;
        params.ViewName = QStringLiteral("GEMRA_MAIN_VIEW");
        auto* window = new TGCadForm(nullptr, &params);
        AddMDIChild(window);
        // The window was created without a parent, so this lookup works only after AddMDIChild. If
        // the parent is not a QMdiSubWindow, the window is returned without being maximised.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->showMaximized();
        return window;
    };
    link.CadWindows = [this] {
        std::vector<QObject*> windows;
        // Null entries fail the cast as well, so the result holds live CAD windows only.
        for (const auto& w : m_ChildWindows)
            if (dynamic_cast<TCadWindowBase*>(w.data()))
                windows.push_back(w.data());
        return windows;
    };
    link.GetViewFrame = [](QObject* window, SFrameParams& frame) {
        auto* cad = dynamic_cast<TCadWindowBase*>(window);
        TGCADPanel* panel = cad ? cad->GetMainCADPanel() : nullptr;
        // On false the caller's frame has not been touched.
        if (!panel || !panel->GetView())
            return false;
        frame = panel->GetView()->GetFrameParams();
        return true;
    };
    link.SetViewFrame = [](QObject* window, const SFrameParams& frame) {
        auto* cad = dynamic_cast<TCadWindowBase*>(window);
        if (TGCADPanel* panel = cad ? cad->GetMainCADPanel() : nullptr; panel && panel->GetView())
            panel->GetView()->SetFrameParams(frame);
    };
}
