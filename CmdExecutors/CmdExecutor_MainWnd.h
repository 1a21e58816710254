#pragma once
// Carries out the commands that belong to the main window rather than to one CAD window:
// projects, windows of the main window, the documents of the project pane, help and options.
// Whether a command is enabled is the main window's decision.

#include "CmdExecutors/CmdExecutorBase.h"

#include <QStringList>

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
    // The rows of the edit, image, drawing-order, symbol and CAD-function commands
    // (CmdExecutor_MainWndEdit.cpp); false for an id that is not theirs.
    bool HandleEdit(int32_t id, intptr_t parameter);
    // ---- files through the document drivers (CmdExecutor_MainWndFiles.cpp) ----
    // Exports the active document with the listed drivers (all of them for an empty list).
    void ExportDocument(const QStringList& drivers);
    // 150 and 151: the type named by a ":type-...[:...]" parameter; nothing for any other text.
    void ImportByType(const QString& parameter);
    void ExportByType(const QString& parameter);
    // 3401 (load) and 3402 (save).
    void SymbolsFile(bool save);
    // ---- options and labels (CmdExecutor_MainWndOptions.cpp) ----
    // 2012 and 2035: the options dialog in general or units mode.
    void OptionsDialog(bool units);
    // 2046: the global CAD options.
    void GlobalCadOptions();
    // 3806 and 3824 on the active document.
    void AddLabelDialog();
    void RenameCodesDialog();
    // 331: the tutorial video list.
    void TutorialVideos();
    // A command whose dialog or operation is not part of the program yet: warning 3101.
    void NotAvailable();

    TMainForm* m_MainForm;
};
