// The builders the document hands to add-on modules: contour lines of the active 3D model,
// polylines and points, each entity one undo step of the document.

#include "document/AutoLabelScope.h"
#include "document/CDLManager.h"
#include "document/CDLObject.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/ContourStyle.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/PLineBuilder.h"
#include "document/PointBuilder.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/UpdateLock.h"

#include <cmath>

namespace {
// Severity bit alone: callers testing with FAILED see a failure without a more exact reason.
constexpr HRESULT kBuildFailed = HResultFromBits(0x80000000u);

// A minimum that is not a plain number above its bound becomes the bound.
double AtLeast(double value, double bound)
{
    // NaN, infinities and magnitudes above 1e38 are caught along with small values. With a bound
    // of 0.5, both 0.3 and NaN give 0.5, while 2 passes through.
    if (!std::isfinite(value) || std::fabs(value) > 1e38 || !(value > bound))
        return bound;
    return value;
}

// The document's creation tag and name for the length of one creation.
class TCreationTag {
public:
    TCreationTag(CDocument* doc, int32_t tag, const char16_t* text) : m_Doc(doc)
    {
        doc->SetCreationTag(tag);
        // Read up to its terminating zero, so the text has to end with one; null gives an empty
        // name.
        doc->SetCreationName(text ? QString::fromUtf16(text) : QString());
    }
    ~TCreationTag()
    {
        // Resets to empty and zero, not to the former values, so these scopes must not be nested.
        m_Doc->SetCreationName(QString());
        m_Doc->SetCreationTag(0);
    }

private:
    CDocument* m_Doc;
};
} // namespace

// ---- contour-line manager ----
CCDLManager::CCDLManager(CDocument* document, gcUNIQUEID model, SContourStyle* ordinary, SContourStyle* index)
    : m_Document(document), m_Model(model), m_Ordinary(ordinary), m_Index(index)
{
}

// S_FALSE reports that the options were accepted; S_OK means that no new values were taken over.
HRESULT CCDLManager::ShowOptions()
{
    if (!m_Document || !m_Ordinary || !m_Index || !DocumentHooks().ShowContourLineOptions)
        return S_OK;
    // The hook edits a copy, so m_Values stay as they were when it returns false.
    SCDLOptionValues values = m_Values;
    if (!DocumentHooks().ShowContourLineOptions(m_Document, m_Ordinary, m_Index, values))
        return S_OK;
    m_Values = values;
    if (m_Values.DeleteOld)
        DeleteOldContourLines();
    return S_FALSE;
}

void CCDLManager::DeleteOldContourLines()
{
    CCadManager* m = m_Document->GetCadManager();
    if (!m || m_Model == 0)
        return;
    TUpdateLock lock(m);
    // Deletion works on the selection, so the user's own selection has to be cleared first or it
    // would be deleted along with the contour lines.
    m_Document->UnselectAll();
    bool any = false;
    for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::PLine); e;
         e = m->NextEntityObjByType(e, EWalkClass::PLine)) {
        auto* pl = static_cast<CEntityPLine*>(e);
        // Lines computed from other models, and polylines that are not contours, stay.
        if (pl->IsCDL() && pl->GetUIDOfEntityUsedToComputeThisIsoLine() == m_Model) {
            e->SetSelected(true, false);
            any = true;
        }
    }
    if (any)
        m_Document->DeleteSelection(nullptr);
}

HRESULT CCDLManager::CreateContourLine(int32_t kind, double elevation, ICDLObject** line)
{
    if (!line)
        return E_POINTER;
    auto* obj = new CCDLObject(m_Document, m_Model, kind, elevation, m_Ordinary, m_Index);
    // This reference belongs to the caller, who has to release it.
    obj->AddRef();
    *line = obj;
    return S_OK;
}

HRESULT CCDLManager::SetMinLength(double value)
{
    // A value such as -1 is raised to 0.5, and the call still succeeds.
    m_Values.MinLength = AtLeast(value, 0.5);
    return S_OK;
}

HRESULT CCDLManager::SetMinArea(double value)
{
    m_Values.MinArea = AtLeast(value, 0.1);
    return S_OK;
}

HRESULT CCDLManager::GetFillGaps(int32_t* fill)
{
    if (!fill)
        return E_POINTER;
    *fill = m_Values.FillGaps ? 1 : 0;
    return S_OK;
}

HRESULT CCDLManager::SetFillGaps(int32_t fill)
{
    m_Values.FillGaps = fill != 0;
    return S_OK;
}

