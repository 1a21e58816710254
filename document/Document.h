#pragma once
// The document of one job: the drawing in its own CAD manager, the undo history of that drawing,
// the file and driver it came from, the selection filter, the contour-line styles, the windows
// that show it and its two live entity lists.
//
// Editing protocol: every change of the drawing is a performer handed to AddCommand. An operation
// wraps its performers in a group of its own, named by GetUndoName; a caller that runs several
// operations as one command opens the pending group (BeginCommandGroup), so that the whole
// command becomes one undo step under the pending group's name.

#include "document/ContourStyle.h"
#include "document/Rav3OMain.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/FrameParams.h"
#include "platform/cadengine/PropertyValue.h"
#include "platform/com/Guid.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/GeoTypes.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

struct SGeoRef3DResult;
class QObject;
class CGemraCadManager;
class CVirtualListEntity;
class TCommandList;
class TCommandPerformer;
class TCommandPerformerGroup;
struct SCreatePointsParams;
class CDriversManager;
class CB3DProject;
class CBrvNoManager;
class CLayer;
struct SLcBarbsParams;
class CPenSymbol;
class CBrushSymbolBrevant;
class CPointSymbol;
class CFont;
struct SLayerState;
class CDrawing;
class CGhostPLine;
class CGhostArc;
class CCmdEntityPerformer;
struct SZoomedDetailParams;
struct SVertex;
struct CCadVertex;
struct SContourStyle;
struct SCopySelOptions;
struct SDrawSelParams;
struct SRotoTraslaApplyOptions;
class CRotoTraslaBaseObj;
struct I3DModel;
class CUCmd_Point_CreateEntity;
class CUCmd_PLine_CreateEntity;
class CUCmd_Arc_CreateEntity;
class CEntityArc;
struct IFBProject;
class CEntityTriangles;
struct sMergeTrgParams;

// Window message posted to the windows of a document after it changed; lParam says which lists
// to rebuild.
inline constexpr unsigned WM_DOCUMENT_CHANGED = 1030; // WM_USER + 6
inline constexpr int DOCCHANGED_LAYERS = 1;
inline constexpr int DOCCHANGED_FONTS = 2;
inline constexpr int DOCCHANGED_COLORS = 4;
inline constexpr int DOCCHANGED_ALL = 7;

class CGCadView;
class CEntityTriangles;
class CAttributesDB;
struct SSelectByRules;

class CDocument : public CDocumentBase, public IRav3OMain {
public:
    static constexpr unsigned MaxUndoSteps = 128;
    static constexpr unsigned MaxRedoSteps = 128;

    // kind: 1 the main drawing of a project (2 and 3 further drawings).
    CDocument(CDriversManager* drivers, CB3DProject* project, CBrvNoManager* numbers, int32_t kind);
    ~CDocument() override;

    // Creates the document's CAD manager once (owner: the window that owns its questions); a
    // second call does nothing.
    void CreateCadManager(QObject* owner);
    CGemraCadManager* GetGemraCadManager() const { return m_GemraCadManager.get(); }

    // ---- fields ----
    int32_t GetKind() const { return m_Kind; }
    CDriversManager* GetDriversManager() const { return m_Drivers; }
    CB3DProject* GetProject() const { return m_Project; }
    CBrvNoManager* GetNumberManager() const { return m_NumberManager; }
    bool IsNew() const { return m_IsNew; }
    const QString& GetWorkingFolder() const { return m_WorkingFolder; }
    void SetWorkingFolder(const QString& folder) { m_WorkingFolder = folder; }
    const QString& GetFilePath() const { return m_FilePath; }
    int32_t GetDriverIndex() const { return m_DriverIndex; }
    const GUID& GetDriverId() const { return m_DriverId; }
    SContourStyle& GetContourStyle(bool index) { return index ? m_IndexContour : m_OrdinaryContour; }
    // The system layer (EUID 401) of the drawing as it is now; made again when a loaded drawing
    // lacks it. Null without CAD manager.
    CLayer* GetSystemLayer() const;
    // A contour style's pen symbol, brush symbol and layer in the drawing as it is now: the one
    // the style names, else the manager's selected one. Null without CAD manager.
    CPenSymbol* GetContourPenSymbol(bool index) const;
    CBrushSymbolBrevant* GetContourBrushSymbol(bool index) const;
    CLayer* GetContourLayer(bool index) const;
    // Tag and name that the document's create operations give every entity they make.
    int32_t GetCreationTag() const { return m_CreationTag; }
    void SetCreationTag(int32_t tag) { m_CreationTag = tag; }
    const QString& GetCreationName() const { return m_CreationName; }
    void SetCreationName(const QString& name) { m_CreationName = name; }
    bool IsInUndo() const { return m_InUndo; }

    // ---- modified state ----
    bool IsModified() const;
    void SetModifiedFlag() { m_Changed = true; }
    void ClearModified() { m_Changed = false; }

    // ---- windows ----
    void AddWindow(QObject* window);
    void RemoveWindow(QObject* window);
    int GetWindowCount() const { return int(m_Windows.size()); }
    // Posts WM_DOCUMENT_CHANGED (wParam 0, lParam what) to every registered window, in order.
    void NotifyWindows(int what);

