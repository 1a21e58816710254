#pragma once
// The CAD engine's drawing model, one per document. The program subclasses it and overrides the
// virtual operations through which the engine asks the application (slots 1-11 below).

#include "platform/com/ProgressInterface.h"
#include "platform/cadengine/AuxData.h"
#include "platform/com/CadBulkAllocator.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/I3DModel.h"
#include "platform/cadengine/NotifyManager.h"
#include "platform/cadengine/PointCodeIndex.h"
#include "platform/cadengine/RetiredEUIDs.h"
#include "platform/cadengine/SpatialIndex.h"
#include "platform/cadengine/VisibleEntityCounter.h"

#include <QHash>

#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct IStream;
struct SSelFilterRecord;
struct IStorage;
struct IRav3OMain; // the program's document interface, opaque here
class CLayer;
class CDrawing;
class CFont;
class CPointSymbol;
class CSymbolStepCount;
class CPenSymbol;
class CBrushSymbolBrevant;
class CCadListObject;
class CEntityPoint;
class CEntityPLine;
class CEntityTriangles;
class CEntityPointCloud;
class CViewObject;
class CCadManagerFace;
struct ICadManager;
struct IGCADEntity;

// Entities under the cursor, for ChooseOverlappingEntity.
struct SOverlappingEntities {
    int32_t Count = 0;
    CCadEntity** Entities = nullptr;
};

// Kinds of the "last code" counters.
enum class ECodeKind : int32_t {
    Point = 0,
    PLine = 1,
    Text = 2,
    Arc = 3,
    Image = 4,
    Reference = 5,
    Group = 6,
    Hatch = 7
};

struct SSnapDataRecord;

// What a snap found (the snap hint shown is message 4000 + kind).
enum ESnapKind : int32_t {
    SNAP_NONE = 0,
    SNAP_VERTEX = 1,                  // a vertex of a polyline or an end of an arc
    SNAP_POINT = 2,                   // a point entity
    SNAP_TEXT = 3,                    // a text's insertion point
    SNAP_INTERSECTION = 4,            // two entities cross
    SNAP_NEAREST = 5,                 // the nearest place on a line or an arc
    SNAP_CENTER = 6,                  // an arc's or circle's centre
    SNAP_MIDPOINT = 7,                // the middle of a segment or an arc
    SNAP_SELF_INTERSECTION = 8,       // a polyline crosses itself
    SNAP_IMAGE_CORNER = 9,            // a corner of a raster image
    SNAP_QUADRANT = 10,               // a quadrant point of an arc or circle
    SNAP_REF_ORIGIN = 11,             // a reference's insertion point
    SNAP_GRID = 12,                   // a node of the grid
    SNAP_ELEVATION = 13,              // a vertex of the active terrain model: carries its elevation
    SNAP_ANGLE_STEP = 14,             // reserved for the angle steps of the tools
    SNAP_CONSTRAINT_INTERSECTION = 15 // two dynamic constraints cross (found by the panel)
};

// Whether a document's selection filter lets the entity through: its kind switch (a polyline
// by guide line, contour line, closed polygon or open line; an arc by circle or arc) and, when
// the elevation range is on, a point's or contour line's elevation within it.
bool SelFilterAccepts(const SSelFilterRecord& filter, const CCadEntity* e);

class CCadManager : public I3DModelsList {
public:
    CCadManager();
    CCadManager(const CCadManager&) = delete;
    CCadManager& operator=(const CCadManager&) = delete;

    // ---- slots the program overrides, in table order ----
    virtual ~CCadManager();
    virtual double GetTextConversionScale() { return 1000.0; }
    virtual bool ConfirmEntityEdit(const QString& a, const QString& b) { return true; }
    // Asked first for every property read/write; false = the engine answers itself.
    virtual bool GetEntityProperty(CBaseEntity* e, int32_t id, SPropertyValue& out) { return false; }
    virtual bool SetEntityProperty(CBaseEntity* e, int32_t id, const SPropertyValue& v) { return false; }
    virtual int ChooseOverlappingEntity(const SOverlappingEntities* list) { return 0; }
    virtual bool OnIrreversibleChange(bool ask) { return true; }
    virtual HRESULT IConvertGridToGPS(int count, const double* in, double* out) { return E_NOTIMPL; }
    virtual HRESULT IConvertGPSToGrid(int count, const double* in, double* out) { return E_NOTIMPL; }
    virtual HRESULT IForwardToFieldBookDocument(void* a, void* b, void* c) { return E_NOTIMPL; }
    virtual bool GetDocument(IRav3OMain** out)
    {
        if (out)
            *out = nullptr;
        return true;
    }

