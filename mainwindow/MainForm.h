#pragma once
// The program's main window: the designed window completed with its executors and the window
// link through which the rest of the program reaches it.

#include "mainwindow/StdMainForm.h"

#include <memory>

class TMainWndLink;

class TMainForm : public TStdMainForm {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    void CreateExecutors() override;
    void ReleaseExecutors() override {}

    // ---- CAD windows (MainFormCadWindows.cpp) ----
    // The active MDI child when it is a 2D CAD window.
    QWidget* GetActiveCadForm() override;
    // The active CAD window's document; otherwise the project's current document.
    CDocument* GetActiveDocument() override;
    QWidget* UiStatePanel() override;

protected:
    // Hands the project the CAD windows of its documents as MDI children of this window.
    void LinkProject(CB3DProject* project) override;

private:
    // The application hooks, file drops, the command look-up box and the user's shortcuts.
    void InstallTools();
    std::unique_ptr<TMainWndLink> m_link;
};