    // ---- view frame ----
    // Keeps the view's frame (here and in the project), so that the next window of the document
    // opens on it.
    void SaveViewFrame(const CGCadView* view);
    // Puts the kept frame into a new view, or fits all with margins 10, 10 when none is kept (or
    // the kept one is not usable).
    void RestoreViewFrame(CGCadView* view);

    // ---- live entity lists (created on first request) ----
    CVirtualListEntity* GetPointList();
    void FreePointList();
    CVirtualListEntity* GetEntityList();
    void FreeEntityList();

    // ---- selection within the filter ----
    bool IsSelectionEmpty() const;
    int GetSelEntityCount() const;
    void SelectAll();
    void UnselectAll();
    void InvertSelection();
    // Selects the listed entities of a 3D model's sources (by unique id); those no longer in the
    // drawing are counted in missing. Answers how many were found.
    int SelectEnumeratedEntities(const std::vector<gcUNIQUEID>& ids, int* missing);

    // ---- selection helpers ----
    // Whether all selected entities that have the property give one value (a label that differs
    // from its owner does not count); the value is left in out (kind 0 when none has it).
    bool GetSelCommonProperty(int32_t id, SPropertyValue& out) const;
    // Exactly one entity selected and it is a polyline that is no guide line, or an arc.
    bool IsSingleSelPLineOrArc() const;
    // Selects what the selected polylines enclose (at most 32 polygons); with subtract the
    // second and later polygons take their contents out again.
    void SelectInsidePolygon(bool subtract, bool whollyInside);
    // Keeps only the selected labels; selects every text and label; drops labels from the
    // selection.
    void SelectOnlyLabels();
    void SelectLabels();
    void ExcludeLabelsFromSelection();

    // ---- undo glue ----
    // The message text as the name of an undo step; empty while the pending group is open.
    QString GetUndoName(int messageId) const;
    void BeginCommandGroup(bool runAtOnce, const QString& name);
    void EndCommandGroup();
    void EndCommandGroupIfNotEmpty();
    // Drops the pending group as a failed member would: members that ran are taken back, last
    // first, and no undo step is kept. Nothing when no group is open.
    void AbandonCommandGroup();
    bool HasCommandGroup() const { return m_OpenGroup != nullptr; }
    // Takes ownership of the performer in every case. A step or group that fails, and an undo
    // or redo that fails, is reported to the user with a message box.
    void AddCommand(TCommandPerformer* performer);
    void ClearUndo();
    void Undo();
    void Redo();
    QString GetUndoCaption() const;
    QString GetRedoCaption() const;
    bool IsUndoEmpty() const;
    bool IsRedoEmpty() const;
    int GetUndoCount() const;
    TCommandList* GetUndoList() const { return m_UndoList.get(); }
    // Makes drawing zero visible and unlocked.
    void UnlockDrawingZero();

    // ---- ghost copies of entities for the drawing tools ----
    // The polyline's vertices (coordinates, point EUIDs, colours, thicknesses) into the ghost;
    // with close, a closed polyline's first vertex once more at the end.
    bool PLineToGhost(const CEntityPLine* pline, CGhostPLine* ghost, bool close, bool& closed) const;
    bool SelPLineToGhost(CGhostPLine* ghost, bool& closed, bool close) const;
    bool SelArcToGhost(CGhostArc* ghost) const;

