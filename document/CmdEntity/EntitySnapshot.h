#pragma once
// What every create and delete command keeps of its entity while the entity is out of the
// drawing, and the steps all kinds share to take it out and build it again. Besides the data the
// commands show, a rebuilt entity gets back what the engine holds of it beyond them (attributes,
// flags, group and place in the drawing order), so that undoing a deletion gives back the very
// entity that was deleted. Other entities are kept by EUID and looked up at every run.

#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/CompactCode.h"
#include "platform/numbers/RealValue.h"

#include <QString>

#include <cstdint>

class CCadManager;
class CBaseEntity;
class CCadEntity;
class CAttributesDB;
class CAuxDataInterface;
struct CCadVertex;

class TEntitySnapshot {
public:
    TEntitySnapshot() = default;
    TEntitySnapshot(const TEntitySnapshot&) = delete;
    TEntitySnapshot& operator=(const TEntitySnapshot&) = delete;
    ~TEntitySnapshot(); // releases the attributes still held

    // The entity of the kept EUID when it is of that type, else null.
    CCadEntity* Find(ECadObjType type) const;
    // Reads the common data of a present entity and takes its attributes and auxiliary data
    // out; also where it stands (drawing order, group).
    void Capture(CCadEntity* e);
    // Steps of a rebuild: the kept unique id and the EUID that goes with it; then the common
    // data; last the auxiliary data, drawing, attributes, flags, group, place and selection.
    void Identify(CCadEntity* e);
    void ApplyCommon(CCadEntity* e) const;
    void Finish(CCadEntity* e);
    // Destroys what the command still holds for a rebuild.
    void Release();
    // The symbols, layer, thicknesses, sizes and colour of a creator's record.
    template <class TParams> void TakeStyle(const TParams& p)
    {
        PenSymbol = p.PenSymbol;
        BrushSymbol = p.BrushSymbol;
        Layer = p.Layer;
        PenThick = p.PenThick;
        BrushThick = p.BrushThick;
        PenSymbolSize = p.PenSymbolSize;
        BrushSymbolSize = p.BrushSymbolSize;
        Color = p.Color;
        Select = p.Select;
        UserValue = p.UserValue;
    }
    // A new entity standing in for another (an edit that replaces it): it takes the other's user
    // value, kept flags, group and place in the drawing order; read while the other is there.
    void TakePlaceOf(const CCadEntity* e);
    // Whether the snapshot was taken from an entity (not only from a creator's record).
    bool WasCaptured() const { return m_Captured; }

    // Widest members first: a command per point keeps one of these, a hundred thousand of them
    // when a survey is copied.
    CCadManager* Mgr = nullptr;
    gcUNIQUEID UniqueID = 0;
    QString Name;
    TCompactCode Code;
    double BrushRotation = 0.0;
    double BrushScale = 1.0;
    CAuxDataInterface* AuxData = nullptr;

private:
    CAttributesDB* m_Attributes = nullptr;

public:
    uint32_t EUID = 0;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    gcTHICKNESSINMICRONS PenThick = 100.0f;
    gcTHICKNESSINMICRONS BrushThick = 100.0f;
    uint32_t PenSymbol = 0;
    gcSYMBOLSIZEINMICRONS PenSymbolSize = 2000.0f;
    uint32_t BrushSymbol = 0;
    gcSYMBOLSIZEINMICRONS BrushSymbolSize = 5000.0f;
    uint32_t Layer = 0;
    uint32_t Drawing = 0;
    int32_t UserValue = 0;
    bool Select = false;

private:
    bool m_Captured = false;
    bool m_Placed = false; // flags, group and place taken from an entity replaced
    uint32_t m_Flags = 0;
    uint32_t m_Group = 0;
    int m_GroupPosition = -1;
    uint32_t m_NextInOrder = 0; // 0: last in the drawing order
};

// EUID of an engine object, 0 for none.
uint32_t EuidOrZero(const CBaseEntity* object);

// A vertex kept by its owner and its unique id, found again at every run.
struct TVertexRef {
    uint32_t Owner = 0;
    gcUNIQUEID UniqueID = 0;

    static TVertexRef Of(const CCadVertex* v);
    CCadVertex* Resolve(const CCadManager* mgr) const;
    explicit operator bool() const { return Owner && UniqueID; }
};
