/*
 * Keeps a hatch as a list of boundary paths, each with an id, flags and its own run of vertices,
 * beside a fill mode and an associative flag. Paths are addressed by index, and the getters answer
 * 0 or null for an index out of range. Clearing the paths also reports a geometry change.
 */
#pragma once
#include "platform/cadengine/CadEntity.h"

class CEntityHatch : public CCadEntity {
public:
    explicit CEntityHatch(CCadManager* mgr) : CCadEntity(mgr) {}
    ECadObjType GetObjectID() const override { return ECadObjType::Hatch; }

    bool IsAssociative() const { return m_Associative; }
    void SetAssociative(bool a) { m_Associative = a; }
    int32_t GetHatchFillMode() const { return m_FillMode; }
    void SetHatchFillMode(int32_t m) { m_FillMode = m; }
    int GetPathCount() const { return int(m_Paths.size()); }
    // Path id: the unique id of the boundary entity (0 for a free path).
    gcUNIQUEID GetPathID(int i) const { return i >= 0 && i < GetPathCount() ? m_Paths[i].ID : 0; }
    uint32_t GetPathFlags(int i) const { return i >= 0 && i < GetPathCount() ? m_Paths[i].Flags : 0; }
    int GetPathVertexCount(int i) const { return i >= 0 && i < GetPathCount() ? int(m_Paths[i].Vertices.size()) : 0; }
    // Points at the first vertex of the path's own array, with GetPathVertexCount giving its
    // length. The pointer lasts only until that array or the list of paths is changed.
    const gcHATCHPATHVERTEX* GetPathVertex(int i) const
    {
        return i >= 0 && i < GetPathCount() && !m_Paths[i].Vertices.empty() ? m_Paths[i].Vertices.data() : nullptr;
    }
    int AddPath(gcUNIQUEID id, uint32_t flags, const void* reserved = nullptr);
    bool AddPathVertex(int path, const gcHATCHPATHVERTEX& v);
    void RemoveAllPaths()
    {
        m_Paths.clear();
        GeometryChanged();
    }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    struct Path {
        gcUNIQUEID ID = 0;
        uint32_t Flags = 0;
        std::vector<gcHATCHPATHVERTEX> Vertices;
    };
    std::vector<Path> m_Paths;
    bool m_Associative = false;
    int32_t m_FillMode = 0;
};