    // ---- building entities (undoable) ----
    // Each builder appends its commands to the caller's group, or makes its own step when the
    // group is null. A returned command's entity exists once the command has run.
    CUCmd_Point_CreateEntity* CreatePoint(TCommandPerformerGroup* group, tagCOLORSTRUCT color, double x, double y,
                                          double z, double symbolSize, CPointSymbol* symbol, CCadVertex* vertex,
                                          char16_t suffix, CLayer* layer, CDrawing* drawing, const QString* code);
    CEntityPoint* CreatePointWithCode(double x, double y, double z, const QString& code) override;
    CEntityPoint* CreatePointFromTracker(double x, double y, double z) override;
    CUCmd_PLine_CreateEntity* CreatePLineFromGhost(TCommandPerformerGroup* group, const CGhostPLine* ghost, bool closed,
                                                   bool contour, SContourStyle* style, const CEntityPLine* templ,
                                                   bool indexContour, bool perimeter, bool select, CDrawing* drawing,
                                                   const QString* code, const gcUNIQUEID* contourSource);
    CEntityPLine* CreatePLineEntityFromGhost(const CGhostPLine* ghost, bool closed, bool contour, SContourStyle* style,
                                             bool indexContour, const gcUNIQUEID* contourSource);
    CEntityPLine* CreatePLineFromTracker(CGhostPLine* ghost, bool closed, bool contour) override;
    // The grid tool's four corners, through the correction-grid operation (DocumentImages.cpp).
    CCadEntity* CreateImageCorrRefGrid(CGhostPLine* ghost) override;
    // A corner grip's scaling, through the text and image scaling operation (DocumentImages.cpp);
    // false without a CAD manager or undo list.
    bool ScaleTextOrImage(CCadEntity* e, double factorX, double factorY) override;
    CEntityPLine* CreateSegment3D(TCommandPerformerGroup* group, double x1, double y1, double z1, double x2, double y2,
                                  double z2);
    void CreateGuideLineFromGhost(TCommandPerformerGroup* group, const CGhostPLine* ghost);
    // Slope barbs between two polylines as one polyline (one undo step), the strokes separated
    // by pen-up vertices; kind 1 strokes in the cut colour, the others in the fill colour. The
    // number of strokes made, or the calculation's negative code; no stroke makes nothing.
    int32_t CreateSlopeBarbs(CEntityPLine* first, CEntityPLine* second, tagCOLORSTRUCT fillColor,
                             tagCOLORSTRUCT cutColor, double step, CLayer* layer, bool documentCut,
                             bool documentFill, int32_t type);
    // The barb record as CreateSlopeBarbs hands it to the calculation.
    static SLcBarbsParams MakeSlopeBarbsParams(bool documentCut, bool documentFill, int32_t type, double step);
    void DeleteAllGuideLines();
    CEntityArc* CreateArcFromGhost(CGhostArc* ghost) override;
    // The ghost's arc with the look, layer and tag of `templ` (the current ones without it), into
    // the caller's group or as its own step.
    CUCmd_Arc_CreateEntity* CreateArcFromGhost(TCommandPerformerGroup* group, const CGhostArc* ghost,
                                               const CEntityArc* templ);
    bool SetArcFromGhost(CEntityArc* arc, CGhostArc* ghost) override;
    bool ReplacePLineFromGhost(CEntityPLine* pline, CGhostPLine* ghost, bool closed) override;
    void ReplacePLineVertices(TCommandPerformerGroup* group, CEntityPLine* pline, bool closed,
                              const CGhostPLine* ghost);
    CEntityText* CreateTextEntity(const QString& text, uint16_t escapement, double x, double y, double z, float size,
                                  uint32_t parentEUID, int unused) override;
    void AddLabelsToSelection(TCommandPerformerGroup* group, CLayer* layer, CFont* font, tagCOLORSTRUCT color,
                              double dx, double dy, const QString& text, uint16_t escapement, float size,
                              uint32_t alignment, uint32_t textFlags, bool labelFlag);

    // ---- deleting entities (undoable) ----
    // Appends the commands that delete one entity (its vertices first); a protected entity, or
    // one of a kind that has no delete command, gets none. With freeLabels its labels are freed.
    void AddEntityDeleteCommands(TCommandPerformerGroup* group, CCadEntity* entity, bool freeLabels);
    // Deletes the selection: labels before their parents, references before the rest.
    void DeleteSelection(TCommandPerformerGroup* group);

    // ---- copying and transforming the selection (undoable) ----
    // Copies the selected entities of the chosen kinds into the caller's group, at once, with
    // their selected labels and with vertices referring to copied points referring to the copies;
    // the copies end selected, the originals unselected.
    void CopySelectionToDrawing(TCommandPerformerGroup* group, const SCopySelOptions& options);
    void CopySelectionInPlace(TCommandPerformerGroup* group);
    // Every entity tagged -1 gets tag 0 and is selected.
    void SelectMarkedCopies();
    bool DragTransformSelection(int unused, SDrawSelParams* params, bool copy) override;
    // Parallels of the selected polylines and arcs at a signed distance (the side follows its
    // sign); zShift is added to the elevations unless it is undefined. One undo step each.
    void OffsetSelection(double distance, double zShift);
    // count copies, copy k at k times the distance and k times the elevation shift.
    void CreateOffsetCopies(int count, double distance, double zShift);

    // ---- joining and breaking polylines (DocumentJoin.cpp) ----
    // The selected polylines (two or more) chained into one new polyline, in selection order or
    // each next one the nearest by its ends (reorder).
    void JoinSelectedPLines(bool deleteSources, bool close, bool reorder);
    // Splits the polyline at one of its vertices: an open one into two, a closed one opened there.
    void BreakPLine(CEntityPLine* pline, const SVertex& vertex);

    // ---- polyline edits (DocumentPLineEdit.cpp), each one undo step ----
    // B's vertices go to the picked end of A, B's picked end next to it; B is deleted.
    void JoinTwoPLines(CEntityPLine* first, CEntityPLine* second, const SVertex& secondVertex,
                       const SVertex& firstVertex);
    // The picked end vertices of both move to the crossing of their end segments.
    void ConnectPLines(CEntityPLine* first, CEntityPLine* second, const SVertex& secondVertex,
                       const SVertex& firstVertex);
    // The end of each selected polyline nearer the boundary moves onto it along its end segment.
    void ExtendPLine(CEntityPLine* boundary);
    void OrthogonalizeSelection();
    // Into the caller's group (the caller commits) or its own step.
    void DeleteVertex(CEntityPLine* pline, const SVertex& vertex, TCommandPerformerGroup* group);
    // The ghost's vertices, in order, inserted before the reference vertex.
    void InsertVerticesFromGhost(CEntityPLine* pline, const CGhostPLine* ghost, const SVertex& reference);
    // Moves each selected point onto the polyline or arc (copies of them with keepCopies) and,
    // on a polyline, adds a vertex there linked to the point.
    void ProjectPointsOnPLine(CCadEntity* target, bool keepCopies);
    // Each selected polyline into two-vertex polylines like it.
    void ExplodeSelectedPLines(bool deleteSources);
    // A closed polyline wrapping the selected points.
    void CreateOuterBoundaryOfPoints();