// ---- contour line ----
CCDLObject::CCDLObject(CDocument* document, gcUNIQUEID model, int32_t kind, double elevation, SContourStyle* ordinary,
                       SContourStyle* index)
    : m_Document(document), m_Model(model), m_Kind(kind), m_Elevation(elevation),
      m_Ghost(std::make_unique<CGhostPLine>(nullptr, 1024, 1024)), m_Ordinary(ordinary), m_Index(index)
{
}

HRESULT CCDLObject::BeginPart()
{
    // Each part starts open, so SetClosed has to follow the last BeginPart and precede Commit.
    m_Closed = false;
    // A separator is placed only after existing vertices; the first part starts directly with
    // AddVertex.
    if (!m_Ghost || m_Ghost->GetVertexCount() == 0)
        return kBuildFailed;
    m_Ghost->AddSeparator();
    return S_FALSE;
}

HRESULT CCDLObject::AddVertex(double x, double y)
{
    if (!m_Ghost)
        return kBuildFailed;
    // The height is the elevation given at construction, the same for the whole line.
    m_Ghost->AddVertex(x, y, m_Elevation);
    return S_FALSE;
}

HRESULT CCDLObject::IsValid()
{
    return m_Ghost ? S_FALSE : kBuildFailed;
}

HRESULT CCDLObject::Commit()
{
    if (!m_Document || !m_Ghost)
        return E_FAIL;
    if (m_Ghost->GetVertexCount() < 2) {
        m_Closed = false;
        return E_INVALIDARG;
    }
    // Closing needs at least three vertices; a line of two is built open even if SetClosed asked.
    const bool closed = m_Closed && m_Ghost->GetVertexCount() > 2;
    // Kind 1 is an ordinary line; any other value takes the index style and code.
    const bool index = m_Kind != 1;
    m_Document->CreatePLineEntityFromGhost(m_Ghost.get(), closed, true, index ? m_Index : m_Ordinary, index, &m_Model);
    m_Closed = false;
    return S_OK;
}

HRESULT CCDLObject::SetClosed(int32_t closed)
{
    m_Closed = closed != 0;
    return S_OK;
}

// ---- polyline builder ----
CPLineBuilder::CPLineBuilder(CDocument* document)
    : m_Document(document), m_Ghost(std::make_unique<CGhostPLine>(nullptr, 128, 128))
{
}

HRESULT CPLineBuilder::AddVertex(double x, double y, double z, uint32_t pointRef)
{
    if (!m_Ghost)
        return kBuildFailed;
    const int i = m_Ghost->AddVertex(x, y, z);
    m_Ghost->SetPointRef(i, pointRef);
    return S_FALSE;
}

HRESULT CPLineBuilder::Reserved21(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return kBuildFailed;
}

HRESULT CPLineBuilder::Reserved22(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return kBuildFailed;
}

HRESULT CPLineBuilder::Create(int32_t, int32_t tag, const char16_t* tagText, uint32_t* euid)
{
    // Cleared first, so a caller sees zero whenever no entity was made.
    if (euid)
        *euid = 0;
    if (!m_Document || !m_Ghost)
        return kBuildFailed;
    {
        TCreationTag creation(m_Document, tag, tagText);
        // A polyline needs two vertices; fewer make nothing rather than an empty entity.
        if (m_Ghost->GetVertexCount() >= 2) {
            // No group is passed, so the step is already committed when the command comes back and
            // its EUID may be read.
            CUCmd_PLine_CreateEntity* cmd = m_Document->CreatePLineFromGhost(
                nullptr, m_Ghost.get(), false, false, nullptr, nullptr, false, false, false, nullptr, nullptr, nullptr);
            if (cmd && euid)
                *euid = cmd->GetEntity();
        }
    }
    // Also done when there were too few vertices, so the builder starts the next polyline empty.
    m_Ghost->Clear();
    return S_FALSE;
}

// ---- point builder ----
HRESULT CPointBuilder::Create(int32_t, int32_t tag, const char16_t* tagText, uint32_t* euid)
{
    if (euid)
        *euid = 0;
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!m)
        return kBuildFailed;
    TCreationTag creation(m_Document, tag, tagText);
    // While this lives, CreatePoint skips the automatic label, so the undo step holds the point
    // alone.
    TNoAutoLabelScope noLabel;
    // The null code asks for automatic numbering, and the default size is turned into metres,
    // which CreatePoint expects.
    CUCmd_Point_CreateEntity* cmd =
        m_Document->CreatePoint(nullptr, m->GetDefaultColor(), m_X, m_Y, m_Z, m->Defaults.PointSymbolSize * 0.000001,
                                m->GetPointSymbolSelected(), nullptr, 0, nullptr, nullptr, nullptr);
    if (cmd && euid)
        *euid = cmd->GetEntity();
    return S_FALSE;
}
