/*
 * Wraps a store of points as a drawing entity and derives from it the extents, a reduced DEM, a
 * mesh, elevations and a grid export. Extents and DEM are built on demand by const methods and
 * kept until the points or the georeference change, so code that alters the store must call
 * Changed afterwards. Mesh and elevation both come from the DEM, while the export averages the
 * points themselves. Persistence has two halves: SaveData and LoadData carry the settings and
 * georeference, SavePoints and LoadPoints the points, in numbered block streams behind a header.
 */
#include "platform/cadengine/EntityPointCloud.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/com/SmartRef.h"
#include "platform/storage/VirtualFileSystem.h"
#include "platform/tin/TinWriters.h"

#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t kCloudSection = 0x32435450; // "PTC2"
constexpr uint32_t kCloudHeader = 0x48435450;  // "PTCH"

// Zero-padded to eight digits, so block 12 is "B00000012". Saving and loading both find a block by
// this name alone.
std::u16string BlockName(uint32_t b)
{
    return (QStringLiteral("B%1").arg(b, 8, 10, QLatin1Char('0'))).toStdU16String();
}
} // namespace

CEntityPointCloud::CEntityPointCloud(CCadManager* mgr) : CCadEntity(mgr) {}

// The manager holds a plain pointer to the active cloud, which would dangle once this one is gone.
CEntityPointCloud::~CEntityPointCloud()
{
    if (m_Mgr && m_Mgr->GetActivePointCloud() == this)
        m_Mgr->SetActivePointCloud(nullptr);
}

// Ends the life of the DEM, and with it of references that GetReducedDem handed out earlier.
void CEntityPointCloud::Changed()
{
    m_Dem.reset();
    m_ExtentsValid = false;
}

uint64_t CEntityPointCloud::AddPoints(const tin::SCloudPoint* pts, uint64_t count, uint64_t* refused)
{
    const uint64_t n = m_Store.AddPoints(pts, count, refused);
    Changed();
    return n;
}

bool CEntityPointCloud::ContinueEnumPoints(SPtCloudEnum& e, double& x, double& y, double& z, int32_t& color,
                                           uint64_t& index) const
{
    tin::SCloudPoint p;
    // The cursor moves on only after a point was read, so a call at the end answers false again
    // and leaves the outputs alone.
    if (!m_Store.GetPoint(e.next, p))
        return false;
    x = p.x, y = p.y, z = p.z, color = p.color, index = e.next++;
    return true;
}

bool CEntityPointCloud::GetPointNormal(uint64_t index, double& nx, double& ny, double& nz) const
{
    return m_Store.GetPointNormal(index, nx, ny, nz);
}

double CEntityPointCloud::EstimateAvgPointsDistance()
{
    const double d = m_Store.EstimateAvgPointsDistance();
    // An estimate that is not positive is returned to the caller, but the last usable distance is
    // kept.
    if (d > 0)
        m_AvgDist = d;
    return d;
}

void CEntityPointCloud::SetSimplifiedDrawOptions(const gcPTCLOUDSIMPLIFIEDDRAWOPTIONS& o)
{
    // Of the options only the spacing shapes the DEM; the others change without a rebuild.
    if (o.demSpacing != m_DrawOptions.demSpacing)
        m_Dem.reset();
    m_DrawOptions = o;
}

bool CEntityPointCloud::Get3DTransformParams(tin::gcPTCLOUD3DTRANSFORMPARAMS& p) const
{
    const tin::gcPTCLOUD3DTRANSFORMPARAMS* t = m_Store.GetTransform();
    if (!t)
        return false;
    p = *t;
    return true;
}

bool CEntityPointCloud::Set3DTransformParams(const tin::gcPTCLOUD3DTRANSFORMPARAMS& p)
{
    // All nine numbers are tested before the store is touched, so a refused call leaves the former
    // georeference and the caches in place.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(p.translation[k]) || !std::isfinite(p.rotation[k]) || !std::isfinite(p.scale[k]) ||
            std::fabs(p.translation[k]) > 1e38 || std::fabs(p.rotation[k]) > 1e38 || std::fabs(p.scale[k]) > 1e38)
            return false;
    m_Store.SetTransform(p);
    Changed();
    return true;
}

const tin::SReducedDem& CEntityPointCloud::GetReducedDem() const
{
    if (!m_Dem)
        m_Dem = std::make_unique<tin::SReducedDem>(m_Store.MakeReducedDem(m_DrawOptions.demSpacing));
    return *m_Dem;
}