    // ---- cutting polylines and arcs at their crossings (DocumentTrim.cpp) ----
    // Cuts every selected polyline and arc where `cutter` crosses it, or without a cutter where
    // the other selected entities do; each piece becomes a new entity like its source. Elevation
    // mode: 1 the source's (interpolated along segments, undefined on arcs), 2 fixedZ, 3 the
    // active TIN's. With deleteSources a source that gave pieces is deleted. Into the caller's
    // group, or one undo step of its own.
    void TrimPLines(CCadEntity* cutter, bool deleteSources, int elevationMode, double fixedZ,
                    TCommandPerformerGroup* group);
    // The active TIN's elevation at the point; undefined without one or outside it.
    double ElevationFromActiveTIN(double x, double y) const;
    // The crossings of segment a-b with a polyline or an arc appended to target, which is then
    // ordered by distance from a. False when `other` is neither.
    bool CollectSegmentIntersections(const CCadEntity* other, CGhostPLine* target, const T_POINT3D& a,
                                     const T_POINT3D& b, int elevationMode, double fixedZ) const;
    // The arc's start, its crossings with a polyline or an arc, and its end appended to target,
    // which is then ordered along the arc (by azimuth for a full circle).
    void CollectArcIntersections(const CEntityArc* arc, const CCadEntity* other, CGhostPLine* target,
                                 int elevationMode, double fixedZ) const;
    void TransformSelectedEntities(TCommandPerformerGroup* group, SDrawSelParams params);
    void TransformAllEntities(TCommandPerformerGroup* group, SDrawSelParams params);
    void AddEntityTransformCommands(TCommandPerformerGroup* group, CCadEntity* entity, SDrawSelParams params);
    // dz undefined keeps elevations; otherwise the model's, dz itself (setElevation) or + dz.
    void TranslateSelection(bool setElevation, I3DModel* model, double dx, double dy, double dz);
    void ArrayCopyRectangular(int rows, int perRow, double rowSpacing, double spacing, double angle, double rowDz,
                              double dz);
    void ArrayCopyRadial(bool alongCircle, int copies, double cx, double cy, double rx, double ry, double step,
                         double dz);
    // A computed plane transformation on the selection (or on copies of it in the drawing named
    // by message 1018), as one undo step; the options say which sizes and angles follow it.
    void RotoTranslateSelection(CRotoTraslaBaseObj* transformation, SRotoTraslaApplyOptions options);
    // The selected points (and only points) carried by a fitted 3D similarity, as one undo step
    // named by message 3031; nothing without an undo list, a CAD manager or a valid record.
    void ApplyGeoRef3DToSelectedPoints(const SGeoRef3DResult* result);
    // The same transformation on TINs (vertices in plan) and point clouds (a georeference refitted
    // from samples), in place and not undoable: callers clear the history first. A null entry or
    // a model that is neither is skipped; a cloud that cannot be refitted keeps its georeference.
    void RotoTranslateModels(CRotoTraslaBaseObj* transformation, const std::vector<I3DModel*>& models,
                             SRotoTraslaApplyOptions options);
    // Every entity: the first axis point to the origin, the second onto the east axis.
    void TransformBuildingSurvey(double x1, double y1, double x2, double y2);
    bool FitLineToPoints(T_POINT2D& first, T_POINT2D& second) const;
    bool IsPointInsidePLine(const CEntityPLine* pline, double x, double y) const;

    // ---- groups and references (DocumentGroups.cpp) ----
    // Groups and explodes cannot be undone: the history is cleared first.
    void GroupSelection();
    void ExplodeSelectedGroups();
    // One reference of each selected entity that is no reference, at (x, y); clipped by the
    // polyline the clip command makes (same group). Into the caller's group, or its own step.
    // False, with the user told and nothing made, when a reference of some of the selection would
    // stand deeper among groups and references than a drawing is drawn.
    bool CreateReferences(TCommandPerformerGroup* group, CCmdEntityPerformer* clip, bool absolute, double x, double y,
                          double scaleX, double scaleY);
    // Whether every selected entity that is no reference can be shown by a reference of its own
    // within the depth a drawing is drawn to; when not, the user is told.
    bool CanReferenceSelection();
    // The node of every selected entity that is no reference; not undoable.
    void SetSelectionOrigin(double x, double y);
    void SetClipEntityOfSelectedReferences(CCadEntity* clip);
    // Whether the values can make a detail (coordinates usable, factors finite and above 0, an
    // area that is not empty).
    static bool IsZoomedDetailUsable(const SZoomedDetailParams& params);
    // The detail in one undo step; false when nothing was made.
    bool CreateZoomedDetail(const SZoomedDetailParams& params);
    // The ghost's vertex nearest to the point; start when the ghost has none.
    static T_POINT2D NearestGhostVertex(const CGhostPLine* ghost, T_POINT2D start, T_POINT2D point);

