// A plane against small meshes: a hill cut level gives one closed ring, a tilted plane across a
// flat mesh an open line, a triangle of undefined elevation is skipped, and a stop request ends
// the work with a failure.

#include "platform/geometry/MeshPlaneCut.h"

#include "platform/geometry/I3dMeshCornersGet.h"

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {
// Counted objects, as the mesh hands them out.
template <class I> class TCounted : public I {
public:
    // Deleting through this class in Release reaches the derived destructor only because this one
    // is virtual.
    virtual ~TCounted() = default;
    // Answers E_NOINTERFACE to every request and leaves the output pointer unwritten, so a plain
    // TMesh can be read only through its triangle objects.
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return ++m_Refs; }
    // The last release destroys the object. The meshes and sinks of the tests live on the stack,
    // so each AddRef on them needs exactly one Release: one Release too many would bring the count
    // to 0 and delete a stack object.
    uint32_t Release() override
    {
        if (--m_Refs == 0) {
            delete this;
            return 0;
        }
        return m_Refs;
    }

private:
    // Starting at 1 gives the creator its reference. GetVertex and GetTriangle therefore hand out
    // a new object without AddRef, and the caller's single Release destroys it.
    uint32_t m_Refs = 1;
};

using P3 = std::array<double, 3>;

class TPoint : public TCounted<I3dPointGet2> {
public:
    explicit TPoint(const P3& p) : m_P(p) {}
    bool HasX() override { return true; }
    bool HasY() override { return true; }
    // An elevation counts as defined only above -1e99, so the -1e100 the tests write into a corner
    // makes this false.
    bool HasZ() override { return m_P[2] > -1e99; }
    double X() override { return m_P[0]; }
    double Y() override { return m_P[1]; }
    double Z() override { return m_P[2]; }
    // The key is the address of this one object. GetVertex makes a new point for each call, so
    // equal grid corners of neighbouring triangles can't be recognised by it.
    const void* GetKey() override { return this; }

private:
    P3 m_P;
};

class TTriangle : public TCounted<I3dTriangleGet> {
public:
    explicit TTriangle(std::array<P3, 3> c) : m_C(c) {}
    const void* GetKey() override { return this; }
    bool GetVertex(int32_t k, I3dPointGet2** out) override
    {
        // An index outside 0 to 2 fails with the output pointer unwritten.
        if (k < 0 || k > 2)
            return false;
        *out = new TPoint(m_C[size_t(k)]);
        return true;
    }
    bool GetSide(int32_t, I3dTriangleSideGet**) override { return false; }

private:
    std::array<P3, 3> m_C;
};

class TMesh : public TCounted<I3dMeshGet> {
public:
    // Each triangle holds its own copies of its corners, so changing an elevation here leaves the
    // neighbours that meet at the same place as they were.
    std::vector<std::array<P3, 3>> tris;
    int32_t GetPointCount() override { return 0; }
    int32_t GetSideCount() override { return 0; }
    int32_t GetTriangleCount() override { return int32_t(tris.size()); }
    bool GetPoint(int32_t, I3dPointGet2**) override { return false; }
    bool GetSide(int32_t, I3dTriangleSideGet**) override { return false; }
    bool GetTriangle(int32_t i, I3dTriangleGet** out) override
    {
        if (i < 0 || i >= GetTriangleCount())
            return false;
        *out = new TTriangle(tris[size_t(i)]);
        return true;
    }
    // No extents and no elevation range are offered, so the cut has to manage with the triangles
    // alone.
    bool GetExtents(double*) override { return false; }
    bool GetZRange(double*, double*) override { return false; }
};

// The same mesh also handing its corners by value; counts the triangle objects asked of it.
class TCornerMesh : public TMesh, public I3dMeshCornersGet {
public:
    int objects = 0;
    // Clears the output first, so a refused request leaves null. The cast matters because the
    // class has two bases: the caller must get the address of the I3dMeshCornersGet part, not that
    // of the whole object. The reference added here is the caller's to release.
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (riid != I3dMeshCornersGet::iid)
            return E_NOINTERFACE;
        *ppv = static_cast<I3dMeshCornersGet*>(this);
        AddRef();
        return S_OK;
    }
    // Forwarding to TMesh puts references taken through either interface on one count.
    uint32_t AddRef() override { return TMesh::AddRef(); }
    uint32_t Release() override { return TMesh::Release(); }
    bool GetTriangle(int32_t i, I3dTriangleGet** out) override
    {
        // Counted before the range check, so even a request for a bad index shows up in the total.
        ++objects;
        return TMesh::GetTriangle(i, out);
    }
    bool GetTriangleCorners(int32_t i, double xyz[9], bool has[3]) override
    {
        if (i < 0 || i >= GetTriangleCount())
            return false;
        // Corner k fills xyz[3k] to xyz[3k + 2], so the elevation of corner 1 is xyz[5]. An
        // undefined elevation is copied too; has[k], with the same limit as TPoint::HasZ, tells
        // whether it may be used.
        for (size_t k = 0; k < 3; ++k) {
            for (size_t c = 0; c < 3; ++c)
                xyz[3 * k + c] = tris[size_t(i)][k][c];
            has[k] = tris[size_t(i)][k][2] > -1e99;
        }
        return true;
    }
};

