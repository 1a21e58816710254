/*
 * Shows a triangulation manager as a mesh of counted objects, gathers calculated 3D lines into
 * document polylines, and passes progress calls on to the program's progress object. The mesh
 * adapter turns an index into a manager handle and hands out point, side and triangle adapters
 * that carry the handle or a record already read. An object handed out starts at count 0, gets one
 * reference on the way out and deletes itself when its last reference is released. The line
 * collector relies on this: its polylines are made in its destructor, so nothing reaches the
 * document before the final release.
 */
#include "terrain/earthworks/Ugemraadapter.h"

#include "document/ContourStyle.h"
#include "document/Document.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/com/ProgressInterface.h"
#include "platform/numbers/RealValue.h"

#include <QDebug>

#include <cmath>

namespace {
// Stands for a coordinate without a value: a centroid gets it as z when a corner's z is not
// finite, and EndLine puts it back into the kept first point. Defined rejects it by size, since
// 1e100 lies above the 1e45 limit.
constexpr double kUndefined = -1e100;

// Makes a T and raises its count from 0 to 1; that one reference belongs to the receiver. Without
// the AddRef, the receiver's single Release would find the count at 0 and never free the object.
// With a null out nothing is made.
template <class T, class I, class... A> bool HandOut(I** out, A&&... args)
{
    if (!out)
        return false;
    auto* a = new T(std::forward<A>(args)...);
    a->AddRef();
    *out = a;
    return true;
}

bool Defined(double v)
{
    return numRealIsFinite(v) && std::fabs(v) < 1e45;
}
} // namespace

// ---- TUnknownAdapter ----
TUnknownAdapter::~TUnknownAdapter()
{
    // An adapter destroyed while someone still holds it is a fault of its user; an exception
    // here would end the program, so it is only told.
    if (m_Refs != 0 && m_Refs != -1) {
        qWarning("TUnknownAdapter::~TUnknownAdapter: destroyed with %d references", int(m_Refs));
        Q_ASSERT_X(false, "TUnknownAdapter::~TUnknownAdapter", "destroyed while referenced");
    }
}

uint32_t TUnknownAdapter::AdapterAddRef()
{
    // An uncounted object stays at -1, which the caller sees as 4294967295. Counting it would turn
    // -1 into 0 and make it look like a fresh counted object, which a later AddRef and Release
    // pair would delete.
    if (m_Refs != -1)
        ++m_Refs;
    return uint32_t(m_Refs);
}

uint32_t TUnknownAdapter::AdapterRelease()
{
    if (m_Refs == -1)
        return 0;
    // A count of 2 goes to 1 and is returned; a count of 1 goes to 0 and deletes the object, so
    // the 0 is returned as a literal and no member is read after the delete. A release at 0
    // neither counts down nor deletes.
    if (m_Refs > 0 && --m_Refs == 0) {
        delete this;
        return 0;
    }
    return uint32_t(m_Refs);
}

// ---- TTrgManagerAdapter ----
TTrgManagerAdapter::TTrgManagerAdapter(ITrgManager* manager) : m_Manager(manager) {}

HRESULT TTrgManagerAdapter::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Only the corner-reading interface is answered. The cast below picks that base's own part of
    // the object, which lies at another address than the mesh interface, and the AddRef gives the
    // asker a reference of its own.
    if (riid != I3dMeshCornersGet::iid)
        return E_NOINTERFACE;
    *ppv = static_cast<I3dMeshCornersGet*>(this);
    AddRef();
    return S_OK;
}

int32_t TTrgManagerAdapter::GetPointCount()
{
    return m_Manager ? int32_t(m_Manager->GetVertexCount()) : 0;
}

int32_t TTrgManagerAdapter::GetSideCount()
{
    return m_Manager ? int32_t(m_Manager->GetSideCount()) : 0;
}

int32_t TTrgManagerAdapter::GetTriangleCount()
{
    return m_Manager ? int32_t(m_Manager->GetTriangleCount()) : 0;
}

bool TTrgManagerAdapter::Walk(SCursor& c, int32_t i, uint32_t (ITrgManager::*first)(),
                              uint32_t (ITrgManager::*next)(uint32_t))
{
    // Handles can only be followed forwards, so the cursor remembers the last place reached. From
    // index 5, asking for 7 takes two next calls, while asking for 3 starts again at the first
    // element and takes three. Reading in rising order therefore costs one step an element, and
    // jumping back costs the whole way from the start.
    if (!m_Manager || i < 0)
        return false;
    if (c.index < 0 || c.index > i) {
        c.handle = (m_Manager.Get()->*first)();
        c.index = c.handle ? 0 : -1;
        if (c.index < 0)
            return false;
    }
    while (c.index < i) {
        c.handle = (m_Manager.Get()->*next)(c.handle);
        // Running off the end unsets the cursor, so the next call starts from the first element
        // and does not go on from a zero handle.
        if (!c.handle) {
            c.index = -1;
            return false;
        }
        ++c.index;
    }
    return true;
}