    // ---- symbols (DocumentSymbols.cpp) ----
    // Asks name and kind, and makes the symbol from the selection; false when none was made.
    bool CreateSymbolFromSelection();

    // ---- edits of the drawing tools (DocumentEditHooks.cpp) ----
    bool MoveVertexFromTracker(const SVertex& vertex, CCadEntity* point, double x, double y, double z) override;
    bool RotateTextFromTracker(CEntityText* text, bool copy, double angle) override;
    bool RotateImageFromTracker(CCadEntity* image, bool copy, double angle) override;
    bool MoveImageCorrRefGridPtFromTracker(CCadEntity* grid, int row, int col, double x, double y) override;
    void SetVertexCoordinates(const SVertex& vertex, CCadEntity* point, double x, double y, double z,
                              TCommandPerformerGroup* group);
    // Tenths of a degree, 0 to 3599, of an angle in radians; false for an angle that is no number.
    static bool EscapementFromAngle(double angle, uint16_t& escapement);

    // ---- field-book links ----
    // Loads the field book's map extract rows through the map-extract driver, asking before each
    // section; a section the user declines is cleared in the field book.
    void LoadMapExtract();
    // Keeps selected only the points whose field-book point has quality 3 (or that have none).
    void FilterSelFieldBookPoints();
    void MarkFieldBookPoints(bool selectedOnly);
    // Removes the point's field-book record and destroys the point and its labels. Cannot be
    // undone: the undo history is cleared first.
    void DeletePointWithFieldBookRecord(CEntityPoint* point);
    // Makes the stations and measures that refer to the point's field-book point refer to name.
    void RenameFieldBookPoint(CEntityPoint* point, const QString& name);

    // ---- import and export through the document drivers ----
    // Mode 1 opens a file as a new document, 4 merges one, 16 is the executor's import; the
    // driver index is relative to the drivers manager's filter of the kind. True when the driver
    // answered 0; its error text stays with the drivers manager.
    bool ImportFile(QObject* window, int32_t mode, const QString& path, int32_t driverIndex);
    // Mode 2 saves with the chosen driver and remembers it, 32 is the executor's export.
    bool ExportFile(QObject* window, int32_t mode, const QString& path, int32_t driverIndex);
    // ---- layers and fonts (undoable unless said) ----
    // A layer change with all six values; nothing when they are the layer's own. Into the group,
    // or its own undo step without one.
    void AddSetLayerCommand(TCommandPerformerGroup* group, CLayer* layer, const SLayerState& state);
    void AddDeleteLayerCommand(TCommandPerformerGroup* group, CLayer* layer);
    // A font change; nothing when the values are the font's own (names ignoring case).
    void SetFontParams(CFont* font, const QString& name, double scaleRef, bool italic, bool bold, bool underline,
                       const QString& face);
    // Switches off the layers of the selected entities; without undoable the layers change at
    // once after the user agreed to drop the undo history. False when it did not run.
    bool HideLayersOfSelection(bool undoable);
    // One undo step inverting every selected polyline, announced before and after each (also on
    // undo and redo); false when none is selected.
    bool InvertVertexOrderOfSelection();
    // The layers dialog's result field (0 without CAD manager or dialog).
    int ShowLayersDialog(QObject* combo, bool flag);
    // The fonts dialog; the combo box is refilled (sorted) with the fonts afterwards.
    void ShowFontsDialog(QObject* combo);

    // Hands a roto-translation of the drawing to the project's field-book document (not
    // undoable): the book's answer; E_INVALIDARG for no object or one of a kind the book does not
    // take (a parametric one without parameters, a couple one not solved), E_FAIL without the
    // field book's project or document.
    HRESULT ApplyRotoTranslation(CRotoTraslaBaseObj* transformation);

    // ---- irreversible changes and modules ----
    bool OnIrreversibleChangeAsk(bool ask);
    // The field-book module's project; empty when the module is not loaded or answers nothing.
    TSmartRef<IFBProject> GetFieldBookProject();

