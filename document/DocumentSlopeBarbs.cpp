// Slope barbs between two polylines: the adapters through which the advanced calculations read
// the polylines and draw the strokes, and the document's build of the one barbs polyline.

#include "document/C3dLineDraw.h"
#include "document/C3dPointArray.h"
#include "document/C3dPointGet.h"
#include "document/ContourStyle.h"
#include "document/Document.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/SVertex.h"
#include "platform/geometry/SlopeBarbs.h"

// Keeps the vertex handles, not the coordinates, so that GetPoint can go straight to a vertex by
// index. The polyline must outlive this object. Without a polyline the array is simply empty.
C3dPointArray::C3dPointArray(CCadManager* manager, CEntityPLine* pline) : m_Manager(manager), m_PLine(pline)
{
    if (!m_PLine)
        return;
    m_Vertices.reserve(size_t(m_PLine->GetVertexCount()));
    SVertex v;
    for (bool more = m_PLine->FirstVertex(v); more; more = m_PLine->NextVertex(v))
        m_Vertices.push_back(v.hVertex);
}

// On success the caller receives an object with one reference counted for it and must release it.
// On failure out is not written.
bool C3dPointArray::GetPoint(int32_t index, I3dPointGet** out)
{
    if (!out || !m_Manager || !m_PLine || index < 0 || index >= GetCount())
        return false;
    SVertex v;
    // A handle and its owner are all the manager needs to fill in the coordinates, which are
    // therefore read afresh at each call.
    v.hVertex = m_Vertices[size_t(index)];
    v.pOwner = m_PLine;
    if (!m_Manager->GetVertexCoord(v))
        return false;
    auto* p = new C3dPointGet(v.X, v.Y, v.Z);
    p->AddRef();
    *out = p;
    return true;
}

// Adds one stroke to the ghost polyline.
bool C3dLineDraw::DrawLine(double x1, double y1, double z1, double x2, double y2, double z2, uint32_t flags)
{
    // The low four bits tell the kind: 0x11 gives kind 1 and the cut colour, other drawn kinds get
    // the fill colour. Kind 2 and strokes with one of the high bits set are left out, yet true is
    // returned because leaving them out is no failure.
    const uint32_t kind = flags & 0xF;
    if (kind == 2 || (flags & 0x33000000) || !m_Ghost)
        return true;
    const tagCOLORSTRUCT color = kind == 1 ? m_CutColor : m_FillColor;
    m_Ghost->SetColor(m_Ghost->AddVertex(x1, y1, z1), color);
    m_Ghost->SetColor(m_Ghost->AddVertex(x2, y2, z2), color);
    // The separator ends the stroke, so that the next one is not joined to it within the same
    // polyline.
    m_Ghost->AddSeparator();
    return true;
}

// The engine's flags switch a side off, hence the inversion: documentCut false sets
// LC_BARBS_NO_CUT.
SLcBarbsParams CDocument::MakeSlopeBarbsParams(bool documentCut, bool documentFill, int32_t type, double step)
{
    SLcBarbsParams params;
    params.Flags = 0x80 | 0x02 | (documentCut ? 0 : LC_BARBS_NO_CUT) | (documentFill ? 0 : LC_BARBS_NO_FILL);
    params.Type = type;
    params.Step = step;
    return params;
}

// Lets the engine draw all strokes into one ghost, then makes a single polyline from it. The
// result is the engine's own; zero or less means nothing was drawn.
int32_t CDocument::CreateSlopeBarbs(CEntityPLine* first, CEntityPLine* second, tagCOLORSTRUCT fillColor,
                                    tagCOLORSTRUCT cutColor, double step, CLayer* layer, bool documentCut,
                                    bool documentFill, int32_t type)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return LC_BARBS_BAD_INPUT;
    CGhostPLine ghost(nullptr, 256, 256);
    C3dLineDraw sink(m, fillColor, cutColor);
    sink.SetGhost(&ghost);
    const SLcBarbsParams params = MakeSlopeBarbsParams(documentCut, documentFill, type, step);
    auto* a = new C3dPointArray(m, first);
    auto* b = new C3dPointArray(m, second);
    // The adapters are reference counted. Holding one reference across the call keeps them alive
    // whatever the engine adds and releases, and the Release calls below give it back.
    a->AddRef();
    b->AddRef();
    const int32_t result = lcBuildBarbs(a, b, &params, &sink, nullptr);
    a->Release();
    b->Release();
    sink.SetGhost(nullptr);
    // No stroke, no polyline: an empty one would only leave an empty undo step.
    if (result <= 0 || ghost.GetVertexCount() == 0)
        return result;
    // A missing symbol or layer becomes EUID 0 instead of a null access.
    const auto euid = [](CBaseEntity* e) { return e ? e->GetEUID() : 0u; };
    SContourStyle style;
    style.SmoothLevel = 0;
    style.SmoothParam = 20;
    style.PenSymbolEUID = euid(m->GetPenSymbolByName(QStringLiteral("Solido")));
    style.BrushSymbolEUID = euid(m->GetBrushSymbolSelected());
    style.LayerEUID = euid(layer);
    // The colour of the polyline as a whole; the cut and fill colours of the strokes are already
    // stored on the ghost's vertices.
    style.Color = fillColor;
    style.PenSymbolSize = 0.0005;
    style.BrushSymbolSize = 0.005;
    style.PenThick = 0.0001;
    style.BrushThick = 0.0001;
    CreatePLineFromGhost(nullptr, &ghost, false, false, &style, nullptr, false, false, false, nullptr, nullptr,
                         nullptr);
    return result;
}
