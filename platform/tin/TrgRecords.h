#pragma once
// Records exchanged with the triangulation manager. Each starts with its size; a caller that
// passes a larger size gets the further fields. Records without pointers keep their designed
// layout; those that carry pointers have our own 64-bit layout.

#include <cstddef>
#include <cstdint>

struct IProgressInterface;
struct ITrgManager;

#pragma pack(push, 4)

// Input vertex (AddVertex): 32 bytes.
struct STrgInputVertex {
    uint32_t size = 32;
    uint32_t entityId = 0;
    double x = 0, y = 0, z = 0;
};
static_assert(sizeof(STrgInputVertex) == 32);

// Vertex (GetVertex / SetVertex): 32 bytes, X at 8, Y at 16, Z at 24; colour 0xFEFFFFFF none.
struct STrgVertex {
    uint32_t size = 32;
    uint32_t color = 0xFEFFFFFFu;
    double x = 0, y = 0, z = 0;
};
static_assert(sizeof(STrgVertex) == 32);

// Side: two vertices, two triangles (0 where none); 28 bytes, then whether it is a constraint.
struct STrgSide {
    uint32_t size = 28;
    uint32_t vertex[2] = {};
    uint32_t triangle[2] = {};
    uint32_t reserved[2] = {};
    uint32_t constrained = 0; // present when size >= 32
};
static_assert(sizeof(STrgSide) == 32);

// Triangle: 32 bytes (size, colour, three vertices counter-clockwise, three sides, side k
// opposite vertex k); with size 128 also the face normal and the three vertex normals.
struct STrgTriangle {
    uint32_t size = 32;
    uint32_t color = 0xFEFFFFFFu;
    uint32_t vertex[3] = {};
    uint32_t side[3] = {};
    double faceNormal[3] = {};
    double vertexNormal[3][3] = {};
};
static_assert(sizeof(STrgTriangle) == 128);
static_assert(offsetof(STrgTriangle, faceNormal) == 32);

// Breakline (AddBreakline): kind 0 perimeter, 1 hole, 2 breakline, 4 contour line; 16 bytes.
struct STrgBreakline {
    uint32_t size = 16;
    uint32_t reserved0 = 0;
    uint32_t kind = 2;
    uint32_t reserved1 = 0;
};
static_assert(sizeof(STrgBreakline) == 16);

// Section point: 32 bytes.
struct STrgSectionPoint {
    uint32_t size = 32;
    uint32_t reserved = 0;
    double x = 0, y = 0, z = 0;
};
static_assert(sizeof(STrgSectionPoint) == 32);

// Boundary vertex (MergeInside): 36 bytes.
struct STrgBoundaryVertex {
    uint32_t size = 36;
    uint32_t reserved0 = 0;
    double x = 0, y = 0, z = 0;
    uint32_t reserved1 = 0;
};
static_assert(sizeof(STrgBoundaryVertex) == 36);

// Outcome of the last triangulation (GetTriangulationStats).
struct STrgStats {
    uint32_t size = 48;
    uint32_t inputVertices = 0;
    uint32_t merged = 0;
    uint32_t crossings = 0;
    uint32_t openPerimeters = 0;
    uint32_t unresolved = 0;
    double maxMergeDZ = 0;
    double maxCrossingDZ = 0;
    uint32_t result = 0; // 0 triangulated, 1 stopped, 2 fewer than three points, 3 collinear
    uint32_t reserved = 0;
};
static_assert(sizeof(STrgStats) == 48);

#pragma pack(pop)

// Outline polylines answered by Merge: the other model's footprint.
struct ITrgPolylineList {
    virtual uint32_t GetCount() const = 0;
    virtual uint32_t GetVertexCount(uint32_t line) const = 0;
    virtual bool GetVertex(uint32_t line, uint32_t index, double* x, double* y, double* z) const = 0;
    virtual void Release() = 0;

protected:
    ~ITrgPolylineList() = default;
};

// Merge request, our 64-bit layout.
struct STrgMergeRequest {
    uint32_t size = 56;
    uint32_t reserved0 = 0;
    ITrgManager* other = nullptr;
    uint32_t firstColorIndex = 0;  // colour of this model's triangles (0: unchanged)
    uint32_t secondColorIndex = 0; // colour of the other model's triangles (0: unchanged)
    uint32_t flag1 = 0, flag2 = 0;
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    ITrgManager* result = nullptr;        // out, one reference for the caller
    ITrgPolylineList* outlines = nullptr; // out, released by the caller
};
static_assert(sizeof(STrgMergeRequest) == 56);
static_assert(offsetof(STrgMergeRequest, result) == 40);