    ECadObjType GetObjectID() const { return ECadObjType::None; }

    // ---- update lock and notices ----
    // Nested; each call sends notice 4 (LockUpdate) or 5 (UnlockUpdate); views redraw after the
    // last unlock. An unbalanced UnlockUpdate is ignored.
    void LockUpdate();
    void UnlockUpdate();
    bool IsLockedForUpdate() const { return m_LockDepth > 0; }
    INotifyManager* IGetNotifyManager() { return &m_Notify; }
    // Sends a notice with the manager as sender (object null = the manager).
    void Notify(uint32_t code, void* object = nullptr, intptr_t value = 1);
    // Notice 1026: a vertex left the polyline; the receivers learn where it was.
    void NotifyVertexRemoved(CCadEntity* pline, double x, double y, double z);
    // Repaint requests: counted so that tests and views can tell a redraw was asked for.
    void DoRepaint();
    void DoRemakeDispList()
    {
        m_FullRedraw = true;
        DoRepaint();
    }
    void DoRemakeDispListSel()
    {
        m_SelChanged = true;
        DoRepaint();
    }
    void TestAndRepaint();
    void InvalidateAllView()
    {
        m_Dirty = true;
        m_FullRedraw = true;
    }
    uint64_t GetRepaintCount() const { return m_Repaints; }

    // ---- look-up ----
    CBaseEntity* FindEntityByEUID(uint32_t euid) const
    {
        if (euid < m_ByEUID.size())
            return m_ByEUID[euid];
        if (m_SparseEUIDs.empty())
            return nullptr;
        auto it = m_SparseEUIDs.find(euid);
        return it == m_SparseEUIDs.end() ? nullptr : it->second;
    }
    CCadEntity* FindEntityByUniqueID(gcUNIQUEID uid) const;
    CEntityPoint* FindPointByUniqueCode(const QString& code) const;
    // Whether the point may take the code: not empty, and no other point holds it (codes name
    // points uniquely).
    bool IsPointCodeFree(const CEntityPoint* point, const QString& code) const;
    CBaseEntity* GetObjectByName(const QString& name, EObjectList list) const;
    int GetObjectCount(EObjectList list) const;
    CBaseEntity* GetObjectPtr(EObjectList list, int index) const;
    int GetObjectIndex(const CBaseEntity* obj) const;
    // Moves a list object to a place in its list (past the end: last); false when not listed.
    bool SetObjectIndex(CBaseEntity* obj, int index);
    CLayer* GetLayerByName(const QString& name) const;
    CLayer* GetLayerZero() const { return m_LayerZero; }
    CDrawing* GetDrawingZero() const { return m_DrawingZero; }
    CPenSymbol* GetPenSymbolByName(const QString& name) const;
    // The selected entities as drawing steps of a symbol, their extents centred on the origin and
    // scaled into the symbol's square: counted into a step counter, or written as the symbol's
    // definition (none from an empty selection, which draws the default cross). The count of
    // steps.
    int MakeSymbolBySelEntity(CSymbolStepCount* count, const T_POINT2D& origin) const;
    int MakeSymbolBySelEntity(class CCadSymbol* symbol, const T_POINT2D& origin) const;
    CBrushSymbolBrevant* GetBrushSymbolByName(const QString& name) const;
    // A new brush symbol with a new EUID filling with the hatch registry's pattern of that name
    // (the name is its name too).
    CBrushSymbolBrevant* ICreateACADBrushSymbol(const QString& patternName);
    CEntityTriangles* GetTrianglesByName(const QString& name) const;
    bool EntityIsVisible(const CCadEntity* e) const;

