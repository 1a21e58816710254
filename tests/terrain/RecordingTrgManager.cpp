/*
 * Notes what the caller passes to the feeding and triangulating calls, then forwards them to the
 * engine's own manager, which does the work and supplies the answers.
 */
#include "tests/terrain/RecordingTrgManager.h"

TRecordingTrgManager::TRecordingTrgManager()
{
    ::GetTDIObject(m_Inner.Put());
}

HRESULT TRecordingTrgManager::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IUnknown::iid || riid == ITrgManager::iid) {
        *ppv = static_cast<ITrgManager*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

uint32_t TRecordingTrgManager::Release()
{
    // m_Refs is unsigned and starts at zero, so a Release without an earlier AddRef would wrap
    // instead of deleting.
    if (--m_Refs == 0) {
        delete this;
        return 0;
    }
    return m_Refs;
}

uint32_t TRecordingTrgManager::AddVertex(const STrgInputVertex* rec)
{
    vertices.push_back(*rec);
    const uint32_t h = m_Inner->AddVertex(rec);
    // Pushed after the engine replies, so answers[i] is the handle of vertices[i].
    answers.push_back(h);
    return h;
}

uint32_t TRecordingTrgManager::AddBreakline(const STrgBreakline* rec)
{
    breaklineKinds.push_back(rec->kind);
    return m_Inner->AddBreakline(rec);
}

HRESULT TRecordingTrgManager::AddBreaklineVertex(uint32_t breakline, uint32_t vertex)
{
    breaklineVertices.push_back({breakline, vertex});
    return m_Inner->AddBreaklineVertex(breakline, vertex);
}

HRESULT TRecordingTrgManager::Triangulate(IProgressInterface* progress, void* window)
{
    ++triangulateCalls;
    return m_Inner->Triangulate(progress, window);
}

ITrgManager* TRecordingTrgManager::Unwrap(ITrgManager* m)
{
    // A manager that is not a recorder, or a null, passes through unchanged.
    auto* r = dynamic_cast<TRecordingTrgManager*>(m);
    return r ? r->Inner() : m;
}

HRESULT TRecordingTrgManager::MergeInside(uint32_t flags, ITrgManager* other, int32_t count,
                                          const STrgBoundaryVertex* b)
{
    return m_Inner->MergeInside(flags, Unwrap(other), count, b);
}
