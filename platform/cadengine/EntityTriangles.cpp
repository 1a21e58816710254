#include "platform/cadengine/EntityTriangles.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/tin/TinMesh.h"
#include "platform/tin/TinWriters.h"

#include <cmath>

namespace {
// After the mode and the (always empty) block an older shell reads, the TIN section: a marker,
// the display switches, the source ids and the engine's stream.
constexpr uint32_t kTinSection = 0x324E4954; // "TIN2"
} // namespace

CEntityTriangles::CEntityTriangles(CCadManager* mgr, int creation) : CCadEntity(mgr)
{
    (void)creation;
}

CEntityTriangles::~CEntityTriangles()
{
    if (m_Mgr && m_Mgr->GetActiveTriangles() == this)
        m_Mgr->SetActiveTriangles(nullptr);
}

ITrgManager* CEntityTriangles::GetTRGManagerObject() const
{
    if (m_Manager)
        m_Manager->AddRef();
    return m_Manager.Get();
}

void CEntityTriangles::SetTRGManagerObject(ITrgManager* m)
{
    // Every new triangulation, import or clearing comes through here (the edits in place need a
    // manager, which an unread model does not have): the model the file held is replaced.
    m_Manager = TSmartRef<ITrgManager>(m);
    m_LoadError.clear();
    m_LoadErrorKind = ELoadError::None;
    m_UnreadSection.clear();
}

bool CEntityTriangles::IsEmpty() const
{
    return !m_Manager || m_Manager->GetTriangleCount() == 0;
}

void CEntityTriangles::CalcTotalAreas(double& area2D, double& area3D) const
{
    area2D = area3D = 0;
    if (m_Manager)
        m_Manager->CalcAreas(&area2D, &area3D);
}

std::vector<gcUNIQUEID>* CEntityTriangles::GetListOfSourceEntityIDs(bool create)
{
    if (create)
        m_HasSourceIds = true;
    return m_HasSourceIds ? &m_SourceIds : nullptr;
}

bool CEntityTriangles::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    return I3DModel_GetPlanExtents(minX, minY, maxX, maxY);
}

void CEntityTriangles::SaveData(CCadStreamWriter& w) const
{
    w.PutU32(m_Mode);
    w.PutBlob(QByteArray());
    if (!m_UnreadSection.empty()) {
        w.PutBytes(m_UnreadSection.data(), m_UnreadSection.size());
        return;
    }
    w.PutU32(kTinSection);
    w.PutU32(m_View);
    w.PutBool(m_HasSourceIds);
    w.PutU64(m_SourceIds.size());
    for (gcUNIQUEID id : m_SourceIds)
        w.PutU64(id);
    std::vector<uint8_t> tin;
    if (m_Manager)
        m_Manager->Save(&tin);
    w.PutU64(tin.size());
    w.PutBytes(tin.data(), tin.size());
}

bool CEntityTriangles::LoadData(CCadStreamReader& r)
{
    m_Mode = r.GetU32();
    r.GetBlob(); // an older form's opaque block: nothing of it can be used
    m_Manager.Reset();
    m_SourceIds.clear();
    m_HasSourceIds = false;
    m_LoadError.clear();
    m_LoadErrorKind = ELoadError::None;
    m_UnreadSection.clear();
    if (!r.Ok())
        return false;
    if (r.Left() == 0)
        return true; // saved by a shell without the TIN section: an empty model
    // The section is the rest of the record: where it starts is kept, so that only a section that
    // fails is copied (a sound model is not read twice).
    const CCadStreamReader start = r;
    // A damaged TIN section leaves this model empty and says why; the drawing still loads.
    auto damaged = [&](ELoadError kind, const QString& why) {
        m_Manager.Reset();
        m_SourceIds.clear();
        m_LoadErrorKind = kind;
        m_LoadError = why;
        CCadStreamReader again = start;
        m_UnreadSection.resize(again.Left());
        again.GetBytes(m_UnreadSection.data(), m_UnreadSection.size());
        return true;
    };
    // every read is checked against what is left, so the record itself never fails here
    const QString cut = QStringLiteral("truncated TIN section");
    if (r.Left() < 4 + 4 + 1 + 8)
        return damaged(ELoadError::SectionCut, cut);
    if (r.GetU32() != kTinSection)
        return damaged(ELoadError::UnknownSection, QStringLiteral("unknown TIN section"));
    m_View = r.GetU32();
    m_HasSourceIds = r.GetBool();
    const uint64_t nIds = r.GetU64();
    if (nIds > r.Left() / 8)
        return damaged(ELoadError::SectionCut, cut);
    m_SourceIds.reserve(r.Room(nIds, 8));
    for (uint64_t i = 0; i < nIds && r.Ok(); ++i)
        m_SourceIds.push_back(r.GetU64());
    if (r.Left() < 8)
        return damaged(ELoadError::SectionCut, cut);
    const uint64_t n = r.GetU64();
    if (n > r.Left())
        return damaged(ELoadError::SectionCut, cut);
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    r.GetBytes(bytes.data(), bytes.size());
    if (n) {
        TSmartRef<ITrgManager> m;
        GetTDIObject(m.Put());
        std::u16string error;
        if (FAILED(m->Load(bytes.data(), bytes.size(), &error)))
            return damaged(ELoadError::MeshRefused, QString::fromStdU16String(error));
        m_Manager = m;
    }
    return true;
}