bool CEntityPointCloud::GetSimplifiedMesh(SPtCloudSimplifiedMesh& mesh) const
{
    const tin::SReducedDem& d = GetReducedDem();
    mesh = {};
    mesh.originX = d.originX, mesh.originY = d.originY, mesh.originZ = d.originZ;
    mesh.color = GetColor().Packed();
    if (!d.nx || !d.ny)
        return false;
    // Maps each DEM node to its vertex number, with UINT32_MAX for a node without height, which
    // gets no vertex.
    std::vector<uint32_t> index(d.dz.size(), UINT32_MAX);
    for (uint32_t j = 0; j < d.ny; ++j)
        for (uint32_t i = 0; i < d.nx; ++i) {
            const float z = d.dz[size_t(j) * d.nx + i];
            if (std::isnan(z))
                continue;
            // Taken before the three floats are added: the first vertex gets 0, the next 3 / 3 =
            // 1.
            index[size_t(j) * d.nx + i] = uint32_t(mesh.vertices.size() / 3);
            mesh.vertices.insert(mesh.vertices.end(), {float(i * d.spacing), float(j * d.spacing), z});
        }
    for (uint32_t j = 0; j + 1 < d.ny; ++j)
        for (uint32_t i = 0; i + 1 < d.nx; ++i) {
            const uint32_t a = index[size_t(j) * d.nx + i], b = index[size_t(j) * d.nx + i + 1],
                           c = index[size_t(j + 1) * d.nx + i + 1], e = index[size_t(j + 1) * d.nx + i];
            // One missing corner drops the whole cell and leaves a hole in the mesh.
            if (a == UINT32_MAX || b == UINT32_MAX || c == UINT32_MAX || e == UINT32_MAX)
                continue;
            // Both triangles share the diagonal a-c, the same split that I3DModel_GetElevation
            // uses. A 3 by 2 grid without holes gives 2 cells, 4 triangles and 10 edges, in which
            // the side between the cells is listed twice.
            mesh.triangles.insert(mesh.triangles.end(), {a, b, c, a, c, e});
            mesh.edges.insert(mesh.edges.end(), {a, b, b, c, c, a, c, e, e, a});
        }
    return true;
}

double CEntityPointCloud::I3DModel_GetElevation(double x, double y) const
{
    const tin::SReducedDem& d = GetReducedDem();
    if (!d.nx || !d.ny || !(d.spacing > 0))
        return -1e100;
    const double fx = (x - d.originX) / d.spacing, fy = (y - d.originY) / d.spacing;
    // Written as !(f >= 0) so that NaN is refused too; converting it to an integer below would be
    // undefined.
    if (!(fx >= 0) || !(fy >= 0) || fx > d.nx - 1 || fy > d.ny - 1)
        return -1e100;
    // A point on the last row or column belongs to the cell before it: with nx = 5 and fx = 4, i
    // is 3 and u becomes 1. A DEM one node wide has no such cell, and at() then clamps to its
    // single node.
    const uint32_t i = std::min(uint32_t(fx), d.nx >= 2 ? d.nx - 2 : 0),
                   j = std::min(uint32_t(fy), d.ny >= 2 ? d.ny - 2 : 0);
    auto at = [&](uint32_t a, uint32_t b) {
        return double(d.dz[size_t(std::min(b, d.ny - 1)) * d.nx + std::min(a, d.nx - 1)]);
    };
    const double u = fx - i, v = fy - j;
    // the cell's two triangles, split along its diagonal (i, j) - (i + 1, j + 1)
    const double z00 = at(i, j), z10 = at(i + 1, j), z11 = at(i + 1, j + 1), z01 = at(i, j + 1);
    // With corners z00 = 10, z10 = 12, z11 = 15, z01 = 11, the place u = 0.5, v = 0.25 gives 10 +
    // 0.5 * 2 + 0.25 * 3 = 11.75.
    const double z = u >= v ? z00 + u * (z10 - z00) + v * (z11 - z10) : z00 + v * (z01 - z00) + u * (z11 - z01);
    // An empty corner makes the sum NaN even at weight 0, but just the three corners of the chosen
    // triangle count. So half a cell can answer a height where the mesh has a hole.
    return std::isnan(z) ? -1e100 : d.originZ + z;
}

bool CEntityPointCloud::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    return I3DModel_GetPlanExtents(minX, minY, maxX, maxY);
}

bool CEntityPointCloud::I3DModel_GetPlanExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    double z0, z1;
    return I3DModel_Get3DExtents(minX, minY, z0, maxX, maxY, z1);
}

bool CEntityPointCloud::I3DModel_Get3DExtents(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                                              double& maxZ) const
{
    if (!m_ExtentsValid) {
        // A failure is not remembered, so the store is asked again next time. The array holds the
        // three minima, then the three maxima.
        if (!m_Store.Extents(m_Ext[0], m_Ext[1], m_Ext[2], m_Ext[3], m_Ext[4], m_Ext[5]))
            return false;
        m_ExtentsValid = true;
    }
    minX = m_Ext[0], minY = m_Ext[1], minZ = m_Ext[2], maxX = m_Ext[3], maxY = m_Ext[4], maxZ = m_Ext[5];
    return true;
}