    // ---- walks (drawing order; null ends) ----
    CCadEntity* FirstEntityObj() const { return m_First; }
    CCadEntity* NextEntityObj(const CCadEntity* e) const { return e ? e->m_Next : nullptr; }
    CCadEntity* FirstEntityObjByType(EWalkClass cls) const;
    CCadEntity* NextEntityObjByType(const CCadEntity* e, EWalkClass cls) const;
    CCadEntity* LastEntityObjByType(EWalkClass cls) const;
    // Selection order.
    CCadEntity* FirstSelectEntityObj() const;
    CCadEntity* NextSelectEntityObj(const CCadEntity* e) const;
    CCadEntity* FirstSelectEntityObjByType(EWalkClass cls) const;
    CCadEntity* NextSelectEntityObjByType(const CCadEntity* e, EWalkClass cls) const;

    // ---- counts ----
    int GetEntityCount() const { return m_EntityCount; }
    int GetEntityCountByType(ECadObjType t) const;
    int GetSelEntityCount() const { return m_SelCount; }
    int GetSelCountByType(ECadObjType t) const;
    int GetSelPLineCount() const { return GetSelCountByType(ECadObjType::PLine); }
    int GetSelPointCount() const { return GetSelCountByType(ECadObjType::Point); }
    int GetPLineCount() const { return GetEntityCountByType(ECadObjType::PLine); }
    int GetTrianglesCount() const { return GetEntityCountByType(ECadObjType::Triangles); }
    int IGetSelEntityCount(EPickMask mask) const;
    int IGetEntityCount(EPickMask mask) const;
    int IGetFontCount() const { return GetObjectCount(EObjectList::Fonts); }
    int IGetLayerCount() const { return GetObjectCount(EObjectList::Layers); }
    // The entities shown (own flag, layer and drawing), kept as they change: no walk.
    int IGetVisibleEntityCount() const;
    // A layer or drawing was shown or hidden (CLayer::SetVisible, CDrawing::SetHidden).
    void NoteShownPlacesChanged() { m_VisibleCounter.PlacesChanged(); }

    // ---- selection ----
    void SelectAllEntity(EPickMask filter = EPickMask::All);
    // With a document's whole selection filter (SelFilterAccepts).
    void SelectAllEntity(const SSelFilterRecord& filter);
    void UnselectAllEntity();
    void InvertSelection(EPickMask filter = EPickMask::All);
    void InvertSelection(const SSelFilterRecord& filter);
    // Selects one entity; with `withLabels` its labels too.
    void SelectOneEntity(CCadEntity* e, EPickMask filter = EPickMask::All, bool withLabels = false);
    // Selects (or unselects) the entities inside a polygon of `count` points (a rectangle as 4
    // corners): wholly inside, or crossing when `whollyInside` is false. The entities' own
    // geometry is tested (vertices and segments, arcs as fine chords; other kinds by their
    // extents). Returns how many changed.
    int SelectEntityByRect(const T_POINT2D* pts, int count, EPickMask filter, bool select, bool whollyInside);
    int SelectEntityByRect(const T_POINT2D* pts, int count, const SSelFilterRecord& filter, bool select,
                           bool whollyInside);
    // Selects the entities whose tag lies in [from, to].
    int SelectAllEntityTag(EPickMask filter, int32_t from, int32_t to);
    // A new database with the attributes of a class that all selected entities share (by name);
    // flag 0x1 where values differ. Null when nothing is selected. The caller releases it.
    CAttributesDB* GetSelEntitiesCommonAttributes(int32_t cls);
    CAttributesDB* GetSelEntitiesCommonAttributesEx(int32_t cls, EWalkClass selClass);

