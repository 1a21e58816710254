/*
 * Keeps a tally for each pair of layer and drawing and derives the number of visible entities from
 * those tallies. Single changes adjust the total only while it is valid; otherwise Count sums the
 * tallies again when asked. A full count runs Restart, Take for each entity, then Finish, which
 * adds the last run still pending.
 */
#include "platform/cadengine/VisibleEntityCounter.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/Layer.h"

bool CVisibleEntityCounter::Shows(const SPlace& p) const
{
    // Without a drawing of its own the place falls back to drawing zero as it is now; with
    // neither, the layer alone decides.
    const CDrawing* d = p.Drawing ? p.Drawing : m_Zero ? *m_Zero : nullptr;
    return (!p.Layer || p.Layer->IsVisible()) && !(d && d->IsHidden());
}

void CVisibleEntityCounter::Add(const CCadEntity* e, int delta)
{
    if (!m_Live || e->IsHidden())
        return;
    const SPlace place{e->GetLayer(), e->GetDrawing()};
    auto it = m_Shown.try_emplace(place, 0).first;
    it->second += delta;
    // An invalid total is left alone, since Count will sum this tally anyway.
    if (m_TotalValid && Shows(place))
        m_Total += delta;
    if (it->second == 0)
        m_Shown.erase(it); // a deleted layer's address may come back as another layer
}

void CVisibleEntityCounter::Suspend()
{
    m_Live = false;
    m_Shown.clear();
    m_Total = 0;
    m_TotalValid = true;
}

void CVisibleEntityCounter::Rebuild(const CCadEntity* first)
{
    Restart();
    for (const CCadEntity* e = first; e; e = e->NextInOrder())
        Take(e);
    Finish();
}

void CVisibleEntityCounter::Restart()
{
    Suspend();
    m_Live = true;
    m_RunLength = 0;
}

void CVisibleEntityCounter::Take(const CCadEntity* e)
{
    if (e->IsHidden())
        return;
    const SPlace place{e->GetLayer(), e->GetDrawing()};
    // Five neighbours in one place, then two in another, cost two look-ups, adding 5 and 2.
    if (m_RunLength > 0 && place == m_Run) {
        ++m_RunLength;
        return;
    }
    AddRun();
    m_Run = place;
    m_RunLength = 1;
}

void CVisibleEntityCounter::Finish()
{
    AddRun();
    m_RunLength = 0;
}

void CVisibleEntityCounter::AddRun()
{
    if (m_RunLength == 0)
        return;
    m_Shown[m_Run] += m_RunLength;
    if (Shows(m_Run))
        m_Total += m_RunLength;
}

int CVisibleEntityCounter::Count() const
{
    if (!m_TotalValid) {
        m_Total = 0;
        for (const auto& [place, n] : m_Shown)
            if (Shows(place))
                m_Total += n;
        m_TotalValid = true;
    }
    return m_Total;
}