bool CEntityPointCloud::I3DModel_Translate(double dx, double dy, double dz)
{
    if (!std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz))
        return false;
    // the points stay; the georeference moves
    tin::gcPTCLOUD3DTRANSFORMPARAMS p;
    // A georeference that is absent, invalid or inactive is replaced by a default one before the
    // shift; an active one is added to, so 100 moved by 5 becomes 105.
    if (!Get3DTransformParams(p) || !p.flagValid || !p.flagActive) {
        p = {};
        p.flagValid = p.flagActive = 1;
    }
    p.translation[0] += dx;
    p.translation[1] += dy;
    p.translation[2] += dz;
    const bool ok = Set3DTransformParams(p);
    Invalidate();
    return ok;
}

HRESULT CEntityPointCloud::I3DModel_Export(const tin::S3DModelExportRequest& r, QString* error)
{
    if (r.size != sizeof(tin::S3DModelExportRequest) || r.format != 0) {
        if (error)
            *error = QStringLiteral("invalid export request");
        return E_INVALIDARG;
    }
    const QString path = tin::ExportRequestPath(r, error);
    if (path.isEmpty())
        return E_INVALIDARG;
    double x0, y0, z0, x1, y1, z1;
    if (!I3DModel_Get3DExtents(x0, y0, z0, x1, y1, z1)) {
        if (error)
            *error = QStringLiteral("the cloud has no points");
        return E_FAIL;
    }
    // a node is the mean Z of the points of its cell (the cell centred on it)
    const double cell = r.u.cellSize;
    const int64_t cols = tin::GridCount(x1 - x0, cell), rows = tin::GridCount(y1 - y0, cell);
    // The cap also bounds memory: 16000 by 16000 nodes at 12 bytes each, a double and a counter,
    // come to about 3 GB.
    if (cols < 1 || rows < 1 || cols > 16000 || rows > 16000) {
        if (error)
            *error = QStringLiteral("invalid cell size");
        return E_INVALIDARG;
    }
    std::vector<double> sum(size_t(cols * rows), 0.0);
    std::vector<uint32_t> cnt(sum.size(), 0);
    m_Store.Enumerate([&](const tin::SCloudPoint& p, uint64_t) {
        // Adding 0.5 before the floor picks the nearest node: with x0 = 0 and cell 2, node 1 takes
        // x from 1 up to but not including 3.
        const int64_t i = int64_t(std::floor((p.x - x0) / cell + 0.5)),
                      j = int64_t(std::floor((p.y - y0) / cell + 0.5));
        if (i >= 0 && j >= 0 && i < cols && j < rows) {
            // Summing heights above the lowest point keeps the sums small and their digits exact
            // longer; z0 is added back to the mean.
            sum[size_t(j * cols + i)] += p.z - z0;
            ++cnt[size_t(j * cols + i)];
        }
        return true;
    });
    const bool ok = tin::WriteEsriGrid(
        path, x0, y0, x1, y1, cell,
        [&](double x, double y) {
            // The writer asks by coordinate, so the index is rounded back; plain truncation could
            // land one node too low after a tiny floating-point error.
            const int64_t i = std::llround((x - x0) / cell), j = std::llround((y - y0) / cell);
            const size_t k = size_t(j * cols + i);
            return cnt[k] ? z0 + sum[k] / cnt[k] : -1e100;
        },
        error);
    return ok ? S_OK : STG_E_WRITEFAULT;
}

void CEntityPointCloud::SaveData(CCadStreamWriter& w) const
{
    w.PutBlob(QByteArray()); // what an older shell reads as the cloud: nothing
    w.PutU32(kCloudSection);
    w.PutF64(m_AvgDist);
    w.PutF64(m_ProfDist);
    w.PutU32(m_OnePtAnyX);
    w.PutU32(m_DotSize);
    // LoadData counts this structure by its sizeof, so its layout is part of the record's form.
    w.Put(m_DrawOptions);
    const tin::gcPTCLOUD3DTRANSFORMPARAMS* t = m_Store.GetTransform();
    w.PutBool(t != nullptr);
    if (t)
        w.Put(*t);
}