    // ---- current objects and defaults ----
    CPointSymbol* GetPointSymbolSelected() const { return m_CurPointSymbol; }
    CPenSymbol* GetPenSymbolSelected() const { return m_CurPenSymbol; }
    CBrushSymbolBrevant* GetBrushSymbolSelected() const { return m_CurBrushSymbol; }
    CLayer* GetLayerSelected() const { return m_CurLayer; }
    CFont* GetFontSelected() const { return m_CurFont; }
    // kinds: 1 font, 2 point symbol, 3 pen symbol, 4 brush symbol, 5 layer.
    bool SetSelected(EObjectList kind, CBaseEntity* obj);
    CLayer* GetLayerToAutoLabel() const { return m_AutoLabelLayer; }
    void SetLayerToAutoLabel(CLayer* l) { m_AutoLabelLayer = l; }
    tagCOLORSTRUCT GetDefaultColor() const { return m_DefaultColor; }
    void SetDefaultColor(const tagCOLORSTRUCT& c) { m_DefaultColor = c; }
    uint32_t GetDefaultTextAlign() const { return m_DefaultTextAlign; }
    void SetDefaultTextAlign(uint32_t a) { m_DefaultTextAlign = a; }
    CGCadPalette& GetPalette() { return m_Palette; }
    struct SDefaultSizes {
        float PointSymbolSize = 2000.0f, PenSymbolSize = 2000.0f, BrushSymbolSize = 5000.0f;
        float PenThick = 100.0f, BrushThick = 100.0f, TextSize = 2000.0f, HatchThick = 100.0f;
    } Defaults;
    struct SScales {
        double PenThick = 1.0, PenSymbolSize = 1.0, BrushSymbolSize = 1.0, BrushThick = 1.0, FontSize = 1.0,
               PointSymbolSize = 1.0;
    } Scales;
    double GetPenThickScale() const { return Scales.PenThick; }
    void SetPenThickScale(double s) { Scales.PenThick = s; }
    void SetPenSymbolSizeScale(double s) { Scales.PenSymbolSize = s; }
    void SetBrushSymbolSizeScale(double s) { Scales.BrushSymbolSize = s; }
    void SetBrushThickScale(double s) { Scales.BrushThick = s; }
    void SetFontSizeScale(double s) { Scales.FontSize = s; }
    void SetPointSymbolSizeScale(double s) { Scales.PointSymbolSize = s; }

    // ---- codes ----
    QString GetLastCode(ECodeKind k) const { return m_LastCodes[int(k)]; }
    void SetLastCode(ECodeKind k, const QString& c) { m_LastCodes[int(k)] = c; }
    bool m_IncrementNumericPartOnly = true;
    // Advances `code` in place by its last run of digits ("100" -> "101", "A9" -> "A10", "0%" ->
    // "1%", "" -> "1") and stores it as the kind's last code.
    void MakeNextIncrementalCode(QString& code, ECodeKind kind);
    // The requested code when no point has it, else the next free one after it.
    QString GetUniquePointCode(const QString& requested) const;
    // A point given a new code: its EUID, the code it had and the one it took.
    struct SCodeRename {
        uint32_t EUID;
        QString OldCode;
        QString NewCode;
    };
    // ---- points an import brings whose code is taken ----
    // Between Begin and End every point given its code with SetImportedPointCode is an imported
    // point. An imported point whose code a point of the drawing had before the import (not one
    // the import brought) is listed with that point; it, and an imported point whose code an
    // earlier imported point has (a code repeated in the file), keep the code until Settle gives
    // them the next free one. Renaming only after the whole file is in keeps a later point of the
    // file from being pushed off its own code by an earlier one. End settles what is left.
    void PDupList_Begin();
    void PDupList_Settle();
    void PDupList_End();
    int32_t PDupList_GetCount() const { return int32_t(m_DupList.size()); }
    // The points of a pair; null when gone since.
    CEntityPoint* PDupList_GetExistPoint(int32_t index) const;
    CEntityPoint* PDupList_GetDupPoint(int32_t index) const;
    // The EUIDs of the points imported since Begin, in order.
    const std::vector<uint32_t>& PDupList_Imported() const { return m_DupImportedOrder; }
    // The imported points Settle gave a new code: the code they came with and the one they took.
    const std::vector<SCodeRename>& PDupList_Renames() const { return m_DupRenames; }
    // Gives a new point its code (see above); returns the code it holds until Settle.
    QString SetImportedPointCode(CEntityPoint* point, const QString& code);
    // Every point with that code, ignoring case.
    void FindPointsByCode(const QString& code, std::vector<CEntityPoint*>& out) const;
    const CPointCodeIndex& PointCodeIndex() const { return m_CodeIndex; }
    // A point a document driver brings: on the selected layer with the selected point symbol, its
    // code given as SetImportedPointCode gives it, the name when not empty.
    CEntityPoint* AddImportedPoint(double x, double y, double z, const QString& code, const QString& name);
    // A code the next point made without a code of its own takes once (empty: none).
    const QString& GetNextPointCode() const { return m_NextPointCode; }
    void SetNextPointCode(const QString& code) { m_NextPointCode = code; }
    // Gives every point with an empty or repeated code (ignoring case) a unique one, the first
    // point of a code keeping it; returns how many changed, and lists them when asked.
    int MakeUniqueCode(std::vector<SCodeRename>* renames = nullptr);
    // Whether every point is known to have a code of its own, not empty, so that MakeUniqueCode
    // would change nothing: after it ran, or after a load of a drawing saved so, until a point
    // comes in or a code changes.
    bool CodesKnownUnique() const { return m_CodesUnique; }
    // The same, asking the code index too when it is built (a save's question).
    bool CodesUniqueBeforeSave();
    // Whether no two of the codes' hashes (CPointCodeIndex::FoldedHash) are equal; takes the list.
    static bool CodeHashesDistinct(std::vector<uint64_t>& hashes);

