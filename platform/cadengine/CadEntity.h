#pragma once
// A drawing entity: in the manager's drawing order, on a layer, optionally in a named drawing,
// with colour, pen and brush, a persistent unique id, attributes and auxiliary data.

#include "platform/cadengine/BaseEntity.h"
#include "platform/cadengine/SVertex.h"

class CLayer;
class CDrawing;
class CAuxDataInterface;

class CCadEntity : public CBaseEntity {
public:
    explicit CCadEntity(CCadManager* mgr);
    ~CCadEntity() override;
    CCadEntity* AsCadEntity() override { return this; }

    gcUNIQUEID GetGCADUniqueID() const { return m_UID; }
    // Restores a unique id before AutoCreateEUID (rebuild after undo); 0 clears it.
    void SetGCADUniqueID(gcUNIQUEID uid) { m_UID = uid; }

    int32_t GetTag() const { return m_Tag; }
    void SetTag(int32_t tag) { m_Tag = tag; }

    // The drawing the entity was placed in; null for the ordinary entity (only the cadastre, the
    // field book and the roto-translations place entities in a named drawing), and so it is saved.
    CDrawing* GetDrawing() const { return m_Drawing; }
    void SetDrawing(CDrawing* d);
    // The drawing whose flags (hidden, locked) govern the entity: its own, else drawing zero.
    const CDrawing* GetEffectiveDrawing() const;
    CLayer* GetLayer() const { return m_Layer; }
    void SetLayer(CLayer* layer);
    tagCOLORSTRUCT GetColor() const { return m_Color; }
    void SetColor(const tagCOLORSTRUCT& c)
    {
        m_Color = c;
        GeometryChanged();
    }
    gcTHICKNESSINMICRONS GetPenThick() const { return m_PenThick; }
    void SetPenThick(gcTHICKNESSINMICRONS t)
    {
        m_PenThick = t;
        GeometryChanged();
    }

    CPenSymbol* GetPenSymbol() const { return m_Extra ? m_Extra->PenSymbol : nullptr; }
    void SetPenSymbol(CPenSymbol* s)
    {
        Extra().PenSymbol = s;
        GeometryChanged();
    }
    CBrushSymbolBrevant* GetBrushSymbol() const { return m_Extra ? m_Extra->BrushSymbol : nullptr; }
    void SetBrushSymbol(CBrushSymbolBrevant* s) { Extra().BrushSymbol = s; }
    gcSYMBOLSIZEINMICRONS GetPenSymbolSize() const { return m_Extra ? m_Extra->PenSymbolSize : 2000.0f; }
    void SetPenSymbolSize(gcSYMBOLSIZEINMICRONS s) { Extra().PenSymbolSize = s; }
    gcSYMBOLSIZEINMICRONS GetBrushSymbolSize() const { return m_Extra ? m_Extra->BrushSymbolSize : 5000.0f; }
    void SetBrushSymbolSize(gcSYMBOLSIZEINMICRONS s) { Extra().BrushSymbolSize = s; }
    gcTHICKNESSINMICRONS GetBrushThick() const { return m_Extra ? m_Extra->BrushThick : 100.0f; }
    void SetBrushThick(gcTHICKNESSINMICRONS t) { Extra().BrushThick = t; }
    double GetBrushSymbolRotation() const { return m_Extra ? m_Extra->BrushRotation : 0.0; }
    void SetBrushSymbolRotation(double r) { Extra().BrushRotation = r; }
    double GetACADBrushSymbolScaling() const { return m_Extra ? m_Extra->BrushScale : 1.0; }
    void SetACADBrushSymbolScaling(double s) { Extra().BrushScale = s; }

    CEntityGroup* GetEntityGroup() const { return m_Extra ? m_Extra->Group : nullptr; }
    // Position in the drawing order (0 = drawn first).
    int GetDisplayOrder() const;

    bool IsVisible() const; // own flag, layer and drawing
    bool IsHidden() const { return HasFlag(FlagHidden); }
    void SetHidden(bool on);
    bool IsFrozen() const { return HasFlag(FlagFrozen); }
    void SetFrozen(bool on) { SetFlag(FlagFrozen, on); }
    bool IsPositionLocked() const { return HasFlag(FlagPosLock); }
    void SetPositionLocked(bool on) { SetFlag(FlagPosLock, on); }
    bool IsNoDelete() const { return HasFlag(FlagNoDelete); }
    void SetNoDelete(bool on) { SetFlag(FlagNoDelete, on); }
    bool IsNoChange() const { return HasFlag(FlagNoChange); }
    void SetNoChange(bool on) { SetFlag(FlagNoChange, on); }
    bool GetUseInTriangulation() const { return HasFlag(FlagUseInTin); }
    void SetUseInTriangulation(bool on) { SetFlag(FlagUseInTin, on); }

