#pragma once
#include "platform/cadengine/CadEntity.h"

class CPointSymbol;

class CEntityPoint : public CCadEntity {
public:
    explicit CEntityPoint(CCadManager* mgr) : CCadEntity(mgr) { TypeKnown(); }
    ~CEntityPoint() override;
    // Points come from a block pool: a survey drawing holds them by the million.
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
    ECadObjType GetObjectID() const override { return ECadObjType::Point; }

    double GetX() const { return m_X; }
    double GetY() const { return m_Y; }
    double GetZ() const { return m_Z; }
    void GetXYZ(double& x, double& y, double& z) const
    {
        x = m_X;
        y = m_Y;
        z = m_Z;
    }
    void SetXYZ(double x, double y, double z);

    CPointSymbol* GetSymbol() const { return m_Symbol; }
    void SetSymbol(CPointSymbol* s);
    gcSYMBOLSIZEINMICRONS GetSymbolSize() const { return m_More ? m_More->SymbolSize : kDefaultSymbolSize; }
    void SetSymbolSize(gcSYMBOLSIZEINMICRONS s);
    double GetSymbolRotation() const { return m_More ? m_More->SymbolRotation : 0.0; }
    void SetSymbolRotation(double r);
    // Typology.
    QString GetPCodeValue() const;
    void SetPCodeValue(const QString& v);
    uint8_t GetPublicFlags() const { return uint8_t(m_PublicFlags); }
    void SetPublicFlags(uint8_t f) { m_PublicFlags = f; }
    // Field-book point UID (0 = none).
    uint64_t GetFieldBookUID() const { return m_FBUID; }
    void SetFieldBookUID(uint64_t uid) { m_FBUID = uid; }
    // Handle of the TIN vertex made from this point.
    uint32_t GetTinVertexHandle() const { return m_TinVertex; }
    void SetTinVertexHandle(uint32_t h) { m_TinVertex = h; }
    // Usable planimetric coordinates.
    bool IsValidSurveyPoint() const;

    CCadVertex* GetFirstVertex() const override { return m_More ? m_More->FirstLinked : nullptr; }
    // Links a vertex to this point (the vertex then follows the point).
    void LinkVertex(CCadVertex* v);
    void UnlinkVertex(CCadVertex* v);

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool GetReferencePoint(double& x, double& y, double& z) const override;
    bool EngineGetProperty(int32_t id, SPropertyValue& out) override;
    bool EngineSetProperty(int32_t id, const SPropertyValue& value) override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

    static constexpr gcSYMBOLSIZEINMICRONS kDefaultSymbolSize = 2000.0f;

private:
    // Linked vertices and a symbol's size and turn, set on few points: kept apart so that a
    // plain point (of which a drawing may hold millions) stays small.
    struct SPointMore {
        CCadVertex* FirstLinked = nullptr;
        double SymbolRotation = 0;
        gcSYMBOLSIZEINMICRONS SymbolSize = kDefaultSymbolSize;
        uint32_t PCode = 0; // a typology whose shared text's id is past kPCodeFar
    };
    SPointMore& More();

    double m_X = UNDEFINED_REAL;
    double m_Y = UNDEFINED_REAL;
    double m_Z = UNDEFINED_REAL;
    std::unique_ptr<SPointMore> m_More;
    // Inside the point: points mostly take the drawing's current symbol, and one allocation a
    // point for it costs an import of a million points more than the pointer.
    CPointSymbol* m_Symbol = nullptr;
    uint64_t m_FBUID = 0;
    uint32_t m_TinVertex = 0;
    // The typology, one of the manager's shared texts (kPCodeFar: the id is in m_More), and the
    // public flags, in one word.
    static constexpr uint32_t kPCodeFar = 0xFFFFFF;
    uint32_t m_PCode : 24 = 0;
    uint32_t m_PublicFlags : 8 = 0;
};
