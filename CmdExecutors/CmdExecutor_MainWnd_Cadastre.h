#pragma once
// The cadastre commands of the main window (ids 4100 to 4128; the ids up to 4399 are reserved to
// it and do nothing). Their enabled states are the main window's
// (TBaseMainForm::UpdateCadastreCommandStates).

#include "CmdExecutors/CmdExecutorBase.h"

class TMainForm;
class CDocument;
class CCatastoObject;
class TGCadForm;

class CCmdExecutor_MainWnd_Cadastre : public CCmdExecutorBase {
public:
    explicit CCmdExecutor_MainWnd_Cadastre(TMainForm* mainForm);
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;

private:
    void Handle(int32_t id, CDocument* document);
    // The cadastre object for the document, made when missing.
    CCatastoObject* Cadastre(CDocument* document);
    void ErrorBox(int messageId);
    // The active child when it is a 2D CAD window, else null.
    TGCadForm* ActiveCadWindow() const;
    // cds.emp.load: the file asked first, the map extract cleared, the file imported through the
    // map-extract driver, its rows confirmed; a failed import gives the extract and block 11 back.
    void LoadMapExtract(CDocument* document);
    // Warning 3101: a command whose operation the program does not have.
    void NotAvailable();

    TMainForm* m_MainForm;
};
