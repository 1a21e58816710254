#include "platform/cadengine/VisibleEntityCounter.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/Layer.h"

bool CVisibleEntityCounter::Shows(const SPlace& p) const
{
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
    Suspend();
    m_Live = true;
    // Neighbours in drawing order mostly share their place: counted by runs, one look-up a run.
    SPlace run{nullptr, nullptr};
    int n = 0;
    const auto addRun = [this, &run, &n] {
        if (n == 0)
            return;
        m_Shown[run] += n;
        if (Shows(run))
            m_Total += n;
    };
    for (const CCadEntity* e = first; e; e = e->NextInOrder()) {
        if (e->IsHidden())
            continue;
        const SPlace place{e->GetLayer(), e->GetDrawing()};
        if (n > 0 && place == run) {
            ++n;
            continue;
        }
        addRun();
        run = place;
        n = 1;
    }
    addRun();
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
