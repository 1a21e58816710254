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

private:
    // The application hooks, file drops, the command look-up box and the user's shortcuts.
    void InstallTools();
    std::unique_ptr<TMainWndLink> m_link;
};