// A grid of n x n cells of side 1 from the origin, two triangles a cell, z from the function.
template <class F> void Grid(TMesh& m, int n, F z)
{
    // Cell (i, j) lands at indices 2 * (i * n + j) and the next one, if the mesh was empty before.
    // With n = 4, cell (1, 1) gives 2 * (4 + 1) = 10 and 11, which the undefined corner tests rely
    // on. Both triangles start at corner a and share the diagonal a to c.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const P3 a{double(i), double(j), z(i, j)}, b{double(i + 1), double(j), z(i + 1, j)},
                c{double(i + 1), double(j + 1), z(i + 1, j + 1)}, d{double(i), double(j + 1), z(i, j + 1)};
            m.tris.push_back({a, b, c});
            m.tris.push_back({a, c, d});
        }
}

struct SLine {
    std::vector<P3> pts;
    bool closed = false;
};

// Records what the cut sends. BeginLine has to come first, since AddPoint and EndLine work on the
// last line of the list. Lines pile up over several cuts into one sink.
class TSink : public TCounted<I3dContourLineSet> {
public:
    bool BeginLine() override
    {
        lines.emplace_back();
        return true;
    }
    bool AddPoint(double x, double y, double z) override
    {
        lines.back().pts.push_back({x, y, z});
        return true;
    }
    bool EndLine(bool closed) override
    {
        lines.back().closed = closed;
        return true;
    }
    std::vector<SLine> lines;
};

class TStop : public TCounted<IWorkInProgress> {
public:
    bool Begin(const char16_t*) override { return true; }
    bool SetTitle(const char16_t*) override { return true; }
    bool End() override { return true; }
    bool SetText(const char16_t*) override { return true; }
    bool SetPercent(int32_t) override { return true; }
    // The answer goes out through the pointer, so the cut learns of the stop the first time it
    // asks.
    bool IsCancelled(bool* c) override
    {
        *c = true;
        return true;
    }
    bool Report(uint32_t, const char16_t*) override { return true; }
    bool GetInterface(IWorkInProgress**) override { return false; }
};

// The second entry joins the pieces into lines; the tilted plane test sets it to 0 to get them
// singly.
const uint32_t kOptions[6] = {64, 1, 0, 0, 0, 0};
// z = level.
T_PLANE Level(double z)
{
    // The four numbers are a, b, c, d of ax + by + cz + d = 0, so 0, 0, -1, 8.5 means elevation
    // 8.5.
    return {0, 0, -1, z};
}
} // namespace

TEST(MeshPlaneCut, AHillCutLevelGivesOneClosedRingAtThatElevation)
{
    // A cone with its top of 10 at (4, 4). Elevation 8.5 lies 1.5 from the top, while the nearest
    // border points, 4 away, are at 6, so the ring closes inside the mesh.
    TMesh hill;
    Grid(hill, 8, [](int i, int j) { return 10.0 - std::hypot(i - 4.0, j - 4.0); });
    TSink sink;
    EXPECT_EQ(lcVolumeMeshVsPlane(&hill, Level(8.5), kOptions, nullptr, &sink, nullptr), 1);
    ASSERT_EQ(sink.lines.size(), 1u);
    const SLine& ring = sink.lines[0];
    EXPECT_TRUE(ring.closed);
    EXPECT_GE(ring.pts.size(), 8u);
    for (const P3& p : ring.pts) {
        EXPECT_NEAR(p[2], 8.5, 1e-9);
        // Around the top, between the grid's ring of radius 1 and the one of radius 2.
        const double r = std::hypot(p[0] - 4, p[1] - 4);
        EXPECT_GT(r, 0.9);
        EXPECT_LT(r, 2.1);
    }
    // The ring does not repeat its first point at the end.
    EXPECT_FALSE(ring.pts.front() == ring.pts.back());
}

TEST(MeshPlaneCut, ATiltedPlaneAcrossAFlatMeshGivesOneOpenLineFromEdgeToEdge)
{
    TMesh flat;
    Grid(flat, 6, [](int, int) { return 100.0; });
    // z = 97 + x: meets z 100 along x = 3.
    TSink sink;
    // The line x = 3 runs exactly along cell borders, where triangles on both sides touch the
    // plane. A single line is expected, so the shared edges must not be reported twice.
    EXPECT_EQ(lcVolumeMeshVsPlane(&flat, {1, 0, -1, 97}, kOptions, nullptr, &sink, nullptr), 1);
    ASSERT_EQ(sink.lines.size(), 1u);
    const SLine& line = sink.lines[0];
    EXPECT_FALSE(line.closed);
    for (const P3& p : line.pts)
        EXPECT_NEAR(p[0], 3.0, 1e-9);
    // Only the distance between the ends is checked, as either end may come first.
    EXPECT_NEAR(std::fabs(line.pts.front()[1] - line.pts.back()[1]), 6.0, 1e-9);
    // Pieces one by one when not joined.
    const uint32_t pieces[6] = {64, 0, 0, 0, 0, 0};
    TSink loose;
    EXPECT_GT(lcVolumeMeshVsPlane(&flat, {1, 0, -1, 97}, pieces, nullptr, &loose, nullptr), 1);
}