    // ---- shared texts ----
    // Texts that many entities carry (point typologies), each kept once: the id of the text (0
    // for the empty one), and the text of an id (empty for an unknown id).
    uint32_t ShareText(const QString& text);
    QString GetSharedText(uint32_t id) const { return id < m_SharedTexts.size() ? m_SharedTexts[id] : QString(); }

    // ---- drawing order ----
    void ZOBottom(CCadEntity* e);
    void ZOTop(CCadEntity* e);
    void ZOBefore(CCadEntity* e, CCadEntity* ref);
    void ZOPrev(CCadEntity* e);
    void ZONext(CCadEntity* e);
    void ZOTopSelected();
    void ZOBottomSelected();

    // ---- 3D models ----
    CEntityTriangles* GetActiveTriangles() const;
    void SetActiveTriangles(CEntityTriangles* t);
    CEntityPointCloud* GetActivePointCloud() const;
    void SetActivePointCloud(CEntityPointCloud* c);
    // The active TIN, else the active point cloud.
    I3DModel* GetActive3DModel() const;
    I3DModelsList* IGet3DModelsList() { return this; }
    // TINs and point clouds in drawing order.
    int32_t I3DModelsList_GetCount() const override;
    I3DModel* I3DModelsList_GetModelByIndex(int32_t index, bool* active) const override;
    I3DModel* I3DModelsList_GetActiveModel() const override { return GetActive3DModel(); }
    bool I3DModelsList_SetActiveModel(I3DModel* model) override;
    // The listed entities take the places they hold in the drawing order among themselves,
    // sorted by their numbers (ties keep their order); false for a null or repeated entity.
    bool AdjustEntitiesRelOrder(int32_t count, CCadEntity* const* entities, const int32_t* numbers);
    // The listed entities take the places they hold in the drawing order in the listed order;
    // false (nothing moves) for a null, foreign or repeated entity.
    bool UnlinkThenRelinkEntitiesInOrder(int32_t count, CCadEntity* const* entities);
    // Points of every cloud, a storage per cloud named by its unique id.
    HRESULT SavePointCloudsToStorage(IStorage* storage, const QString& caption, const QString& message,
                                     IProgressInterface* progress);
    // A cloud whose points cannot be read is left empty and named in *errors; the others load.
    HRESULT LoadPointCloudsFromStorage(IStorage* storage, const QString& caption, const QString& message,
                                       IProgressInterface* progress, QStringList* errors = nullptr);

    // ---- vertices ----
    bool GetVertexCoord(SVertex& v) const;
    bool SetVertexCoord(const SVertex& v);

    // ---- auxiliary data ----
    CAuxDataNamespace* GetAuxDataDNS(const QString& ns, bool create);
    CAuxDataKey* GetAuxDataDNS(const QString& ns, const QString& key, bool create);

    // ---- persistence ----
    void SaveToStream(const TGemraFileFilter& filter, const QString& caption, const QString& message,
                      IProgressInterface* progress, IStream* stream);
    // 0 loaded; 2 the stream holds an older form; 4 error (GetLoadErrorNumber says which). The
    // drawing changes only when the result is 0.
    int32_t LoadFromStream(const TGemraFileFilter& filter, const QString& caption, const QString& message,
                           IProgressInterface* progress, IStream* stream);
    int32_t GetLoadErrorNumber() const { return m_LoadError; }
    // Result of the last SaveToStream (S_OK or the stream's failure).
    HRESULT GetLastSaveResult() const { return m_SaveResult; }
    void DeleteLoadEUIDManager() {}
    bool IsLoading() const { return m_Loading; }
    uint32_t GetFieldBookDocUID() const { return m_FieldBookDocUID; }
    void SetFieldBookDocUID(uint32_t u) { m_FieldBookDocUID = u; }

