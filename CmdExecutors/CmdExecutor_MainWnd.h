#pragma once
// Carries out the commands that belong to the main window rather than to one CAD window:
// projects, windows of the main window, the documents of the project pane, help and options.
// Whether a command is enabled is the main window's decision.

#include "CmdExecutors/CmdExecutorBase.h"

class TMainForm;

class CCmdExecutor_MainWnd : public CCmdExecutorBase {
public:
    explicit CCmdExecutor_MainWnd(TMainForm* mainForm);
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;

private:
    bool Handle(int32_t id, intptr_t parameter);
    void NewProject();
    // Without a file name the open dialog asks for one.
    void OpenProject(const QString& file, bool quiet);
    void OpenMostRecent();
    // file.import: asks for the file, then where it goes.
    void ImportFileCommand();

    TMainForm* m_MainForm;
};