    // The attributes database; created when missing and `create` is set. The caller releases
    // the returned reference with __Release.
    CAttributesDB* GetAttributesDB(bool create);
    // Auxiliary data store: get (created when missing and `create`), take out (the caller owns
    // it), give back (replaces and destroys a present one; null clears).
    CAuxDataInterface* GetAuxDataInt(bool create = false);
    // Takes the attributes database out (the caller holds the entity's reference; null when
    // none), and gives one back (the entity takes over the caller's reference; a present one is
    // released; null clears).
    CAttributesDB* ExtractAttributesDB();
    void SetAttributesDB(CAttributesDB* db);
    // The flags an entity keeps in the drawing (hidden, frozen, locks, TIN use, system, select
    // mode), to be given back unchanged to a rebuilt entity.
    uint32_t GetKeptFlags() const { return m_Flags & kKeptFlags; }
    void SetKeptFlags(uint32_t flags);
    CAuxDataInterface* ExtractAuxDataInt();
    void SetAuxDataInt(CAuxDataInterface* data);

    // Vertices of other entities linked to this point (points only; others have none).
    virtual CCadVertex* GetFirstVertex() const { return nullptr; }
    CCadVertex* GetNextVertex(const CCadVertex* v) const { return v ? v->NextLinked : nullptr; }

    // Geometry. Extents are false when the entity has no usable coordinates.
    virtual bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const = 0;
    virtual bool GetReferencePoint(double& x, double& y, double& z) const;
    virtual double GetLength() const { return 0.0; }
    // The node: the origin a reference of the entity maps onto its position. Until set it is the
    // reference point; it is saved with the drawing.
    void SetNodeCoords(double x, double y, double z);
    bool GetNodeCoords(double& x, double& y, double& z) const;
    bool HasNodeCoords() const { return m_Extra && m_Extra->HasNode; }
    // Back to following the reference point.
    void ClearNodeCoords();
    // Chainage of the first vertex (0 unless set); kept for the run, not in the drawing file.
    double GetProgStart() const;
    void SetProgStart(double prog);
    virtual bool GetCentroid(double& x, double& y) const;
    // Chainage queries of polylines and arcs (EntityChainage.cpp); other kinds answer false.
    // Chainages count from GetProgStart along the plan length; the offset is negative left of
    // the entity's direction. AbsToStr: a point past an end of an open entity is measured on
    // its end extended (chainages below the start or beyond the end). StrToAbs: a chainage past
    // an end gives that end, moved by the offset square to the entity there.
    bool AbsToStr(double x, double y, double& prog, double& offset) const;
    bool StrToAbs(double prog, double offset, double& x, double& y) const;
    void Invalidate();
    // Tells the manager that the extents may have changed, so that the spatial index and the
    // views follow (the index keeps the box it last held, so only the change needs announcing).
    void GeometryChanged();

    bool ISSelected() const override { return m_SelIndex != kNotSelected; }
    void SetSelected(bool sel, bool redraw = true) override;

    // Drawing order links.
    CCadEntity* NextInOrder() const { return m_Next; }
    CCadEntity* PrevInOrder() const { return m_Prev; }

    bool EngineGetProperty(int32_t id, SPropertyValue& out) override;
    bool EngineSetProperty(int32_t id, const SPropertyValue& value) override;

    // Kind-specific data for the drawing stream (the common part is written by the manager).
    // References to other entities are written as EUIDs and resolved by ResolveLinks after all
    // entities are loaded.
    virtual void SaveData(class CCadStreamWriter& w) const = 0;
    virtual bool LoadData(class CCadStreamReader& r) = 0;
    virtual void ResolveLinks() {}

    static constexpr uint32_t kNotSelected = 0xFFFFFFFFu;
    static constexpr uint32_t kKeptFlags =
        FlagSystem | FlagHidden | FlagFrozen | FlagPosLock | FlagNoDelete | FlagNoChange | FlagUseInTin | FlagModeMask;

protected:
    // For the constructor of a kind made by the million: counts the entity by type at once
    // instead of listing it to be counted later.
    void TypeKnown();

    CCadEntity* m_Prev = nullptr;
    CCadEntity* m_Next = nullptr;
    gcUNIQUEID m_UID = 0;
    CLayer* m_Layer = nullptr;
    CDrawing* m_Drawing = nullptr;
    uint32_t m_SelIndex = kNotSelected;
    tagCOLORSTRUCT m_Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    gcTHICKNESSINMICRONS m_PenThick = 100.0f;
    int32_t m_Tag = 0;
    // The box the spatial index holds for this entity (valid while FlagIndexed is set), rounded
    // outward to floats, and the position key of the drawing order.
    float m_IdxBox[4] = {};
    uint64_t m_OrderKey = 0;

    friend class CCadManager;
    friend class CCadSpatialIndex;
    friend class CPointCodeIndex;
    friend class CCadDrawingLoader;
};
