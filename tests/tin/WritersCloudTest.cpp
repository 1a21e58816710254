/*
 * Checks the TIN writers by reading back the text they produce, and the point cloud store by
 * comparing its answers with values worked out independently. The writer tests build a tilted
 * plane with PlaneTin, write it into a temporary folder and parse the result. The cloud tests fill
 * a store with AddPoints, then query it directly or pass it block by block into a second store.
 * Large eastings and northings are used so that lost precision shows up as a failed comparison.
 */
#include "platform/tin/PointCloudStore.h"
#include "platform/tin/TinMesh.h"
#include "platform/tin/TinWriters.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace tin;

namespace {
// Near 5,000,000 neighbouring floats are 0.5 m apart, so a coordinate narrowed to float without
// first subtracting an origin fails the tolerances below.
constexpr double kE = 500000.0, kN = 5000000.0;

// Gives (w + 1) * (h + 1) vertices one metre apart, so (3, 2) makes 12. The long fractions and the
// 1e-9 * i term are there to be lost by a writer that rounds its numbers.
CTinMesh PlaneTin(int w, int h)
{
    CTinMesh m;
    for (int i = 0; i <= w; ++i)
        for (int j = 0; j <= h; ++j)
            m.AddVertex(kE + i + 0.123456789, kN + j + 0.987654321, 100 + i * 0.5 + j * 0.25 + 1e-9 * i);
    EXPECT_EQ(m.Triangulate(nullptr, nullptr), ETriangulateResult::Ok);
    return m;
}
} // namespace

TEST(TinWriters, GridCountsAndNodes)
{
    // Counts nodes, not cells: 100 m at 1 m spacing has 101. A zero extent still has one node, and
    // a zero spacing gives -1 instead of a division by zero.
    EXPECT_EQ(GridCount(100, 1), 101);
    EXPECT_EQ(GridCount(50, 1), 51);
    EXPECT_EQ(GridCount(0, 1), 1);
    EXPECT_EQ(GridCount(15998, 1), 15999);
    EXPECT_EQ(GridCount(10, 0), -1);
    QTemporaryDir dir;
    const CTinMesh m = PlaneTin(10, 5);
    QString err;
    const QString path = dir.filePath("g.asc");
    ASSERT_TRUE(WriteTinEsriGrid(m, 2.0, path, &err)) << err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // 10 x 5 m with 2 m cells: nodes at 0..10 east, 0..6 north (the last row beyond the TIN)
    ASSERT_EQ(lines.size(), 6 + 4);
    EXPECT_EQ(lines[0], "ncols 6");
    EXPECT_EQ(lines[1], "nrows 4");
    // Six header lines come first, so lines[6] is the northernmost row. The 5 m height needs nodes
    // at 0, 2, 4 and 6, and the row at 6 lies off the surface, so its six nodes hold the no-data
    // value.
    EXPECT_EQ(lines[6].split(' ').count("-9999"), 6);
    // the last row is the southern one: node (min + 2 i, min); the plane gives each node's Z
    const QStringList south = lines.last().split(' ');
    ASSERT_EQ(south.size(), 6);
    // Node i falls on vertex column 2 * i. For i = 3 that is 100 + 3 + 6e-9, and the small term is
    // larger than the tolerance, so the text must carry it.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(south[i].toDouble(), 100 + 2 * i * 0.5 + 2e-9 * i, 1e-9);
    EXPECT_FALSE(WriteTinEsriGrid(m, 0.0001, path, &err)); // over 16000 columns
}

TEST(TinWriters, LandXmlNumbersReadBackExactly)
{
    QTemporaryDir dir;
    const CTinMesh m = PlaneTin(3, 2);
    QString err;
    const QString path = dir.filePath("s.xml");
    ASSERT_TRUE(WriteTinLandXml(m, "Prj <1>", "TIN & co", path, &err));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(xml.contains("version=\"1.2\""));
    EXPECT_TRUE(xml.contains("name=\"Prj &lt;1&gt;\""));
    EXPECT_TRUE(xml.contains("name=\"TIN &amp; co\""));
    // The first number after the id is the northing, then the easting, then the height, hence
    // captures 2, 3 and 4 go to n, e and z.
    QRegularExpression p("<P id=\"(\\d+)\">(\\S+) (\\S+) (\\S+)</P>");
    int count = 0;
    for (auto it = p.globalMatch(xml); it.hasNext();) {
        const auto mt = it.next();
        const double n = mt.captured(2).toDouble(), e = mt.captured(3).toDouble(), z = mt.captured(4).toDouble();
        // Looks the point up with a zero third argument; a result of 0 counts as not found, which
        // is what swapped axes would give.
        const uint32_t v = m.FindVertex(e, n, 0);
        ASSERT_NE(v, 0u) << "northing first";
        // Exact equality on purpose: the decimal text must convert back to the very same double.
        EXPECT_EQ(m.Vertex(v).x, e);
        EXPECT_EQ(m.Vertex(v).y, n);
        EXPECT_EQ(m.Vertex(v).z, z);
        ++count;
    }
    EXPECT_EQ(count, 12);
    EXPECT_EQ(xml.count("<F>"), int(m.TriangleCount()));
}