bool TTrgManagerAdapter::GetPoint(int32_t index, I3dPointGet2** out)
{
    if (!out || !Walk(m_Vertices, index, &ITrgManager::FirstVertex, &ITrgManager::NextVertex))
        return false;
    return HandOut<TTrgPointAdapter>(out, m_Manager.Get(), m_Vertices.handle);
}

bool TTrgManagerAdapter::GetSide(int32_t index, I3dTriangleSideGet** out)
{
    if (!out || !Walk(m_Sides, index, &ITrgManager::FirstSide, &ITrgManager::NextSide))
        return false;
    return HandOut<TTrgSideAdapter>(out, m_Manager.Get(), m_Sides.handle);
}

bool TTrgManagerAdapter::GetTriangle(int32_t index, I3dTriangleGet** out)
{
    if (!out || !Walk(m_Triangles, index, &ITrgManager::FirstTriangle, &ITrgManager::NextTriangle))
        return false;
    return HandOut<TTrgAdapter>(out, m_Manager.Get(), m_Triangles.handle);
}

bool TTrgManagerAdapter::GetTriangleCorners(int32_t index, double xyz[9], bool has[3])
{
    if (!xyz || !has || !Walk(m_Triangles, index, &ITrgManager::FirstTriangle, &ITrgManager::NextTriangle))
        return false;
    // The first 32 bytes of the record, as the triangle objects read it.
    STrgTriangle t;
    // The triangle itself must be readable or the call fails; a bad corner only clears its own has
    // flag. Corner 1 fills xyz[3] to xyz[5]. An unreadable corner gives zeros, while one that is
    // read but not finite keeps its raw values with has false, so the caller must look at has
    // first.
    if (m_Manager->GetTriangle(m_Triangles.handle, &t) < 0)
        return false;
    for (int k = 0; k < 3; ++k) {
        // As the corner objects answer: a coordinate it cannot read or that is not finite is not had.
        STrgVertex v;
        const bool readable = m_Manager->GetVertex(t.vertex[k], &v) >= 0;
        has[k] = readable && numRealIsFinite(v.x) && numRealIsFinite(v.y) && numRealIsFinite(v.z);
        xyz[3 * k] = readable ? v.x : 0.0;
        xyz[3 * k + 1] = readable ? v.y : 0.0;
        xyz[3 * k + 2] = readable ? v.z : 0.0;
    }
    return true;
}