    // ---- engine internals used by entities ----
    gcUNIQUEID NewUniqueID() { return m_NextUID++; }
    void NoteUniqueID(gcUNIQUEID uid)
    {
        if (uid >= m_NextUID)
            m_NextUID = uid + 1;
    }
    // Log lines of the engine and of the program's manager (levels 'I', 'E'); they go to the
    // sink the application installs, else to the Qt debug output.
    void DebugLog(char level, const QString& source, const QString& text);
    using TDebugLogSink = std::function<void(char level, const QString& source, const QString& text)>;
    void SetDebugLogSink(TDebugLogSink sink) { m_LogSink = std::move(sink); }

    // ---- spatial index ----
    // The index, brought up to date first (built in one pass after a load, then kept through
    // every announced change).
    const CCadSpatialIndex& GetSpatialIndex();
    // An entity's extents may have changed (CCadEntity::GeometryChanged).
    void GeometryChanged(CCadEntity* e);
    // Drawing-order key: larger keys are drawn later.
    static uint64_t GetOrderKey(const CCadEntity* e) { return e->m_OrderKey; }
    // The box the index holds for an entity; false when it holds none.
    static bool GetIndexedBox(const CCadEntity* e, SCadBox& out)
    {
        if (!e->HasFlag(CBaseEntity::FlagIndexed))
            return false;
        out = SCadBox{e->m_IdxBox[0], e->m_IdxBox[1], e->m_IdxBox[2], e->m_IdxBox[3]};
        return true;
    }
    // Joined extents of the visible entities; false when there are none.
    bool GetVisibleExtents(SCadBox& out);
    // Whether an entity can be picked or selected: visible, not frozen, its layer not frozen, its
    // drawing not locked.
    static bool IsPickable(const CCadEntity* e);
    // The pickable entity nearest to (x, y) within `aperture` drawing units that the filter lets
    // through; null when none. Ties go to the one drawn last (on top). `dist` gets the distance.
    // Whether a pick at this distance hits the entity as an area (inside a TIN, a cloud, an image
    // or a hatch's fill) rather than on a point or line of it.
    static bool IsAreaHit(const CCadEntity* e, double distance);
    CCadEntity* FindNearestEntityObj(double x, double y, double aperture, EPickMask filter = EPickMask::All,
                                     double* dist = nullptr);
    CCadEntity* FindNearestEntityObj(double x, double y, double aperture, const SSelFilterRecord& filter,
                                     double* dist = nullptr);
    // Snaps p within the snap aperture in drawing units (snap.ApertureReal) by the modes switched
    // on: the nearest characteristic place wins, else the nearest place on a line, else the grid
    // node. Only a place nearer than bestDist is taken (bestDist then becomes its distance); kind,
    // entity (null for intersections and the grid) and elevation (-1e100 when none) tell what was
    // found; p comes back unchanged when nothing was. Entities the filter refuses, or that cannot
    // be picked, are never snapped to.
    T_POINT2D SnapRealCoordEx(const SSnapDataRecord& snap, const SSelFilterRecord& filter, double& bestDist,
                              const T_POINT2D& p, int32_t& kind, QString& info, CCadEntity*& entity, double& elevation);
    // Plan distance from (x, y) to the entity's drawn geometry; a large value when it has none.
    static double EntityDistance(const CCadEntity* e, double x, double y);

    // ---- views ----
    // Views register themselves (they are owned by whoever shows them); the list outlives a load.
    void AddView(CViewObject* view);
    void RemoveView(CViewObject* view);
    // A view no window owns (a module's external view): the manager destroys it with itself.
    void AdoptView(CViewObject* view);
    int GetViewCount() const { return int(m_Views.size()); }
    CViewObject* GetView(int i) const { return i >= 0 && i < GetViewCount() ? m_Views[size_t(i)] : nullptr; }
    CViewObject* GetViewByName(const QString& name) const;
    // Screen colours the views draw with; a colour closer than the tolerance (sum of channel
    // differences) to the background is drawn in the foreground colour instead.
    struct SViewColors {
        QRgb Background = 0xFFFFFFFF;
        QRgb Foreground = 0xFF000000;
        QRgb Selection = 0xFFFF00FF;
        int Tolerance = 48;
    };
    const SViewColors& GetViewColors() const { return m_ViewColors; }
    // Sets the colours of every view and redraws them.
    void ApplyColorToAllView(const SViewColors& colors);

