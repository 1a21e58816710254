#pragma once
// The rubber-band polyline of the drawing tools and the vertex buffer of the builders: each
// vertex keeps its coordinates, the EUID of the point it stands on (0 = none), a colour and a
// thickness. A vertex with X = Y = Z = -1e100 separates the pieces of a multi-part ghost.

#include "platform/cadengine/CadTypes.h"
#include "platform/cadengine/GhostObject.h"

#include <vector>

class CGhostPLine : public CGhostObject {
public:
    static constexpr double SEPARATOR = -1e100;

    struct SGhostVertex {
        double X = 0, Y = 0, Z = 0;
        uint32_t PointRef = 0;
        tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
        gcTHICKNESSINMICRONS Thick = 100.0f;
    };

    // reserve: vertices reserved up front; grow: the step the buffer grows by (kept for callers
    // that pass the pair; growth is the vector's own).
    explicit CGhostPLine(CViewObject* view = nullptr, int reserve = 128, int grow = 128);

    void Clear();
    // Appends a vertex; returns its index.
    int AddVertex(double x, double y, double z, uint32_t pointRef = 0,
                  tagCOLORSTRUCT color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY), gcTHICKNESSINMICRONS thick = 100.0f);
    int AddSeparator() { return AddVertex(SEPARATOR, SEPARATOR, SEPARATOR); }
    // Inserts before index i (i == count appends); false when i is out of range.
    bool InsertVertex(int i, double x, double y, double z, uint32_t pointRef = 0);
    int GetVertexCount() const { return static_cast<int>(m_V.size()); }
    bool GetVertex(int i, double& x, double& y, double& z) const;
    bool SetVertex(int i, double x, double y, double z);
    bool DeleteVertex(int i);
    const SGhostVertex* VertexAt(int i) const { return Valid(i) ? &m_V[static_cast<size_t>(i)] : nullptr; }
    const std::vector<SGhostVertex>& Vertices() const { return m_V; }

    bool IsSeparator(int i) const;
    uint32_t GetPointRef(int i) const { return Valid(i) ? m_V[static_cast<size_t>(i)].PointRef : 0; }
    bool SetPointRef(int i, uint32_t euid);
    tagCOLORSTRUCT GetColor(int i) const;
    bool SetColor(int i, tagCOLORSTRUCT color);
    gcTHICKNESSINMICRONS GetThick(int i) const { return Valid(i) ? m_V[static_cast<size_t>(i)].Thick : 0.0f; }
    bool SetThick(int i, gcTHICKNESSINMICRONS thick);

    // Orders the vertices by their plan distance from (x, y), nearest first (stable: equal
    // distances keep their order). Separators are not expected here and sort like any vertex.
    void SortByDist(double x, double y);

    // The segment [i, i+1] nearest to (x, y) within tol, skipping segments that touch a separator;
    // -1 when none. dist receives its distance.
    int FindSegmentNear(double x, double y, double tol, double* dist = nullptr) const;

    // Moves the last vertex (the one following the cursor); false when the ghost is empty.
    bool MoveCurrentPoint(double x, double y, double z);

    bool Snap(const SSnapDataRecord& snap, double& bestDist, T_POINT2D& p, int32_t& kind,
              double& elevation) const override;
    bool FollowCursor(double x, double y) override { return MoveCurrentPoint(x, y, SEPARATOR); }

    // The step a tool is at (the panel resets it to -1 when it takes the ghost).
    int GetStep() const { return m_Step; }
    void SetStep(int step) { m_Step = step; }

private:
    bool Valid(int i) const { return i >= 0 && static_cast<size_t>(i) < m_V.size(); }
    std::vector<SGhostVertex> m_V;
    int m_Step = -1;
};