QString CEntityTriangles::I3DModel_GetName() const
{
    return GetName();
}

bool CEntityTriangles::I3DModel_GetPlanExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    double z0, z1;
    return I3DModel_Get3DExtents(minX, minY, z0, maxX, maxY, z1);
}

bool CEntityTriangles::I3DModel_Get3DExtents(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                                             double& maxZ) const
{
    return m_Manager && SUCCEEDED(m_Manager->GetExtents(&minX, &minY, &minZ, &maxX, &maxY, &maxZ));
}

double CEntityTriangles::I3DModel_GetElevation(double x, double y) const
{
    double z = -1e100;
    if (!m_Manager || FAILED(m_Manager->QueryPlanPoint(x, y, &z)))
        return -1e100;
    return z;
}

bool CEntityTriangles::I3DModel_Translate(double dx, double dy, double dz)
{
    if (!m_Manager || !std::isfinite(dx) || !std::isfinite(dy) || !std::isfinite(dz))
        return false;
    for (uint32_t h = m_Manager->FirstVertex(); h; h = m_Manager->NextVertex(h)) {
        STrgVertex v;
        if (FAILED(m_Manager->GetVertex(h, &v)))
            continue;
        v.x += dx;
        v.y += dy;
        if (tin::IsDefinedZ(v.z))
            v.z += dz;
        m_Manager->SetVertex(h, &v);
    }
    Invalidate();
    return true;
}

void CEntityTriangles::I3DModel_ResetColors()
{
    if (!m_Manager)
        return;
    for (uint32_t h = m_Manager->FirstTriangle(); h; h = m_Manager->NextTriangle(h))
        m_Manager->SetTriangleColor(h, tin::kNoColor);
    Invalidate();
}

HRESULT CEntityTriangles::I3DModel_Export(const tin::S3DModelExportRequest& r, QString* error)
{
    if (r.size != sizeof(tin::S3DModelExportRequest) || (r.format != 0 && r.format != 1)) {
        if (error)
            *error = QStringLiteral("invalid export request");
        return E_INVALIDARG;
    }
    const QString path = tin::ExportRequestPath(r, error);
    if (path.isEmpty())
        return E_INVALIDARG;
    if (!m_Manager || m_Manager->GetTriangleCount() == 0) {
        if (error)
            *error = QStringLiteral("the model has no triangles");
        return E_FAIL;
    }
    const tin::CTinMesh& mesh = *m_Manager->Mesh();
    bool ok;
    if (r.format == 0) {
        ok = tin::WriteTinEsriGrid(mesh, r.u.cellSize, path, error);
    } else {
        auto text = [](const char16_t* s) { return s ? QString::fromUtf16(s) : QString(); };
        const QString name = r.u.names.tinName ? text(r.u.names.tinName) : GetName();
        ok = tin::WriteTinLandXml(mesh, text(r.u.names.projectName), name, path, error);
    }
    return ok ? S_OK : STG_E_WRITEFAULT;
}