    // ---- IRav3OMain ----
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    int32_t OnIrreversibleChange(int32_t ask) override;
    HRESULT MarkIrreversibleChange() override;
    HRESULT GetModuleInterface(const char16_t* module, const GUID* iid, void** out) override;
    HRESULT SetModified() override;
    using CDocumentBase::GetCadManager;
    using IRav3OMain::CreateAutoLabel;
    HRESULT GetAppName(CLWideStr* name) override;
    HRESULT GetWorkingFolder(CLWideStr* folder) override;
    HRESULT GetProjectFileName(CLWideStr* file) override;
    HRESULT OpenModuleWindow(const char16_t* caption, QWidget* window, IUnknown* owner) override;
    int32_t CreateExternalView(IExternalViewSink* sink, QWidget* window) override;
    HRESULT GetCadManager(ICadManager** manager) override;
    HRESULT GetTDIObject(ITrgManager** manager) override;
    HRESULT OpenTextFile(const char16_t* path, int32_t forReading, IFileManager** file) override;
    HRESULT GetContourLineManager(ICDLManager** manager) override;
    HRESULT GetPLineBuilder(IPLineBuilder** builder) override;
    HRESULT GetPointBuilder(IPointBuilder** builder) override;
    HRESULT DeleteEntity(uint32_t euid) override;
    HRESULT SelectEntity(uint32_t euid, int32_t select) override;
    HRESULT ISelectAll() override;
    HRESULT IUnselectAll() override;
    HRESULT IInvertSelection() override;
    HRESULT ProgressBegin() override;
    HRESULT ProgressEnd() override;
    HRESULT SetProgressCaption(const char16_t* caption) override;
    HRESULT SetProgressText(const char16_t* text) override;
    HRESULT SetProgressPercent(int32_t percent, int32_t* stop) override;
    HRESULT CreateProgressObject(IProgressInterface** progress) override;
    HRESULT GetActiveTrgManager(ITrgManager** manager) override;
    HRESULT LoadRasterImage(SRavImageLoad* record) override;
    HRESULT GetVPMObject(void** vpm) override;
    HRESULT GetProject(IProject** project) override;
    HRESULT GetNumberManager(CBrvNoManager** numbers) override;
    HRESULT FitViewAll(const char16_t* viewName) override;
    HRESULT GetListSource(int32_t kind, IGUIListSource** source) override;
    HRESULT SelectByTag(int32_t from, int32_t to) override;
    HRESULT DeleteEntitiesByTagRange(int32_t first, int32_t last) override;
    HRESULT GetMaxEntityTag(int32_t* tag) override;
    HRESULT GetActiveTrgEntity(IGCADEntity** entity) override;
    HRESULT CreateInOutObject(IInOutManager** object) override;
    HRESULT DeleteInOutObject(IInOutManager* object) override;
    HRESULT ChooseLayer(IUnknown** layer) override;
    HRESULT GetModuleInterfaceA(const char* module, void** out) override;
    HRESULT Notify(int32_t code, intptr_t unused1, intptr_t unused2) override;
    HRESULT ApplyAutoLabelAndTypology(uint32_t euid, intptr_t typology) override;
    HRESULT Reserved01() override { return S_OK; }
    HRESULT ExportMapExtract(const char16_t* folder, const char16_t* fileName) override;
    HRESULT Reserved02() override { return S_OK; }
    HRESULT Reserved03() override { return S_OK; }
    HRESULT ShowWarning3101(int32_t show) override;
    HRESULT CloseModuleWindow(QWidget* window) override;
    HRESULT ISmallProgess(int32_t percent, int32_t letMessagesThrough) override;
    HRESULT BeginTinListUpdate() override;
    HRESULT EndTinListUpdate() override;
    int32_t ChooseColour(uint8_t* colour) override;
    HRESULT InvertSelectedVertexOrder() override;
    HRESULT FitViewToRect(const char16_t* viewName, const SRavRect* rect) override;
    HRESULT GetSelectionExtents(SRavRect* rect, double scale, int32_t firstOnly) override;
    HRESULT GetFolder(int32_t folderId, CLWideStr* path) override;
    HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* path) override;
    void* Reserved04() override { return nullptr; }
    HRESULT OpenModuleWindowEx(const char16_t* caption, QWidget* window, IXMQWindowCallback* callback) override;
    I3DModelsList* Get3DModelsList() override;
    IDebugLog* GetDebugLog() override;
    HRESULT TransformMapExtractPoints(int32_t inverse, void* points) override;
    HRESULT CopyPointsToProposal(void* points) override;
    HRESULT GetProxySettings(SRavProxySettings* settings) override;
    HRESULT ApplyProxySettings(IProxyClient* first, IProxyClient* second) override;
    HRESULT ReservedNI01(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT ReservedNI02(intptr_t, intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT ReservedNI03(intptr_t, intptr_t) override { return E_NOTIMPL; }
    HRESULT ReservedNI04(intptr_t) override { return E_NOTIMPL; }
    HRESULT CreateAutoLabel(uint32_t euid, int32_t unused) override;
    HRESULT CheckProjectFolder(const char16_t* caption, const char16_t* prompt) override;
    HRESULT LoadRasterImageEx(SRavImageLoadEx* record) override;
    HRESULT ExecuteCommand(int32_t id, intptr_t parameter) override;
    HRESULT Reserved05() override { return S_OK; }
    HRESULT Reserved06() override { return S_OK; }
    HRESULT Reserved07() override { return S_OK; }
    HRESULT ReservedNI05() override { return E_NOTIMPL; }
    HRESULT ReservedNI06() override { return E_NOTIMPL; }
    HRESULT ReservedNI07() override { return E_NOTIMPL; }
    HRESULT ReservedNI08() override { return E_NOTIMPL; }
    HRESULT ReservedNI09() override { return E_NOTIMPL; }
    HRESULT ReservedNI10() override { return E_NOTIMPL; }
    HRESULT ReservedNI11() override { return E_NOTIMPL; }
    HRESULT ReservedNI12() override { return E_NOTIMPL; }
    HRESULT ReservedNI13() override { return E_NOTIMPL; }
    HRESULT ReservedNI14() override { return E_NOTIMPL; }
    HRESULT ReservedNI15() override { return E_NOTIMPL; }
    HRESULT ReservedNI16() override { return E_NOTIMPL; }
    HRESULT ReservedNI17() override { return E_NOTIMPL; }
    HRESULT ReservedNI18() override { return E_NOTIMPL; }
    HRESULT ReservedNI19() override { return E_NOTIMPL; }
    HRESULT ReservedNI20() override { return E_NOTIMPL; }
    HRESULT ReservedNI21() override { return E_NOTIMPL; }
    HRESULT ReservedNI22() override { return E_NOTIMPL; }
    HRESULT ReservedNI23() override { return E_NOTIMPL; }
    HRESULT ReservedNI24() override { return E_NOTIMPL; }
    HRESULT ReservedNI25() override { return E_NOTIMPL; }
    HRESULT ReservedNI26() override { return E_NOTIMPL; }
    HRESULT ReservedNI27() override { return E_NOTIMPL; }
    HRESULT ReservedNI28() override { return E_NOTIMPL; }
    HRESULT ReservedNI29() override { return E_NOTIMPL; }
    HRESULT ReservedNI30() override { return E_NOTIMPL; }
    HRESULT ReservedNI31() override { return E_NOTIMPL; }
    HRESULT ReservedNI32() override { return E_NOTIMPL; }
    HRESULT ReservedNI33() override { return E_NOTIMPL; }
    HRESULT ReservedNI34() override { return E_NOTIMPL; }
    // The document's own operation after the interface's table.
    virtual HRESULT DocumentReserved() { return E_NOTIMPL; }

    // ---- selection by rules and entity operations for modules ----
    // Selects the entities the rules let through (the selection is kept), and tells the user how
    // many. E_INVALIDARG without rules, E_FAIL without CAD manager.
    HRESULT SelectEntitiesByRules(const struct SSelectByRules* rules);
    CAttributesDB* GetSelCommonAttributes(int32_t cls);

    // ---- document helpers ----
    // The automatic label of an entity (none when it has one already); no undo step of its own:
    // it joins the undo step that created the entity when that step is the last one.
    void CreateAutoLabel(CCadEntity* entity);
    bool GetAutoTypologies() const;
    QString GetProjectFolder() const;
    // The layer of that name, made when missing (created tells); layer zero for a blank name.
    CLayer* GetOrCreateLayer(const QString& name, bool* created);
    // A straight polyline through two points (extended 100000 both ways) as one undo step.
    void AddLineThroughPoints(bool extend, const T_POINT2D& first, const T_POINT2D& second);
    // The CAD window that shows the document (null when none); with activate the document's
    // project window is first made (when the tree can) and brought forward.
    QObject* FindCadWindow(bool activate);
    // Selects the visible points within maximum (inclusive) of the reference entity; the count
    // of points now selected. 0 without reference or with a maximum not above 0.
    int SelectPointsByDistance(CCadEntity* reference, double maximum);

    // ---- TIN edits by picks (not undo steps: each change marks the document changed) ----
    // The vertex at (x, y) within 1e-6 (its elevation replaced by a usable z), else a new one;
    // 0 when refused.
    uint32_t TinTakeVertex(CEntityTriangles* tin, double x, double y, double z);
    bool TinAddTriangle(CEntityTriangles* tin, uint32_t v1, uint32_t v2, uint32_t v3);
    bool TinDeleteTriangle(CEntityTriangles* tin, uint32_t triangle);
    bool TinSwapSide(CEntityTriangles* tin, uint32_t side);
    bool TinSetTriangleColor(CEntityTriangles* tin, uint32_t triangle, uint32_t color);
    // After a TIN edit: the document changed, the model redrawn.
    void TinModelEdited(CEntityTriangles* tin);

    // ---- TIN operations (not undoable unless said) ----
    // The TIN of that name (made, with its layer, when missing) with the look and mode given,
    // made the active model with a new empty triangulation. Null without CAD manager.
    CEntityTriangles* GetOrCreateTin(const QString& name, const QString& layer, tagCOLORSTRUCT color,
                                     double thickness, uint32_t mode);
    // Triangulates the selection into the named TIN. The TIN keeps its earlier triangulation and
    // source list unless the new one succeeds; a failure is shown. maxEdge 0 keeps long
    // triangles. Answers whether the TIN was replaced.
    bool Triangola(void* window, const QString& name, const QString& layer, tagCOLORSTRUCT color, double thickness,
                   uint32_t mode, double maxEdge, bool onlyOuter);
    // Triangulates the active TIN again from its own source entities and settings.
    bool TriangolaRedo(void* window);
    // Merges one TIN into another inside a closed boundary polyline, or, without boundary, into
    // a new model with the engine's merge. Nothing runs (and the undo history stays) unless both
    // models, their triangulations and the boundary are usable.
    void MergeTins(CEntityPLine* boundary, const QString& mergeName, const QString& baseName,
                   const sMergeTrgParams& params);
    // Drapes the selected polylines over the TIN as new 3D polylines (one undo step).
    void ProjectPolylinesOnTin(CEntityTriangles* tin);
    // Whether the model rises above or sinks below the straight grade A-B by more than 1 mm.
    void CountModelPointsAboveBelowSegment(I3DModel* model, bool& above, double xa, double ya, double za, double xb,
                                           double yb, double zb, bool& below);
    // ---- values asked by interactive tools (DocumentAsk.cpp) ----
    bool AskCoordinates(double& x, double& y, double& z, bool extended) override;
    bool AskCoordinatesEx(double& x, double& y, double baseAngle, double refX, double refY, double refZ,
                          double& z) override;
    bool AskDistanceAndElevation(double& d, double& z) override;
    bool AskReal(const QString& caption, const QString& prompt, double& value) override;
    bool AskText(const QString& caption, const QString& prompt, char16_t* buf, int len) override;
    bool AskRegularPolygon(int& sides, double& radius) override;
    bool AskPLineAttributes(tagCOLORSTRUCT& colour, float& thickness) override;

    // ---- elevations and survey points from the selection (DocumentPointsOnEntities.cpp) ----
    // The selected points and polyline vertices get the elevation of the plane through the three
    // points, or of the line through the first two when the third is undefined; one undo step.
    void SetElevationByPlaneOrLine(const T_POINT3D& p1, const T_POINT3D& p2, const T_POINT3D& p3);
    // Survey points on the selected entities as one undo step.
    void CreatePointsOnSelection(SCreatePointsParams params);
    double ElevationForNewPoint(CCadEntity* entity, double x, double y, const SCreatePointsParams& params) const;
    // The point nearest (x, y) closer than the tolerance, the first in drawing order on a tie.
    CEntityPoint* FindPointNear(double tolerance, double x, double y) const;

protected:
    // The interface a loaded add-on module gives for its file name, with one reference; null
    // when no module host holds such a module.
    virtual IUnknown* QueryModuleInterface(const QString& module);

private:
    // The image of a load record: the path, a second place, the user's choice (flags RAVIMG_*);
    // one reference for the caller, null when none was loaded. loadedFrom: where it came from.
    KImgMgr::ILImage* LoadRasterImageFile(uint32_t flags, const QString& path, QString& loadedFrom,
                                          bool showProgressAfter);
    // The delete commands of the kinds beyond points, polylines, texts and arcs.
    void AddOtherDeleteCommands(TCommandPerformerGroup* group, CCadEntity* entity);
    // The placement change of a raster image for AddEntityTransformCommands.
    void AddImageTransformCommand(TCommandPerformerGroup* group, CCadEntity* image, const SDrawSelParams& params);
    // The copy of a raster image (with its selected labels) for CopySelectionToDrawing.
    void CopyImage(TCommandPerformerGroup* group, CCadEntity* image, const SCopySelOptions& options,
                   const QString& code);
    static void InitSystemLayer(CLayer* layer);
    // One undo or redo step under the update lock, with the in-undo flag raised.
    void StepHistory(bool undo);
    void ReportCommandFailures();

    std::unique_ptr<CGemraCadManager> m_GemraCadManager;
    int32_t m_Kind;
    std::unique_ptr<TCommandList> m_UndoList;
    CDriversManager* m_Drivers;
    CB3DProject* m_Project;
    bool m_IsNew = true;
    QString m_WorkingFolder;
    QString m_FilePath;
    int32_t m_DriverIndex = -1;
    GUID m_DriverId{};
    CBrvNoManager* m_NumberManager;
    SContourStyle m_OrdinaryContour;
    SContourStyle m_IndexContour;
    std::vector<QPointer<QObject>> m_Windows;
    SFrameParams m_ViewFrame;
    bool m_ViewFrameValid = false;
    std::unique_ptr<TCommandPerformerGroup> m_OpenGroup;
    bool m_Changed = false;
    bool m_InUndo = false;
    int32_t m_CreationTag = 0;
    QString m_CreationName;
    std::unique_ptr<CVirtualListEntity> m_PointList;
    std::unique_ptr<CVirtualListEntity> m_EntityList;
    // Objects lent to plug-ins without a reference of theirs: kept until the document goes.
    std::vector<TSmartRef<IUnknown>> m_LentObjects;
};

// The rule text match: with wholeWords the pattern must stand as a word of its own (letters and
// digits around it end it); case is ignored.
bool TextMatches(bool wholeWords, const QString& text, const QString& pattern);
// The smallest plane distance between an end of a and an end of b; the largest double when
// either is missing.
double PLineEndsMinDistance(const CEntityPLine* a, const CEntityPLine* b);
// Chains of vertices for joins. The vertex is appended unless it repeats the chain's end (within
// 0.001 in plan and in elevation, an elevation that cannot be compared counting as equal); an
// appended vertex becomes the chain's end. False when not appended.
bool AppendGhostVertexIfNew(CGhostPLine* ghost, const SVertex& vertex, T_POINT3D& chainEnd, uint32_t pointRef);
// The polyline's vertices, forward or backward; only the first goes through the repeat test.
void AppendPLineToGhost(const CEntityPLine* pline, CGhostPLine* ghost, T_POINT3D& chainEnd, bool forward);
void AppendGhostVertices(CGhostPLine* target, const CGhostPLine* source);