    // ---- plug-in face ----
    // The manager as plug-ins see it (not counted; lives as long as the manager).
    ICadManager* GetICadManager();
    // An entity's plug-in interface, and the entity an interface of this manager names.
    IGCADEntity* GetEntityInterface(const CCadEntity* e);
    CCadEntity* GetCadEntityObject(IGCADEntity* e);

    // ---- interactive tool ----
    // Offers an undo to the active interactive tool (e.g. dropping the last point of a line being
    // drawn); true when the tool took it. The view that runs a tool installs its answer.
    bool TrackerUndo() { return m_TrackerUndo && m_TrackerUndo(); }
    void SetTrackerUndo(std::function<bool()> undo) { m_TrackerUndo = std::move(undo); }

private:
    friend class CBaseEntity;
    friend class CCadEntity;
    friend class CCadListObject;
    friend class CCadDrawingLoader;

    void CreateSystemObjects();
    void DestroyAll();
    // SaveToStream for a stream that cannot seek.
    void SaveWhole(IStream* stream);
    uint32_t AssignEUID(CBaseEntity* e, uint32_t wanted);
    void ReleaseEUID(CBaseEntity* e);
    void LinkEntity(CCadEntity* e); // at the end of the drawing order
    void UnlinkEntity(CCadEntity* e);
    void InsertBefore(CCadEntity* e, CCadEntity* ref); // ref null = at the end
    void Select(CCadEntity* e, bool on);
    bool SelectionSymbolSteps(const T_POINT2D& origin, class CSymbolSteps& steps) const;
    template <class Accept>
    int SelectByPolygon(const T_POINT2D* pts, int count, Accept accept, bool select, bool whollyInside);
    void CompactSelection();
    void ForgetReferencesTo(CBaseEntity* obj);
    std::vector<CCadListObject*>& List(EObjectList l);
    const std::vector<CCadListObject*>* ListOrNull(EObjectList l) const;
    void Swap(CCadManager& other); // the model parts, for a load that succeeded
    void FlushIndex();
    void NoteChangedBox(const SCadBox& b);
    template <class Accept> CCadEntity* FindNearest(double x, double y, double aperture, Accept accept, double* dist);

    CNotifyManager m_Notify;
    std::vector<CBaseEntity*, TCadBulkAllocator<CBaseEntity*>> m_ByEUID;
    // EUIDs far beyond what the held ones justify (a file may name any number): kept here, so
    // that the dense index never grows past a bound set by the entities it holds.
    std::unordered_map<uint32_t, CBaseEntity*> m_SparseEUIDs;
    size_t m_EUIDsHeld = 0;
    uint32_t m_NextEUID = gcEUID_FIRSTFREE;
    CRetiredEUIDs m_RetiredEUIDs; // unique id -> EUID of deleted entities
    gcUNIQUEID m_NextUID = 1;

    CCadEntity* m_First = nullptr;
    CCadEntity* m_Last = nullptr;
    int m_EntityCount = 0;

