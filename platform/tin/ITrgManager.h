#pragma once
// The triangulation manager of a TIN: vertices, breaklines, triangulation, walks over vertices,
// sides and triangles by 32-bit handles (0 ends a walk), queries and whole-model operations.
// Reads answer a negative result and change nothing on a bad handle or record size.

#include "platform/com/ProgressInterface.h"
#include "platform/com/Unknown.h"
#include "platform/tin/ICalcVertexInterface.h"
#include "platform/tin/TrgRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tin {
class CTinMesh;
}

struct ITrgManager : IUnknown {
    GEMRA_INTERFACE_ID("{B1E4F0A2-7C3D-4E59-8A61-2D9F3C7E5B14}");

    virtual uint32_t GetVertexCount() = 0;
    virtual uint32_t GetSideCount() = 0;
    virtual uint32_t GetTriangleCount() = 0;
    virtual uint32_t FirstVertex() = 0;
    virtual uint32_t NextVertex(uint32_t h) = 0;
    virtual uint32_t FirstSide() = 0;
    virtual uint32_t NextSide(uint32_t h) = 0;
    virtual uint32_t FirstTriangle() = 0;
    virtual uint32_t NextTriangle(uint32_t h) = 0;
    virtual HRESULT GetVertex(uint32_t h, STrgVertex* rec) = 0;
    virtual HRESULT SetVertex(uint32_t h, const STrgVertex* rec) = 0;
    virtual HRESULT GetSide(uint32_t h, STrgSide* rec) = 0;
    virtual HRESULT GetTriangle(uint32_t h, STrgTriangle* rec) = 0;
    virtual HRESULT SetTriangleColor(uint32_t h, uint32_t color) = 0;

    // Input: a handle, or 0 when refused; a vertex within 1e-6 of an earlier one answers that one.
    virtual uint32_t AddVertex(const STrgInputVertex* rec) = 0;
    virtual uint32_t AddBreakline(const STrgBreakline* rec) = 0;
    virtual HRESULT AddBreaklineVertex(uint32_t breakline, uint32_t vertex) = 0;
    // Options: 4 remove long triangles, 5 only those reached from the boundary; value 0 the
    // longest side kept.
    virtual HRESULT SetOption(int32_t id, int32_t value) = 0;
    virtual int32_t GetIntOption(int32_t id) = 0;
    virtual HRESULT SetValue(int32_t id, double value) = 0;
    virtual double GetRealOption(int32_t id) = 0;
    // S_OK triangulated; S_FALSE nothing to triangulate; E_ABORT stopped (input kept).
    virtual HRESULT Triangulate(IProgressInterface* progress, void* window) = 0;
    virtual HRESULT GetTriangulationStats(STrgStats* rec) = 0;

    virtual HRESULT Section(int32_t count, const STrgSectionPoint* points, ICalcVertexInterface* out) = 0;
    // Elevation of the triangle plane; E_FAIL outside or where a corner has no elevation.
    virtual HRESULT QueryPlanPoint(double x, double y, double* z) = 0;
    virtual HRESULT CopyTo(uint32_t flags, ITrgManager* target) = 0;
    virtual HRESULT MergeInside(uint32_t flags, ITrgManager* other, int32_t count,
                                const STrgBoundaryVertex* boundary) = 0;
    virtual HRESULT Merge(STrgMergeRequest* request, IProgressInterface* progress) = 0;

    // Editing by picks.
    virtual uint32_t FindVertex(double x, double y, double tolerance) = 0;
    virtual HRESULT AddTriangle(const STrgTriangle* rec, uint32_t flags) = 0;
    virtual HRESULT DeleteTriangle(uint32_t h) = 0;
    virtual HRESULT SwapSide(uint32_t h) = 0;

    virtual HRESULT GetExtents(double* minX, double* minY, double* minZ, double* maxX, double* maxY, double* maxZ) = 0;
    virtual HRESULT CalcAreas(double* area2D, double* area3D) = 0;
    virtual HRESULT Save(std::vector<uint8_t>* out) = 0;
    // A corrupt or truncated stream leaves the manager empty and answers STG_E_DOCFILECORRUPT.
    virtual HRESULT Load(const uint8_t* data, size_t size, std::u16string* error) = 0;
    virtual tin::CTinMesh* Mesh() = 0;
    // Many inputs at once (last, so that the calls before keep their places): handles[i] is what
    // AddVertex would answer for recs[i] in turn.
    virtual void AddVertices(const STrgInputVertex* recs, uint32_t count, uint32_t* handles)
    {
        for (uint32_t i = 0; i < count; ++i)
            handles[i] = AddVertex(recs + i);
    }
};

// A new empty triangulation manager with one reference.
HRESULT GetTDIObject(ITrgManager** out);