void TTrgManagerAdapter::ComputeExtents()
{
    // Marked done before anything is read, so the walk over the vertices is made once, and later
    // changes in the manager do not show. Each axis is taken by itself: a vertex without elevation
    // still widens x and y. With no usable value an axis stays inverted, minimum 1e100 and maximum
    // -1e100.
    m_ExtentsDone = true;
    if (!m_Manager)
        return;
    // Undefined coordinates (no elevation: -1e100) are no part of the extents.
    auto take = [](double v, double& lo, double& hi) {
        if (!Defined(v))
            return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    for (uint32_t h = m_Manager->FirstVertex(); h; h = m_Manager->NextVertex(h)) {
        STrgVertex v;
        if (m_Manager->GetVertex(h, &v) < 0)
            continue;
        take(v.x, m_MinX, m_MaxX);
        take(v.y, m_MinY, m_MaxY);
        take(v.z, m_MinZ, m_MaxZ);
    }
}

bool TTrgManagerAdapter::GetExtents(double* extents)
{
    if (!extents)
        return false;
    if (!m_ExtentsDone)
        ComputeExtents();
    // The order is both minimums, then both maximums: x, y, x, y. The result is true for an empty
    // mesh too, so a caller tells that case by a minimum greater than the maximum.
    extents[0] = m_MinX, extents[1] = m_MinY, extents[2] = m_MaxX, extents[3] = m_MaxY;
    return true;
}

bool TTrgManagerAdapter::GetZRange(double* minZ, double* maxZ)
{
    if (!m_ExtentsDone)
        ComputeExtents();
    if (minZ)
        *minZ = m_MinZ;
    if (maxZ)
        *maxZ = m_MaxZ;
    return m_ExtentsDone;
}

bool TTrgManagerAdapter::QueryPlanPoint(double x, double y, double* z)
{
    return m_Manager && m_Manager->QueryPlanPoint(x, y, z) >= 0;
}

// ---- TTrgAdapter ----
TTrgAdapter::TTrgAdapter(ITrgManager* manager, uint32_t triangle) : m_Manager(manager), m_Handle(triangle) {}

bool TTrgAdapter::Read(STrgTriangle& t)
{
    // The manager is asked once and a failure is remembered as -1, so an unreadable triangle is
    // not tried again. The record is copied out even then; callers go by the returned flag.
    if (m_State == 0)
        m_State = m_Manager && m_Manager->GetTriangle(m_Handle, &m_Record) >= 0 ? 1 : -1;
    t = m_Record;
    return m_State > 0;
}

bool TTrgAdapter::GetVertex(int32_t k, I3dPointGet2** out)
{
    STrgTriangle t;
    if (!out || !m_Manager || !Read(t))
        return false;
    // Corners 0 to 2 are handed out even when their vertex cannot be read; the point then answers
    // false to HasX, HasY and HasZ.
    if (k >= 0 && k <= 2) {
        // Read here, through the manager this triangle holds: the corner need not hold it too.
        STrgVertex v;
        const bool readable = m_Manager->GetVertex(t.vertex[k], &v) >= 0;
        return HandOut<TTrgPointAdapter>(out, t.vertex[k], v, readable);
    }
    if (k != 3)
        return false;
    // Index 3 asks for the centroid, the mean of the three corners: elevations 10, 11 and 15 give
    // 12. All three must be readable, but one elevation that is not finite only makes z undefined,
    // and x and y still stand. The triangle's handle goes along as the point's key.
    STrgVertex v[3];
    for (int i = 0; i < 3; ++i)
        if (m_Manager->GetVertex(t.vertex[i], &v[i]) < 0)
            return false;
    const double x = (v[0].x + v[1].x + v[2].x) / 3.0;
    const double y = (v[0].y + v[1].y + v[2].y) / 3.0;
    const bool zOk = numRealIsFinite(v[0].z) && numRealIsFinite(v[1].z) && numRealIsFinite(v[2].z);
    const double z = zOk ? (v[0].z + v[1].z + v[2].z) / 3.0 : kUndefined;
    return HandOut<TTrgPointAdapterEx>(out, x, y, z, m_Handle);
}

bool TTrgAdapter::GetSide(int32_t k, I3dTriangleSideGet** out)
{
    STrgTriangle t;
    if (!out || !m_Manager || k < 0 || k > 2 || !Read(t))
        return false;
    // Side k is found by its end corners and not by its place in the record: k = 1 means the side
    // between corners 0 and 2, wherever the record keeps it and whichever way it runs. If no side
    // joins the two corners the answer is false.
    static constexpr int kEnds[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const uint32_t a = t.vertex[kEnds[k][0]], b = t.vertex[kEnds[k][1]];
    STrgSide s[3];
    for (int i = 0; i < 3; ++i)
        if (m_Manager->GetSide(t.side[i], &s[i]) < 0)
            return false;
    for (int i = 0; i < 3; ++i)
        if ((s[i].vertex[0] == a && s[i].vertex[1] == b) || (s[i].vertex[0] == b && s[i].vertex[1] == a))
            return HandOut<TTrgSideAdapter>(out, m_Manager.Get(), t.side[i]);
    return false;
}

// ---- TTrgSideAdapter ----
TTrgSideAdapter::TTrgSideAdapter(ITrgManager* manager, uint32_t side) : m_Manager(manager), m_Handle(side) {}

bool TTrgSideAdapter::GetVertex(int32_t k, I3dPointGet2** out)
{
    STrgSide s;
    if (!out || !m_Manager || m_Manager->GetSide(m_Handle, &s) < 0 || k < 0 || k > 1)
        return false;
    return HandOut<TTrgPointAdapter>(out, m_Manager.Get(), s.vertex[k]);
}

bool TTrgSideAdapter::GetTriangle(int32_t k, I3dTriangleGet** out)
{
    STrgSide s;
    if (!out || !m_Manager || m_Manager->GetSide(m_Handle, &s) < 0 || k < 0 || k > 1)
        return false;
    return HandOut<TTrgAdapter>(out, m_Manager.Get(), s.triangle[k]);
}

// ---- TTrgPointAdapter ----
TTrgPointAdapter::TTrgPointAdapter(ITrgManager* manager, uint32_t vertex) : m_Manager(manager), m_Handle(vertex) {}

// The state is settled here, so Read does not turn to the manager, which this constructor leaves
// unset.
TTrgPointAdapter::TTrgPointAdapter(uint32_t vertex, const STrgVertex& record, bool readable)
    : m_Handle(vertex), m_Record(record), m_State(readable ? 1 : -1)
{
}

bool TTrgPointAdapter::Read(STrgVertex& v)
{
    if (m_State == 0)
        m_State = m_Manager && m_Manager->GetVertex(m_Handle, &m_Record) >= 0 ? 1 : -1;
    v = m_Record;
    return m_State > 0;
}

bool TTrgPointAdapter::HasX()
{
    STrgVertex v;
    return Read(v) && numRealIsFinite(v.x);
}

bool TTrgPointAdapter::HasY()
{
    STrgVertex v;
    return Read(v) && numRealIsFinite(v.y);
}

bool TTrgPointAdapter::HasZ()
{
    STrgVertex v;
    return Read(v) && numRealIsFinite(v.z);
}

double TTrgPointAdapter::X()
{
    STrgVertex v;
    // An unreadable vertex gives 0.0, which is also a valid coordinate; only HasX tells the two
    // apart. Y and Z answer the same way.
    return Read(v) ? v.x : 0.0;
}

double TTrgPointAdapter::Y()
{
    STrgVertex v;
    return Read(v) ? v.y : 0.0;
}

double TTrgPointAdapter::Z()
{
    STrgVertex v;
    return Read(v) ? v.z : 0.0;
}

// ---- TTrgPointAdapterEx ----
TTrgPointAdapterEx::TTrgPointAdapterEx(double x, double y, double z, uint32_t triangle)
    : m_X(x), m_Y(y), m_Z(z), m_Triangle(triangle)
{
}

bool TTrgPointAdapterEx::HasX()
{
    return numRealIsFinite(m_X);
}

bool TTrgPointAdapterEx::HasY()
{
    return numRealIsFinite(m_Y);
}

bool TTrgPointAdapterEx::HasZ()
{
    return numRealIsFinite(m_Z);
}

// ---- TI3dContourLineSet ----
TI3dContourLineSet::TI3dContourLineSet(CDocument* document, int32_t tag, tagCOLORSTRUCT color)
    : m_Document(document), m_Tag(tag), m_Color(color)
{
}

TI3dContourLineSet::~TI3dContourLineSet()
{
    // Runs when the last reference is released, so the document must still exist at that moment:
    // it is held by a plain pointer.
    CreatePolylines();
}

bool TI3dContourLineSet::BeginLine()
{
    // The first line needs no separator because the ghost is made only by the first AddPoint.
    // Later lines are kept apart from the one before by this one.
    if (m_Ghost)
        m_Ghost->AddSeparator();
    return true;
}

bool TI3dContourLineSet::AddPoint(double x, double y, double z)
{
    if (!m_Ghost)
        m_Ghost = std::make_unique<CGhostPLine>(nullptr, 128, 128);
    m_Ghost->AddVertex(x, y, z);
    if (numRealIsNAN(m_FirstX) || numRealIsNAN(m_FirstY))
        m_FirstX = x, m_FirstY = y, m_FirstZ = z;
    return true;
}

bool TI3dContourLineSet::EndLine(bool closed)
{
    if (!m_Ghost)
        return false;
    if (closed) {
        m_Ghost->AddVertex(m_FirstX, m_FirstY, m_FirstZ);
        m_Ghost->AddSeparator();
    }
    m_FirstX = m_FirstY = m_FirstZ = kUndefined;
    return true;
}

void TI3dContourLineSet::CreatePolylines()
{
    // The ghost is moved out first, so the collected lines are used up by one call and freed even
    // when there is no CAD manager to draw with.
    std::unique_ptr<CGhostPLine> ghost = std::move(m_Ghost);
    CCadManager* m = m_Document ? m_Document->GetCadManager() : nullptr;
    if (!ghost || !m)
        return;
    SContourStyle style;
    style.SmoothLevel = 0;
    style.SmoothParam = 0;
    CPenSymbol* pen = m->GetPenSymbolByName(QStringLiteral("Solido"));
    style.PenSymbolEUID = pen ? pen->GetEUID() : 0;
    style.BrushSymbolEUID = m->GetBrushSymbolSelected() ? m->GetBrushSymbolSelected()->GetEUID() : 0;
    CLayer* layer = m->GetLayerSelected();
    style.LayerEUID = layer ? layer->GetEUID() : 0;
    // The set's own colour: the pad design tells cut lines from fill lines by it.
    style.Color = m_Color;
    style.PenSymbolSize = 0.0005;
    style.BrushSymbolSize = 0.005;
    style.PenThick = 0.0001;
    style.BrushThick = 0.0001;
    m_Document->SetCreationTag(m_Tag);
    // One polyline per piece between separators.
    CGhostPLine piece(nullptr, 128, 128);
    // A piece needs at least two vertices to become a polyline. This also drops the empty piece
    // between the separator of a closed line and the one the next BeginLine adds.
    auto flush = [&]() {
        if (piece.GetVertexCount() >= 2)
            m_Document->CreatePLineFromGhost(nullptr, &piece, false, false, &style, nullptr, false, false, false,
                                             nullptr, nullptr, nullptr);
        piece.Clear();
    };
    for (int i = 0; i < ghost->GetVertexCount(); ++i) {
        if (ghost->IsSeparator(i)) {
            flush();
            continue;
        }
        const auto* v = ghost->VertexAt(i);
        piece.AddVertex(v->X, v->Y, v->Z);
    }
    // The last piece has no separator after it when its line was left open, so it is flushed here.
    // The creation tag then goes back to 0, or entities made later would carry this set's tag.
    flush();
    m_Document->SetCreationTag(0);
}

// ---- TIWorkInProgress ----
TIWorkInProgress::TIWorkInProgress(IProgressInterface* progress) : m_Progress(progress) {}

TIWorkInProgress::~TIWorkInProgress()
{
    // A calculation that stopped between Begin and End would leave the progress running; one End
    // closes it whatever the nesting, as only the outermost Begin opened it.
    if (m_Nesting > 0 && m_Progress)
        m_Progress->End();
}

bool TIWorkInProgress::Begin(const char16_t* title)
{
    if (!m_Progress)
        return false;
    // Only the outermost Begin sets the title and opens the progress; nested ones just count.
    // Begin, Begin, End, End thus gives one real Begin at level 1 and one real End on the return
    // to 0.
    if (m_Nesting <= 0) {
        m_Progress->SetMessageLineCount(1);
        if (!SetTitle(title))
            return false;
    }
    if (++m_Nesting == 1)
        m_Progress->Begin();
    return true;
}

bool TIWorkInProgress::SetTitle(const char16_t* title)
{
    if (!m_Progress)
        return false;
    m_Progress->SetTitle(title ? title : u"");
    m_Progress->SetPercent(0, &m_Stop);
    return true;
}

bool TIWorkInProgress::End()
{
    if (!m_Progress)
        return false;
    m_Progress->SetPercent(100, &m_Stop);
    if (--m_Nesting == 0)
        m_Progress->End();
    return true;
}

bool TIWorkInProgress::SetText(const char16_t* text)
{
    if (!m_Progress)
        return false;
    m_Progress->SetMessageLine(0, text ? text : u"");
    return true;
}

bool TIWorkInProgress::SetPercent(int32_t percent)
{
    m_LastPercent = percent;
    if (!m_Progress)
        return false;
    m_Progress->SetPercent(percent, &m_Stop);
    return true;
}

bool TIWorkInProgress::IsCancelled(bool* cancelled)
{
    // The progress is asked by sending the last percentage again, which refreshes the stop flag
    // without moving the bar. Once the flag is set, no further call is needed to answer. The
    // return value only says whether an answer exists; the answer itself is in cancelled.
    if (!m_Stop) {
        if (!m_Progress)
            return false;
        m_Progress->SetPercent(m_LastPercent, &m_Stop);
    }
    if (cancelled)
        *cancelled = m_Stop;
    return true;
}

bool TIWorkInProgress::Report(uint32_t kind, const char16_t* text)
{
    int mapped;
    switch (kind) {
    case 0:
        mapped = 5;
        break;
    case 1:
        mapped = 4;
        break;
    case 2:
        mapped = 3;
        break;
    case 0x40000003u:
        mapped = 1;
        break;
    case 0x80000004u:
        mapped = 2;
        break;
    default:
        // An unknown kind is refused, not reported under some default, so the caller learns that
        // its text was not written.
        return false;
    }
    if (!m_Progress)
        return false;
    m_Progress->AddReportLine(mapped, text ? text : u"");
    return true;
}

bool TIWorkInProgress::GetInterface(IWorkInProgress** out)
{
    if (!out)
        return false;
    AddRef();
    *out = this;
    return true;
}