TEST(TinWriters, OverlongPathIsRefusedNotCut)
{
    S3DModelExportRequest r;
    QString err;
    EXPECT_TRUE(ExportRequestPath(r, &err).isEmpty());
    // Fills 512 characters and leaves no terminator, so the path has no proven end and must be
    // refused rather than shortened.
    for (int i = 0; i < 512; ++i)
        r.path[i] = u'a';
    // Cleared so that the message checked below can only come from the second call.
    err.clear();
    EXPECT_TRUE(ExportRequestPath(r, &err).isEmpty());
    EXPECT_FALSE(err.isEmpty());
    r.path[511] = 0;
    EXPECT_EQ(ExportRequestPath(r, &err).size(), 511);
}

TEST(PointCloud, GeoreferenceMapsLocalPointsAsTheFormulaSays)
{
    CPointCloudStore c;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> d(-50, 50);
    std::vector<SCloudPoint> pts;
    // Every third point has a colour and the others carry -1, so both kinds must come through the
    // transformation unchanged.
    for (int i = 0; i < 1000; ++i)
        pts.push_back({d(rng), d(rng), d(rng) / 10, i % 3 ? -1 : 0x102030});
    ASSERT_EQ(c.AddPoints(pts.data(), pts.size()), 1000u);
    gcPTCLOUD3DTRANSFORMPARAMS g;
    g.flagValid = g.flagActive = 1;
    g.translation[0] = kE, g.translation[1] = kN, g.translation[2] = 200;
    g.rotation[0] = 0.01, g.rotation[1] = -0.02, g.rotation[2] = 0.7;
    g.scale[0] = g.scale[1] = g.scale[2] = 1.0001;
    c.SetTransform(g);
    // the formula, written out here: W = T + S * (M L)
    const double A = 0.01, B = -0.02, C = 0.7;
    const double ca = std::cos(A), sa = std::sin(A), cb = std::cos(B), sb = std::sin(B), cc = std::cos(C),
                 sc = std::sin(C);
    // With A and B zero this is a clockwise turn for positive C: local (1, 0, 0) goes to (cos C,
    // -sin C, 0), about (0.765, -0.644, 0) for 0.7.
    const double M[3][3] = {{cb * cc, ca * sc + sa * sb * cc, sa * sc - ca * sb * cc},
                            {-cb * sc, ca * cc - sa * sb * sc, sa * cc + ca * sb * sc},
                            {sb, -sa * cb, ca * cb}};
    const double T[3] = {kE, kN, 200};
    uint64_t n = 0;
    // The index passed in must follow the order of insertion, because it is used to find the local
    // point in pts. The counter proves that returning true carries the walk through to the last
    // point.
    c.Enumerate([&](const SCloudPoint& w, uint64_t i) {
        const double L[3] = {pts[i].x, pts[i].y, pts[i].z};
        const double W[3] = {w.x, w.y, w.z};
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(W[r], T[r] + 1.0001 * (M[r][0] * L[0] + M[r][1] * L[1] + M[r][2] * L[2]), 1e-4);
        EXPECT_EQ(w.color, pts[i].color);
        ++n;
        return true;
    });
    EXPECT_EQ(n, 1000u);
    // N is the transpose of M
    const gcPTCLOUD3DTRANSFORMPARAMS* s = c.GetTransform();
    // Only flags, translation, rotation and scale were set above; M and N are expected to be
    // filled in by the store, both row by row.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(s->M[3 * r + k], M[r][k]);
            EXPECT_DOUBLE_EQ(s->N[3 * k + r], M[r][k]);
        }
}

