#pragma once
// Base of every engine object that has an EUID: drawing entities, layers, drawings, fonts and
// symbols. Constructors take the manager; the virtual destructor removes the object from it.

#include "platform/cadengine/CompactCode.h"
#include "platform/cadengine/PropertyValue.h"

#include <memory>
#include <vector>

class CCadManager;
class CEntityText;
class CEntityGroup;
class CCadEntity;
class CAttributesDB;
class CAuxDataInterface;
class CPenSymbol;
class CBrushSymbolBrevant;

// Rarely set data, kept apart so that a plain point stays small. The code, which survey points
// nearly all have, is kept in the object itself. A point with a description has one: an import of
// described points makes them by the million, so they come from a block pool.
struct SEntityExtra {
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;
    QString Name;
    CAttributesDB* Attributes = nullptr;
    CAuxDataInterface* AuxData = nullptr;
    std::vector<CEntityText*> Labels;
    void* TemporaryExternalData = nullptr;
    CPenSymbol* PenSymbol = nullptr;
    CBrushSymbolBrevant* BrushSymbol = nullptr;
    gcSYMBOLSIZEINMICRONS PenSymbolSize = 2000.0f;
    gcSYMBOLSIZEINMICRONS BrushSymbolSize = 5000.0f;
    gcTHICKNESSINMICRONS BrushThick = 100.0f;
    double BrushRotation = 0;
    double BrushScale = 1.0;
    CEntityGroup* Group = nullptr;
    // Neighbours among the group's members, so that walking or leaving a group costs the same
    // whatever its size.
    CCadEntity* GroupPrev = nullptr;
    CCadEntity* GroupNext = nullptr;
    double ProgStart = 0; // chainage of a line's first vertex
    // The entity's node (the origin a reference maps); unset: its reference point.
    bool HasNode = false;
    double NodeX = 0, NodeY = 0, NodeZ = 0;
};

// Where an entity keeps its rarely set data: the whole record, or, while the name is the only
// such datum (a described point of an import, made by the million), the name alone in a record
// of its own size. One pointer either way; its low bit tells them apart.
class TEntityExtraSlot {
public:
    TEntityExtraSlot() = default;
    TEntityExtraSlot(const TEntityExtraSlot&) = delete;
    TEntityExtraSlot& operator=(const TEntityExtraSlot&) = delete;
    ~TEntityExtraSlot() { Reset(); }

    // The whole record, or null (also while only a name is held).
    SEntityExtra* get() const { return (m_P & kNameOnly) ? nullptr : reinterpret_cast<SEntityExtra*>(m_P); }
    explicit operator bool() const { return get() != nullptr; }
    SEntityExtra* operator->() const { return get(); }
    // The name in either form; null when there is none.
    const QString* Name() const;
    void SetName(const QString& name);
    // The whole record, made on first use; a name held alone moves into it.
    SEntityExtra& Full();
    void Reset() noexcept;

private:
    static constexpr uintptr_t kNameOnly = 1;
    uintptr_t m_P = 0;
};

class CBaseEntity {
public:
    explicit CBaseEntity(CCadManager* mgr);
    CBaseEntity(const CBaseEntity&) = delete;
    CBaseEntity& operator=(const CBaseEntity&) = delete;
    virtual ~CBaseEntity();

    virtual ECadObjType GetObjectID() const = 0;
    // The drawing entity this object is, null for a list object: asked once per object a load
    // makes, where a cast would compare class names.
    virtual CCadEntity* AsCadEntity() { return nullptr; }
    CCadManager* GetCadManager() const { return m_Mgr; }

    uint32_t GetEUID() const { return m_EUID; }
    // Gives the object a chosen EUID; false when another object holds it.
    bool SetEUID(uint32_t euid);
    // Gives the object an EUID when it has none: a drawing entity whose unique id was restored
    // gets the EUID that went with that id before; any other a new one. Returns the EUID.
    uint32_t AutoCreateEUID();

