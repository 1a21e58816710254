#pragma once
// The commands on the TINs and other 3D models of the active document (ids 4000 to 4019). Their
// enabled and checked states are the main window's (TBaseMainForm::IsCmdEnabledTin...). The main
// window adds this executor last, so it is asked first.

#include "CmdExecutors/CmdExecutorBase.h"

class TMainForm;
class CDocument;
class CCadManager;
class CEntityTriangles;

class CCmdExecutor_MainWnd_3DModels : public CCmdExecutorBase {
public:
    explicit CCmdExecutor_MainWnd_3DModels(TMainForm* mainForm);
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;

    static bool Handles(int32_t id);

protected:
    // Whether Shift is held: selecting the sources then adds to the selection.
    virtual bool ShiftHeld() const;

private:
    void Handle(int32_t id, CDocument* document);
    void TinDelete(CDocument* document, CCadManager* m);
    void TinTriangulateRedo(CDocument* document, CCadManager* m);
    void TinToggleView(CDocument* document, CCadManager* m, int32_t id);
    void TinMergeAdvanced(CDocument* document, CCadManager* m);
    void TinColorsReset(CDocument* document, CCadManager* m);
    void TinColorsByPolygon(CDocument* document, CCadManager* m);
    void TinMergeSimple(CDocument* document, CCadManager* m);
    void TinManager(CDocument* document, CCadManager* m);
    void TinSelectSourceEntities(CDocument* document, CCadManager* m);

    TMainForm* m_MainForm;
};