    std::vector<CCadEntity*> m_Selected; // selection order; null = unselected since
    int m_SelCount = 0;
    int m_SelCountByType[32] = {};
    // Entities link themselves before their type is known, so they are counted by type when next
    // asked (a point counts itself once made); the counts then follow every link and unlink. One
    // unlinked while waiting is noted as gone by its address and passed over: the memory may hold
    // a later entity by then, listed after it.
    mutable int m_EntityCountByType[32] = {};
    mutable std::vector<CCadEntity*> m_UncountedEntities;
    mutable std::unordered_map<const CCadEntity*, uint32_t> m_UncountedGone;
    void CountPendingEntities() const;
    void CountEntityType(CCadEntity* e) const;
    void EntityTypeKnown(CCadEntity* e);
    // Around a change of an entity's layer, drawing or hidden flag (linked entities only).
    void VisibilityChanging(const CCadEntity* e)
    {
        if (e->HasFlag(CBaseEntity::FlagLinked) && !m_Destroying)
            m_VisibleCounter.Leave(e);
    }
    void VisibilityChanged(const CCadEntity* e)
    {
        if (e->HasFlag(CBaseEntity::FlagLinked) && !m_Destroying)
            m_VisibleCounter.Enter(e);
    }
    mutable CVisibleEntityCounter m_VisibleCounter;
    void NoteCodeChanging(CCadEntity* e)
    {
        m_CodesUnique = false;
        if (m_CodeIndex.IsLive())
            m_CodeIndex.CodeChanging(e);
    }
    mutable CPointCodeIndex m_CodeIndex;
    struct SDupPair {
        uint32_t Exist, Dup; // EUIDs: a pair whose point is deleted since answers null
    };
    std::vector<SDupPair> m_DupList;
    bool m_DupListActive = false;
    bool IsImportedPoint(const CEntityPoint* p) const;
    // EUIDs of the points the open import brought: a bit each up to the dense index's size, the
    // rest (sparse EUIDs) in a set.
    std::vector<uint64_t> m_DupImportedBits;
    std::unordered_set<uint32_t> m_DupImportedFar;
    bool NoteImported(uint32_t euid);
    void ClearImported();
    std::vector<uint32_t> m_DupImportedOrder;      // the same, in order
    std::vector<uint32_t> m_DupPending;            // imported points waiting for a free code
    std::vector<SCodeRename> m_DupRenames;
    std::vector<CEntityPoint*> m_DupScratch;
    // The runs of taken numbers a rename met, one a prefix (compared ignoring case) and digit
    // count; the prefixes' texts in one array, found by their hash without a string a rename.
    struct SDupProbe {
        uint32_t TextAt = 0, TextSize = 0; // the prefix in m_DupProbeTexts
        int Width = 0;
        uint32_t Next = UINT32_MAX; // the next run whose key has the same hash
        uint64_t Lo = 0, Hi = 0;    // numbers known taken; Hi 0: none
    };
    std::vector<SDupProbe> m_DupProbes;
    std::vector<char16_t> m_DupProbeTexts;
    std::unordered_map<uint64_t, uint32_t> m_DupProbeByHash; // the first run of a key's hash
    SDupProbe& DupProbeRun(QStringView prefix, int width);
    void ClearDupProbes();
    QString NextFreeImportCode(const QString& code);

    std::vector<CCadListObject*> m_Lists[6];
    CLayer* m_LayerZero = nullptr;
    CDrawing* m_DrawingZero = nullptr;
    CLayer* m_CurLayer = nullptr;
    CFont* m_CurFont = nullptr;
    CPointSymbol* m_CurPointSymbol = nullptr;
    CPenSymbol* m_CurPenSymbol = nullptr;
    CBrushSymbolBrevant* m_CurBrushSymbol = nullptr;
    CLayer* m_AutoLabelLayer = nullptr;
    uint32_t m_ActiveTriangles = 0;
    uint32_t m_ActivePointCloud = 0;
    tagCOLORSTRUCT m_DefaultColor = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    uint32_t m_DefaultTextAlign = 0;
    CGCadPalette m_Palette;
    QString m_LastCodes[8];
    QString m_NextPointCode;
    std::vector<QString> m_SharedTexts{QString()};
    QHash<QString, uint32_t> m_SharedTextIds;
    std::vector<std::unique_ptr<CAuxDataNamespace>> m_AuxNamespaces;

    int m_LockDepth = 0;
    bool m_Dirty = false;
    uint64_t m_Repaints = 0;
    bool m_Loading = false;
    bool m_CodesUnique = true; // see CodesKnownUnique
    bool m_Destroying = false;
    int32_t m_LoadError = 0;
    HRESULT m_SaveResult = S_OK;
    uint32_t m_FieldBookDocUID = 0;
    TDebugLogSink m_LogSink;
    std::function<bool()> m_TrackerUndo;
    std::unique_ptr<CCadManagerFace> m_Face;

    CCadSpatialIndex m_Index;
    bool m_IndexValid = false;
    std::unordered_set<CCadEntity*> m_IdxPending;
    // What changed since the views last redrew: boxes of the drawing, the selection, or all.
    std::vector<SCadBox> m_ChangedBoxes;
    bool m_FullRedraw = true;
    bool m_SelChanged = false;
    std::vector<CViewObject*> m_Views;
    std::vector<std::unique_ptr<CViewObject>> m_AdoptedViews;
    SViewColors m_ViewColors;
};
