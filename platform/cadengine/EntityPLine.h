#pragma once
#include "platform/cadengine/CadEntity.h"

class CEntityPoint;

class CEntityPLine : public CCadEntity {
public:
    explicit CEntityPLine(CCadManager* mgr) : CCadEntity(mgr) {}
    ~CEntityPLine() override;
    ECadObjType GetObjectID() const override { return ECadObjType::PLine; }

    // Vertex walks: fill `v` and answer true, false at the end. A walk holds the vertex handle,
    // so vertices added or removed elsewhere (not the current one) do not disturb it.
    bool FirstVertex(SVertex& v) const;
    bool NextVertex(SVertex& v) const;
    // As NextVertex; on a closed polyline yields the first vertex again after the last.
    bool NextVertexEx(SVertex& v) const;
    bool PrevVertex(SVertex& v) const;
    bool LastVertex(SVertex& v) const;
    int GetVertexCount() const { return m_Count; }
    // Index of a vertex, -1 when it is not one of this polyline's.
    int GetVertexPosition(const CCadVertex* v) const;
    bool GetVertexByPosition(int pos, SVertex& v) const;
    CCadVertex* VertexAt(int pos) const;
    // The vertex with that unique id; null when none (or uid is 0).
    CCadVertex* FindVertexByUniqueID(gcUNIQUEID uid) const;

    // Adds a vertex at a position (index it will take; -2 first, -3 or past the end last).
    CCadVertex* AddVertex(int position, CEntityPoint* point);
    CCadVertex* AddVertex(int position, double x, double y, double z);
    bool RemoveVertex(CCadVertex* v);
    void RemoveAllVertex();
    void InvertVertexOrder();

    bool IsClosed() const { return m_Closed; }
    void SetClosed(bool c) { m_Closed = c; }
    int GetSmoothLevel() const { return m_Smooth; }
    void SetSmoothLevel(int l) { m_Smooth = l; }
    bool IsGuideLine() const { return m_GuideLine; }
    void SetGuideLine(bool g) { m_GuideLine = g; }
    bool IsCDL() const { return m_CDL; }
    void SetCDL(bool c) { m_CDL = c; }
    int GetTipoEstrusione() const { return m_ExtrusionType; }
    void SetTipoEstrusione(int t) { m_ExtrusionType = t; }
    double GetQuotaEstrusione() const { return m_ExtrusionValue; }
    void SetQuotaEstrusione(double v) { m_ExtrusionValue = v; }
    uint32_t GetVertexDrawFlags() const { return m_EndSymbols; }
    void SetVertexDrawFlags(uint32_t f) { m_EndSymbols = f; }
    gcSYMBOLSIZEINMICRONS GetVertexDrawSize() const { return m_EndSymbolSize; }
    void SetVertexDrawSize(gcSYMBOLSIZEINMICRONS s) { m_EndSymbolSize = s; }
    // TIN flags: bit 0 use, 1 breakline, 2 hole, 3 perimeter, 4 contour line.
    uint8_t GetTinFlags() const { return m_TinFlags; }
    void SetTinFlags(uint8_t f) { m_TinFlags = f; }
    uint8_t GetDisplayFlags(int i) const { return i >= 0 && i < 4 ? m_DisplayFlags[i] : 0; }
    void SetDisplayFlags(int i, uint8_t f)
    {
        if (i >= 0 && i < 4)
            m_DisplayFlags[i] = f;
    }
    gcUNIQUEID GetUIDOfEntityUsedToComputeThisIsoLine() const { return m_IsoSource; }
    void SetUIDOfEntityUsedToComputeThisIsoLine(gcUNIQUEID uid) { m_IsoSource = uid; }

    // Whether a plan point lies inside the ring of the vertices (even-odd; the ring is closed
    // whatever the flag). Vertices without usable plan coordinates are left out; fewer than three
    // usable vertices enclose nothing.
    bool CheckPointInner(double x, double y) const;
    // A point inside the ring, away from its sides: the middle of the widest inside stretch of a
    // horizontal line through the ring; false when the ring encloses no area.
    bool GetInnerPoint(double& x, double& y) const;
    double GetArea() const;      // signed shoelace area of the closed ring, absolute value
    double GetPerimetro() const; // 2D length, closing segment included when closed
    double GetSviluppo2D() const { return GetPerimetro(); }
    double GetPerimetro3D() const;
    double GetSviluppo3D() const { return GetPerimetro3D(); }
    double GetQuotaMassima() const;
    double GetQuotaMinima() const;
    bool CheckAllVerticesAreValid(bool planimetric = true, bool elevation = false) const;
    // Chainage (from GetProgStart), offset and foot of a plan point (PLineProjection.h); false
    // when the point or the polyline cannot be used.
    bool AbsToStrEx(double x, double y, double& prog, double& offset, double& footX, double& footY) const;
    // Elevation at a chainage counted from GetProgStart; undefined when it cannot be told.
    double GetQuotaByProg(double prog) const;
    // Elevation of the polyline at the foot of a plan point; undefined when it cannot be told.
    double GetQuotaByPoint(double x, double y) const;
    // Chainage of a vertex by its position (from GetProgStart); undefined for a bad position or
    // a vertex without usable plan coordinates.
    double GetVertexProg(int position) const;
    // The vertex that ends the segment (the closing one included) holding the chainage; false
    // before the start, past the end or when no segment is usable.
    bool GetFirstVertexByProg(double prog, SVertex& v) const;
    // The vertex nearest in plan to (x, y) within radius; false when none is that close.
    bool GetNearestVertex(double x, double y, double radius, SVertex& v) const;
    // Closed (3 vertices or more, with an area): the centroid of the area; otherwise the middle
    // of the line weighted by length. False without a length.
    bool GetCentroid(double& x, double& y) const override;

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    double GetLength() const override { return GetPerimetro(); }
    bool EngineGetProperty(int32_t id, SPropertyValue& out) override;
    bool EngineSetProperty(int32_t id, const SPropertyValue& value) override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;
    void ResolveLinks() override;

private:
    CCadVertex* Insert(int position, CCadVertex* v);

    CCadVertex* m_First = nullptr;
    CCadVertex* m_Last = nullptr;
    int m_Count = 0;
    bool m_Closed = false;
    bool m_GuideLine = false;
    bool m_CDL = false;
    uint8_t m_TinFlags = 0;
    uint8_t m_DisplayFlags[4] = {};
    int m_Smooth = 0;
    int m_ExtrusionType = 0;
    double m_ExtrusionValue = 0;
    uint32_t m_EndSymbols = 0;
    gcSYMBOLSIZEINMICRONS m_EndSymbolSize = 1000.0f;
    gcUNIQUEID m_IsoSource = 0;
    std::vector<uint32_t> m_PendingPointEUIDs; // while loading
};
