#pragma once
// The executor of a 2D CAD window, its only one: it says which commands are enabled and checked
// while the window is the active child, and carries out the commands that act on the drawing it
// shows (tools, picks, guide lines, snaps, CAD functions, triangle edits). Ids it does not carry out
// go on to the base executor, and from there to the main window.
//
// The handlers share one protocol: prompts on the information line (the title as a note, then the
// request), picks run modally on the main panel, the change made by a document operation, and the
// end report (414 or 416). The helpers below are that protocol.

#include "CmdExecutors/CmdExecutor_CadWndBase.h"

#include "platform/cadengine/SVertex.h"
#include "platform/geometry/GeoTypes.h"

#include <QString>

class CCadEntity;
class CCadManager;
class CGhostObject;
class CTrackGetOneClick;
class CTrackGetOneEntity;
class CEntityText;

class CCmdExecutor_CadWnd : public CCmdExecutor_CadWndBase {
public:
    explicit CCmdExecutor_CadWnd(TGCadForm* wnd);
    ~CCmdExecutor_CadWnd() override;

    void UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked) override;
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;

    // ---- tool overrides ----
    void DoCmd_View_Params() override;
    bool DoCmd_Tool_Select(int32_t callbackCode, intptr_t callbackObject) override;
    void DoCmd_Tool_Point() override;
    void DoCmd_Tool_PLine() override;
    void DoCmd_Tool_Polygon() override;
    void DoCmd_Tool_AreaPolygon(int32_t callbackCode, intptr_t callbackObject) override;
    void DoCmd_Tool_Arc() override;
    void DoCmd_Tool_ArcMode(int mode) override;
    void DoCmd_Tool_Circle() override;
    void DoCmd_Tool_CircleMode(int mode) override;
    void DoCmd_Tool_Text() override;
    void DoCmd_Tool_Rectangle() override;
    void DoCmd_Tool_Square() override;
    void DoCmd_Tool_RegularPolygon() override;
    void DoCmd_Tool_Parallels() override;
    void DoCmd_Tool_Line() override;
    void DoCmd_Framing_Pan() override;
    void DoCmd_Framing_ZoomWindow() override;
    void DoCmd_Framing_ZoomDynamic() override;
    void DoCmd_Framing_Undo() override;
    void DoCmd_Framing_FitAll() override;

    // The name under which the figure-operations module registers its area division (3813).
    static constexpr const char* kAreaDivisionCommand = "xmq.figops.area.division";

    // ---- the shared handler protocol ----
    // Picks: entity filters.
    static constexpr int kFilterAll = 31, kFilterPoints = 1, kFilterPLines = 4, kFilterPLinesArcs = 12;
    // What RunPick answers: the tracker finished, Enter, Escape (or the window is closing).
    static constexpr int kPickDone = 0, kPickEnter = -2, kPickEscape = -1;
    // The document and its CAD manager; false (do nothing) without a manager. Throws without a
    // document, which the window never has.
    bool HasCadManager() const;
    CCadManager* CadManager() const;
    TGCadForm* CadWnd() const { return m_CadWnd; }
    // A line on the information line: a message id or a text, kind 0 plain, 1 note, 2 warning, 3 error.
    void Prompt(int messageId, int kind = 0) const;
    void Info(const QString& text, int kind = 0) const;
    // The title (kind 1) then the request (kind 0).
    void Prompts(int titleId, int requestId) const;
    // Runs a pick tracker modally on the main panel with the entity filter; passFilter also hands
    // the filter to the tracker itself. Answers kPickDone, kPickEnter or kPickEscape.
    int RunPick(CTrackerBase* tracker, int filter, bool passFilter = false) const;
    // One point click (filter 31): false on Escape, Enter or a closing window. z gets the elevation
    // of the snapped point (-1e100 when it has none).
    bool PickPoint(CTrackGetOneClick& tracker, T_POINT2D& point, double* z = nullptr) const;
    // One entity pick; false on Escape, Enter or a closing window. entity null: the click found none.
    struct SEntityPick {
        CCadEntity* Entity = nullptr;
        SVertex SegmentStart, SegmentEnd; // a polyline's picked segment
        int StartVertex = -1;
        T_POINT2D Position{};
    };
    bool PickEntity(CTrackGetOneEntity& tracker, int filter, SEntityPick& pick, bool passFilter = false) const;
    // The end report: 414 when the command took effect, 416 when it did not.
    void ShowCommandEnd(bool done) const;
    // A rubber-band ghost on the main panel (not owned), drawn at once; and its removal.
    void SetGhost(CGhostObject* ghost) const;
    void ClearGhost() const;
    void InvalidateAllViews() const;
    // The tracker-mode box emptied and disabled, and the snap tool page chosen again.
    void ResetTrackerModeCombo();

    // ---- view, tool and edit commands ----
    void DoCmd_File_ImportGps();
    void DoCmd_Window_SnapView();
    void DoCmd_Window_AirView();
    void DoCmd_Window_TrackerView();
    void DoCmd_View_New2D();
    void DoCmd_View_New3D();
    void DoCmd_View_Altimetric();
    void DoCmd_Tool_Hatch();
    void DoCmd_Tool_ImgCorrRefGrid();
    void DoCmd_Tool_ImgCorrRefGridMoveVertex();
    void DoCmd_Edit_Continue();
    void DoCmd_Edit_Properties(int32_t id);
    void DoCmd_Edit_Delete();
    void DoCmd_Edit_SelectByPolygon();
    void DoCmd_Edit_Fonts();
    void DoCmd_Edit_Layers();
    void DoCmd_Edit_LayersOffBySel();
    void DoCmd_Edit_SelectPointsByDistance();
    // The distance 2039 offers: the last one given while it is a usable distance, else 10.
    static double OfferedPointsDistance();
    static void RememberPointsDistance(double distance);
    void DoCmd_Edit_SelectLinkedPoints();
    void DoCmd_Tool_CoordInput();
    void DoCmd_Tool_SelectionByCodes();

    // ---- point labels ----
    void AdjustPointLabels();
    static bool TextRectsOverlap(const CGCadView* view, const CEntityText* a, const CEntityText* b);

    // ---- guide lines, static constraint, snap settings ----
    void DoCmd_GuideLine(int32_t id);
    void DoCmd_Constraint(int32_t id);
    void DoCmd_Snap(int32_t id);

    // ---- CAD functions, measuring, dialog-driven functions, triangle edits ----
    // (bodies in CmdExecutor_CadFunctions.cpp and CmdExecutor_CadFn*.cpp)
    void DoCmd_CadFn_Rotate();                // 3803
    void DoCmd_CadFn_Scale();                 // 3804
    void DoCmd_CadFn_Mirror();                // 3805
    void DoCmd_CadFn_PLineExtend();           // 3808
    void DoCmd_CadFn_Trim();                  // 3809
    void DoCmd_CadFn_Join();                  // 3810
    void DoCmd_CadFn_Break();                 // 3811
    void DoCmd_CadFn_AreaDivision();          // 3813, runs kAreaDivisionCommand
    void DoCmd_CadFn_Orthogonalize();         // 3814
    void DoCmd_CadFn_VertexAdd();             // 3815
    void DoCmd_CadFn_VertexDelete();          // 3816
    void DoCmd_CadFn_PointsProject();         // 3817
    void DoCmd_CadFn_PointsCreate();          // 3818
    void DoCmd_CadFn_Translate2D();           // 3819
    void DoCmd_CadFn_Connect();               // 3820
    void DoCmd_CadFn_Measure();               // 3821
    void DoCmd_CadFn_Coordinates();           // 3822
    void DoCmd_CadFn_PLinePrjOverTin();       // 3823
    void DoCmd_CadFn_Angle3P();               // 3825
    void DoCmd_CadFn_Angle4P();               // 3826
    void DoCmd_CadFn_PLineExplode();          // 3827
    void DoCmd_CadFn_Pitch();                 // 3828
    void DoCmd_CadFn_PolygonCreate();         // 3829
    void DoCmd_CadFn_OuterBoundary();         // 3831
    void DoCmd_CadFn_PrjBuildingSurvey();     // 3832
    // The re-framing of the whole drawing on a regression line or a picked East axis.
    void TransformBuildingSurvey();
    // Two clicks, the second with a rubber line from the first (title and prompts by message
    // id); false when either was abandoned.
    bool PickTwoPoints(int title, int first, int second, T_POINT2D& a, T_POINT2D& b);
    void DoCmd_CadFn_ImpostaQuota();          // 3834
    void DoCmd_CadFn_SortByPrj();             // 3835
    void DoCmd_CadFn_RefSetClipTo();          // 3838
    void DoCmd_CadFn_RefMakeAbs();            // 3839
    void DoCmd_CadFn_RefSetOrigin();          // 3840
    void DoCmd_CadFn_RefMakeZoomed();         // 3841
    void DoCmd_CadFn_RefMakeRel();            // 3842
    void DoCmd_CadFn_PointByCogo(int32_t id); // 3843 to 3848
    void DoCmd_Tin_TrgAdd();                  // 4009
    void DoCmd_Tin_TrgDelete();               // 4010
    void DoCmd_Tin_TrgSwap();                 // 4011
    void DoCmd_Tin_TrgSetColor();             // 4013
    void DoCmd_Tin_Translate();               // 4018
    // Rotate, scale or mirror (3803 to 3805): two clicks, then the tool that changes the selection.
    void TransformSelectionByPicks(int32_t id);
    // 3839 and 3842: a click, then the references of the selection there.
    void PlaceReferences(int titleId, bool absolute);
    // The angle at a vertex of three clicks, or between two lines of four.
    void MeasureAngle(bool fourPoints);
    // Triangle edits: a triangle pick on the manager (0 under no triangle), the picked triangle
    // highlighted, the panel and model redrawn after an edit.
    int PickTriangle(class CTrackGetOneTriangle& tracker, struct ITrgManager* trg, uint32_t& triangle) const;
    void HighlightTriangle(struct ITrgManager* trg, uint32_t triangle) const;
    void AfterTriangleEdit(class CEntityTriangles* tin) const;
    void DeleteOrColourTriangles(bool colour);
    // Join (connect) by picks: two polylines, each at its vertex nearest to the pick.
    void PickTwoPLines(int titleId, int firstId, int secondId, bool connect);
    // ---- end of the CAD functions ----

private:
    // Carries out an id of this executor; false for the ids passed on.
    bool Dispatch(int32_t id, intptr_t parameter);

    TGCadForm* m_CadWnd;
};