TEST(PointCloud, SurveyCoordinatesKeepATenthOfAMillimetreAndSaveInBlocks)
{
    CPointCloudStore c;
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(0, 2000);
    std::vector<SCloudPoint> pts;
    // The colour holds the point's index, so a point that changes place while saving or loading is
    // noticed.
    for (int i = 0; i < 150000; ++i)
        pts.push_back({kE + d(rng), kN + d(rng), 300 + d(rng) / 100, int32_t(i)});
    // The NaN point is refused and counted while the rest of the batch goes in: 150000 + 1 far
    // point = 150001.
    pts.push_back({NAN, 0, 0, -1});
    pts.push_back({kE + 2e7, kN, 0, -1}); // far away: a block of its own
    uint64_t refused = 0;
    EXPECT_EQ(c.AddPoints(pts.data(), pts.size(), &refused), 150001u);
    EXPECT_EQ(refused, 1u);
    CPointCloudStore back;
    std::vector<uint8_t> block;
    // Blocks are loaded in the order they were saved, which lets the indexes of the second store
    // be compared with pts.
    for (uint32_t b = 0; b < c.BlockCount(); ++b) {
        c.SaveBlock(b, block);
        EXPECT_LT(block.size(), 1100000u);
        ASSERT_TRUE(back.LoadBlock(block.data(), block.size()));
    }
    ASSERT_EQ(back.GetPointCount(), c.GetPointCount());
    SCloudPoint p;
    for (uint64_t i = 0; i < 150000; i += 7) {
        ASSERT_TRUE(back.GetPoint(i, p));
        EXPECT_NEAR(p.x, pts[i].x, 1e-4);
        EXPECT_NEAR(p.y, pts[i].y, 1e-4);
        EXPECT_NEAR(p.z, pts[i].z, 1e-4);
        EXPECT_EQ(p.color, pts[i].color);
    }
    // The refused point takes no index, so the far point, pts[150001], is found at 150000.
    ASSERT_TRUE(back.GetPoint(150000, p));
    EXPECT_NEAR(p.x, kE + 2e7, 1e-4);
    // damaged blocks are refused
    c.SaveBlock(0, block);
    CPointCloudStore bad;
    // One byte short, then one flipped bit at full length: both must fail and leave the store
    // empty.
    EXPECT_FALSE(bad.LoadBlock(block.data(), block.size() - 1));
    block[0] ^= 1;
    EXPECT_FALSE(bad.LoadBlock(block.data(), block.size()));
    EXPECT_EQ(bad.GetPointCount(), 0u);
}

TEST(PointCloud, AverageDistanceNormalsAndReducedDem)
{
    // a tilted plane sampled every 0.25 m at N 5,000,000
    CPointCloudStore c;
    std::vector<SCloudPoint> pts;
    for (int i = 0; i < 80; ++i)
        for (int j = 0; j < 80; ++j)
            pts.push_back({kE + i * 0.25, kN + j * 0.25, 250.0 + i * 0.25 * 0.1, -1});
    c.AddPoints(pts.data(), pts.size());
    EXPECT_NEAR(c.EstimateAvgPointsDistance(), 0.25, 1e-6);
    double nx, ny, nz;
    // Point 3000 is i = 37, j = 40, well inside the sheet, so its neighbours surround it. The
    // plane rises 0.1 m per metre east, which gives the upward normal (-0.1, 0, 1) divided by its
    // length.
    ASSERT_TRUE(c.GetPointNormal(3000, nx, ny, nz));
    const double l = std::sqrt(1 + 0.01);
    EXPECT_NEAR(nx, -0.1 / l, 1e-3);
    EXPECT_NEAR(ny, 0, 1e-3);
    EXPECT_NEAR(nz, 1 / l, 1e-3);
    const SReducedDem dem = c.MakeReducedDem(1.0);
    ASSERT_EQ(dem.nx, 21u); // 19.75 m with 1 m spacing
    ASSERT_EQ(dem.ny, 21u);
    // node (5, 5): points within half a cell, x from 4.5 to 5.25: mean 4.875 - the floats are
    // relative to the origin, so millimetres hold
    const double z = dem.originZ + dem.dz[5 * dem.nx + 5];
    EXPECT_NEAR(z, 250.0 + 4.875 * 0.1, 1e-5);
    EXPECT_GT(c.MakeReducedDem(0).spacing, 0); // automatic spacing
}