bool CEntityPointCloud::LoadData(CCadStreamReader& r)
{
    r.GetBlob();
    if (!r.Ok())
        return false;
    if (r.Left() == 0)
        return true;
    // The section mark, two distances, two counts, the options and the flag for a transform: 41
    // bytes. The transform itself is not included, as it may be absent.
    constexpr size_t kFixed = 4 + 8 + 8 + 4 + 4 + sizeof(gcPTCLOUDSIMPLIFIEDDRAWOPTIONS) + 1;
    if (r.Left() < kFixed || r.GetU32() != kCloudSection)
        return true; // settings of an unknown form: the defaults stay
    m_AvgDist = r.GetF64();
    m_ProfDist = r.GetF64();
    m_OnePtAnyX = r.GetU32();
    m_DotSize = r.GetU32();
    m_DrawOptions = r.Get<gcPTCLOUDSIMPLIFIEDDRAWOPTIONS>();
    // A transform that is cut short or refused by Set3DTransformParams is passed over, and the
    // entity still loads.
    if (r.GetBool() && r.Left() >= sizeof(tin::gcPTCLOUD3DTRANSFORMPARAMS))
        Set3DTransformParams(r.Get<tin::gcPTCLOUD3DTRANSFORMPARAMS>());
    return true;
}

HRESULT CEntityPointCloud::SavePoints(IStorage* stg) const
{
    if (!stg)
        return E_POINTER;
    TSmartRef<IStream> head;
    HRESULT hr = stg->CreateStream(u"Header", STGM_CREATE_WRITE_EXCLUSIVE, head.Put());
    if (FAILED(hr))
        return hr;
    const uint64_t count = m_Store.GetPointCount();
    const uint32_t blocks = m_Store.BlockCount();
    // Sixteen bytes: the mark at 0, the block count at 4, the point count at 8. A failure further
    // on does not remove streams already written.
    uint8_t h[16];
    std::memcpy(h, &kCloudHeader, 4);
    std::memcpy(h + 4, &blocks, 4);
    std::memcpy(h + 8, &count, 8);
    if (FAILED(hr = StreamWriteAll(head.Get(), h, sizeof h)))
        return hr;
    head.Reset();
    // one stream a block, each about a megabyte, released before the next
    std::vector<uint8_t> block;
    for (uint32_t b = 0; b < blocks; ++b) {
        m_Store.SaveBlock(b, block);
        TSmartRef<IStream> s;
        if (FAILED(hr = stg->CreateStream(BlockName(b).c_str(), STGM_CREATE_WRITE_EXCLUSIVE, s.Put())))
            return hr;
        if (FAILED(hr = StreamWriteAll(s.Get(), block.data(), uint32_t(block.size()))))
            return hr;
    }
    return S_OK;
}

HRESULT CEntityPointCloud::LoadPoints(IStorage* stg, QString* error)
{
    // Every failure past the null check ends here, so a broken storage leaves an empty cloud and
    // not one filled in part.
    auto fail = [&](const QString& why) {
        m_Store.Clear();
        Changed();
        if (error)
            *error = why;
        return STG_E_DOCFILECORRUPT;
    };
    if (!stg)
        return E_POINTER;
    m_Store.Clear();
    TSmartRef<IStream> head;
    if (FAILED(stg->OpenStream(u"Header", STGM_READ_EXCLUSIVE, head.Put())))
        return fail(QStringLiteral("point cloud without header"));
    uint8_t h[16];
    if (FAILED(StreamReadExact(head.Get(), h, sizeof h)))
        return fail(QStringLiteral("truncated point-cloud header"));
    uint32_t magic, blocks;
    uint64_t count;
    std::memcpy(&magic, h, 4);
    std::memcpy(&blocks, h + 4, 4);
    std::memcpy(&count, h + 8, 8);
    // The blocks must have room for the points, and there may not be more blocks than points, so a
    // count of 0 allows no block. The product is taken in 64 bits, where it cannot overflow.
    if (magic != kCloudHeader || uint64_t(blocks) * tin::CPointCloudStore::kBlockPoints < count || blocks > count)
        return fail(QStringLiteral("corrupt point-cloud header"));
    std::vector<uint8_t> block;
    for (uint32_t b = 0; b < blocks; ++b) {
        TSmartRef<IStream> s;
        STATSTG st{};
        // Flag 1 asks Stat to leave out the stream's name, which would otherwise have to be freed.
        // The size is checked before the buffer grows to it, so a damaged entry cannot demand a
        // huge allocation.
        if (FAILED(stg->OpenStream(BlockName(b).c_str(), STGM_READ_EXCLUSIVE, s.Put())) || FAILED(s->Stat(&st, 1)) ||
            st.cbSize > 36 + uint64_t(tin::CPointCloudStore::kBlockPoints) * 16)
            return fail(QStringLiteral("missing or oversized point block %1").arg(b));
        block.resize(size_t(st.cbSize));
        if (FAILED(StreamReadExact(s.Get(), block.data(), uint32_t(block.size()))) ||
            !m_Store.LoadBlock(block.data(), block.size()))
            return fail(QStringLiteral("corrupt point block %1").arg(b));
    }
    // Blocks may hold fewer points than their full number, so only the total shows whether all of
    // them arrived.
    if (m_Store.GetPointCount() != count)
        return fail(QStringLiteral("point count differs from the header"));
    Changed();
    return S_OK;
}
