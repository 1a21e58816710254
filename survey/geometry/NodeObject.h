#pragma once
// A node of the planar graph and its links.

#include "platform/geometry/GeoTypes.h"

#include <QString>

#include <cstdint>
#include <vector>

class CNodeObject;

// One link as seen from one node; the graph never interprets the two attribute words.
struct SNodeLinkData {
    CNodeObject* Node = nullptr; // the node at the other end, not owned
    uint32_t Attr1 = 0;
    uint32_t Attr2 = 0;
};

class CNodeObject {
public:
    CNodeObject(const QString& name, int id, double x, double y, double z);
    virtual ~CNodeObject() = default;

    // Links this node and other both ways (each direction once); false when other is missing.
    bool LinkTo(CNodeObject* other, uint32_t attr1, uint32_t attr2);
    bool HasLinkTo(const CNodeObject* other) const;
    void AppendLink(const SNodeLinkData& link) { m_links.push_back(link); }
    // Removes the first link leading to other.
    bool RemoveLink(const CNodeObject* other);
    // The attributes of the first link leading to other (never a link to this node itself).
    bool GetLinkData(const CNodeObject* other, uint32_t& attr1, uint32_t& attr2) const;
    int GetLinkCount() const { return int(m_links.size()); }
    CNodeObject* GetLinkedNode(int i) const;
    // The first available linked node from the cursor on that is neither this node nor excluded; the
    // cursor is left just past it (the link count when none is found).
    CNodeObject* NextAvailableNeighbour(int& cursor, const CNodeObject* excluded) const;

    void AddFace() { ++m_faceCount; }
    int GetFaceCount() const { return m_faceCount; }
    // Complete: as many faces as links; available: not visited and not complete.
    bool IsComplete() const { return m_faceCount >= GetLinkCount(); }
    bool IsAvailable() const { return !m_visited && m_faceCount < GetLinkCount(); }
    void SetVisited() { m_visited = true; }
    void ClearVisited() { m_visited = false; }
    bool IsVisited() const { return m_visited; }
    // Within 0.03 in X and in Y.
    bool IsAt(double x, double y) const;
    T_POINT3D GetPosition() const { return {m_x, m_y, m_z}; }
    T_POINT2D GetPlanPosition() const { return {m_x, m_y}; }

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int GetId() const { return m_id; }
    uintptr_t GetUserId() const { return m_userId; }
    void SetUserId(uintptr_t id) { m_userId = id; }

private:
    QString m_name;
    int m_id;
    bool m_visited = false;
    double m_x, m_y, m_z;
    std::vector<SNodeLinkData> m_links;
    uintptr_t m_userId = 0;
    int m_faceCount = 0;
};
