#pragma once
// The commands every 2D CAD window understands whatever its document: printing stubs, view
// regeneration, background inversion, Escape and F9, the selection tool, select all / none /
// inverse, and framing. It also starts the drawing tools; the CAD window's executor derives from
// it, overrides the starters and calls them. Everything works on the window's main panel.

#include "CmdExecutors/CmdExecutorBase.h"

#include <cstdint>

class CDocument;
class CGCadView;
class CTrackerBase;
class TGCADPanel;
class TGCadForm;
struct SCadBox;

class CCmdExecutor_CadWndBase : public CCmdExecutorBase {
public:
    // Refuses (std::invalid_argument) a null window or a window without a document.
    explicit CCmdExecutor_CadWndBase(TGCadForm* wnd);

    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override;
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;
    bool ExecuteByName(TCommandInvokePath* path, const QString& name, intptr_t parameter) override;

    // ---- handlers, in their table order ----
    virtual void DoCmd_File_Print();
    virtual void DoCmd_File_PrintWindow();
    virtual void DoCmd_View_Regen();
    virtual void DoCmd_View_Params();
    virtual void DoCmd_Window_InvertBackground();
    virtual void DoCmd_KeyDown_Escape(bool keepSelection);
    virtual void DoCmd_KeyDown_F9();
    virtual bool DoCmd_Tool_Select(int32_t callbackCode, intptr_t callbackObject);
    virtual void DoCmd_Tool_Point();
    virtual void DoCmd_Tool_PLine();
    virtual void DoCmd_Tool_Polygon();
    virtual void DoCmd_Tool_AreaPolygon(int32_t callbackCode, intptr_t callbackObject);
    virtual void DoCmd_Tool_Arc();
    virtual void DoCmd_Tool_ArcMode(int mode);
    virtual void DoCmd_Tool_Circle();
    virtual void DoCmd_Tool_CircleMode(int mode);
    virtual void DoCmd_Tool_Text();
    virtual void DoCmd_Tool_Rectangle();
    virtual void DoCmd_Tool_Square();
    virtual void DoCmd_Tool_RegularPolygon();
    virtual void DoCmd_Tool_Parallels();
    virtual void DoCmd_Tool_Line();
    virtual void DoCmd_Edit_SelectAll(int32_t id);
    virtual void DoCmd_Edit_InvertSelection(int32_t id);
    virtual void DoCmd_Edit_SelectNone(int32_t id);
    virtual void DoCmd_Framing_Pan();
    virtual void DoCmd_Framing_PanBy(int dx, int dy);
    virtual void DoCmd_Framing_ZoomWindow();
    virtual void DoCmd_Framing_ZoomDynamic();
    virtual void DoCmd_Framing_Undo();
    virtual void DoCmd_Framing_FitAll();
    virtual void DoCmd_Framing_ZoomRect(const SCadBox* rect);
    virtual void DoCmd_Framing_ZoomBy(double factor);

    TGCadForm* GetWnd() const { return m_Wnd; }
    CDocument* GetDocument() const { return m_Document; }
    // The window's main panel and its view (null only while the window is being built or torn down).
    TGCADPanel* MainPanel() const;
    CGCadView* MainView() const;
    CTrackerBase* ActiveTracker() const;

    // The "not available yet" notice (message 3101 in a warning box, the application's title).
    void ShowNotAvailable() const;

    // The snap-window kinds the tool starters store.
    static constexpr int kKindSelect = -2, kKindPoint = 12, kKindText = 13, kKindZoomDyn = 14, kKindPan = 15,
                         kKindZoomWin = 16, kKindLine = 19, kKindRPolygon = 20, kKindRectangle = 21, kKindSquare = 22,
                         kKindParallel = 23;
    // Callback codes at or above this carry a callback.
    static constexpr int32_t kCallbackBase = 0x10000;

protected:
    // Installs a tool on the main panel, replacing (and aborting) the current one; the panel owns it.
    bool InstallTracker(CTrackerBase* tracker, int snapKind);
    // The last snap-window kind a starter stored (read by the window's snap tool page).
    int m_ToolKind = 0;

    TGCadForm* m_Wnd;
    CDocument* m_Document;
};