TEST(MeshPlaneCut, ATriangleOfUndefinedElevationIsSkipped)
{
    TMesh m;
    Grid(m, 4, [](int, int) { return 100.0; });
    // The two triangles of the cell from (1, 1) to (2, 2) lose the elevation of their corner
    // (1, 1): the line along x = 1.5 splits in two there.
    m.tris[10][0][2] = -1e100;
    m.tris[11][0][2] = -1e100;
    TSink sink;
    // The plane meets elevation 100 at x = 1.5, through the cells from y = 0 to 4. Without the
    // cell from y = 1 to 2, one part runs from 0 to 1 and the other from 2 to 4.
    const int32_t n = lcVolumeMeshVsPlane(&m, {1, 0, -1, 98.5}, kOptions, nullptr, &sink, nullptr);
    EXPECT_EQ(n, int32_t(sink.lines.size()));
    for (const SLine& l : sink.lines)
        for (const P3& p : l.pts) {
            EXPECT_NEAR(p[0], 1.5, 1e-9);
            EXPECT_TRUE(std::isfinite(p[2]));
        }
    EXPECT_EQ(n, 2);
}

TEST(MeshPlaneCut, StopAndBadInputFail)
{
    TMesh m;
    Grid(m, 4, [](int, int) { return 100.0; });
    TSink sink;
    TStop stop;
    // The plane lies half a unit above the flat mesh and meets nothing, so the stop must be
    // reported even when there is no line to make.
    EXPECT_EQ(lcVolumeMeshVsPlane(&m, Level(100.5), kOptions, nullptr, &sink, &stop), LC_MVP_CANCELLED);
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_EQ(lcVolumeMeshVsPlane(nullptr, Level(1), kOptions, nullptr, &sink, nullptr), LC_MVP_BAD_INPUT);
    // With a, b and c all zero the plane has no direction, which is bad input and not an empty
    // result.
    EXPECT_EQ(lcVolumeMeshVsPlane(&m, {0, 0, 0, 1}, kOptions, nullptr, &sink, nullptr), LC_MVP_BAD_INPUT);
    EXPECT_EQ(lcVolumeMeshVsPlane(&m, {0, 0, -1, NAN}, kOptions, nullptr, &sink, nullptr), LC_MVP_BAD_INPUT);
    // A plane above everything meets nothing.
    EXPECT_EQ(lcVolumeMeshVsPlane(&m, Level(200), kOptions, nullptr, &sink, nullptr), 0);
}

// Each fixture above, read once through objects and once through corners by value.
TEST(MeshPlaneCut, CornersByValueGiveTheSameLinesWithoutObjects)
{
    struct SCase {
        const char* name;
        int n;
        // A plain function pointer lets lambdas without captures of different types share one
        // table.
        double (*z)(int, int);
        T_PLANE plane;
        bool undefinedCorner;
    };
    const SCase cases[] = {
        {"hill", 8, [](int i, int j) { return 10.0 - std::hypot(i - 4.0, j - 4.0); }, Level(8.5), false},
        {"tilted", 6, [](int, int) { return 100.0; }, {1, 0, -1, 97}, false},
        {"undefined", 4, [](int, int) { return 100.0; }, {1, 0, -1, 98.5}, true},
    };
    for (const SCase& c : cases) {
        TMesh plain;
        TCornerMesh byValue;
        Grid(plain, c.n, c.z);
        Grid(byValue, c.n, c.z);
        // Triangles 10 and 11 are cell (1, 1) only with n = 4; in a larger grid these indices name
        // another cell.
        if (c.undefinedCorner)
            for (TMesh* m : {&plain, static_cast<TMesh*>(&byValue)})
                m->tris[10][0][2] = m->tris[11][0][2] = -1e100;
        TSink a, b;
        const int32_t na = lcVolumeMeshVsPlane(&plain, c.plane, kOptions, nullptr, &a, nullptr);
        const int32_t nb = lcVolumeMeshVsPlane(&byValue, c.plane, kOptions, nullptr, &b, nullptr);
        // Keeps two empty results from passing as equal.
        EXPECT_GT(na, 0) << c.name;
        EXPECT_EQ(na, nb) << c.name;
        ASSERT_EQ(a.lines.size(), b.lines.size()) << c.name;
        for (size_t i = 0; i < a.lines.size(); ++i) {
            // Compared exactly, without a tolerance: both ways of reading must give the same
            // points in the same order, to the last bit.
            EXPECT_EQ(a.lines[i].pts, b.lines[i].pts) << c.name << " " << i;
            EXPECT_EQ(a.lines[i].closed, b.lines[i].closed) << c.name << " " << i;
        }
        // Zero shows that the cut took its corners from GetTriangleCorners and never fell back to
        // triangle objects.
        EXPECT_EQ(byValue.objects, 0) << c.name;
    }
}