    void SetSystemCreateFlag(bool on) { SetFlag(FlagSystem, on); }
    bool IGetSystemCreateFlag() const { return HasFlag(FlagSystem); }
    void ISetTemporaryExternalData(void* p) { Extra().TemporaryExternalData = p; }
    void* IGetTemporaryExternalData() const { return m_Extra ? m_Extra->TemporaryExternalData : nullptr; }

    QString GetName() const
    {
        const QString* name = m_Extra.Name();
        return name ? *name : QString();
    }
    // The name without a copy; valid until the name is set again.
    QStringView GetNameView() const
    {
        const QString* name = m_Extra.Name();
        return name ? QStringView(*name) : QStringView();
    }
    virtual void SetName(const QString& name);
    QString GetCode() const { return m_Code.ToString(); }
    // The code without a copy; valid until the code is set again.
    QStringView GetCodeView() const { return m_Code.View(); }
    void SetCode(QStringView code);
    void SetCode(const QString& code) { SetCode(QStringView(code)); }

    // Property access: the manager's GetEntityProperty/SetEntityProperty are asked first; when
    // they do not handle the id the engine answers. False when the object has no such property.
    bool GetProperty(int32_t id, SPropertyValue& out);
    bool SetProperty(int32_t id, const SPropertyValue& value);

    // Selection (drawing entities only; other objects ignore it).
    virtual void SetSelected(bool sel, bool redraw = true);
    virtual bool ISSelected() const { return false; }
    void SetSelectMode(int mode) { m_Flags = (m_Flags & ~FlagModeMask) | (uint32_t(mode & 0xF) << 8); }
    int GetSelectMode() const { return int((m_Flags & FlagModeMask) >> 8); }
    int NextSelectMode();

    // Labels: texts whose parent is this object.
    CEntityText* AddLabel(const QString& text);
    CEntityText* GetFirstLabel() const;
    CEntityText* GetNextLabel(const CEntityText* label) const;
    const std::vector<CEntityText*>* Labels() const { return m_Extra ? &m_Extra->Labels : nullptr; }
    void RefreshDynamicLabel();

    // The colour as a 32-bit interface value (kind in the low byte).
    uint32_t MakeInterfaceColor(const tagCOLORSTRUCT& c) const { return c.Packed(); }

    // Engine-side property access, without asking the manager.
    virtual bool EngineGetProperty(int32_t id, SPropertyValue& out);
    virtual bool EngineSetProperty(int32_t id, const SPropertyValue& value);

    // Internal to the engine.
    SEntityExtra& Extra();
    const SEntityExtra* ExtraOrNull() const { return m_Extra.get(); }
    void ForgetLabel(CEntityText* label);

protected:
    enum : uint32_t {
        FlagSystem = 0x1,
        FlagHidden = 0x2,
        FlagFrozen = 0x4,
        FlagPosLock = 0x8,
        FlagNoDelete = 0x10,
        FlagNoChange = 0x20,
        FlagUseInTin = 0x40,
        FlagAnnounced = 0x80,
        FlagModeMask = 0xF00,
        FlagLinked = 0x1000,      // in the manager's drawing order; bits 16-23 the type while selected
        FlagTypeCounted = 0x2000, // in the manager's count by type; bits 24-31 the type counted
        FlagIndexed = 0x4000,     // held by the spatial index
        FlagIdxPending = 0x8000,  // waits for the spatial index to take its new extents
    };
    bool HasFlag(uint32_t f) const { return (m_Flags & f) != 0; }
    void SetFlag(uint32_t f, bool on) { m_Flags = on ? (m_Flags | f) : (m_Flags & ~f); }
    void Changed();

    CCadManager* m_Mgr;
    TEntityExtraSlot m_Extra;
    uint32_t m_EUID = 0;
    uint32_t m_Flags = 0;
    TCompactCode m_Code;

    friend class CCadManager;
    friend class CCadDrawingLoader;
    friend class CCadSpatialIndex;
};
