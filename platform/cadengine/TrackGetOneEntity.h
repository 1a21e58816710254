#pragma once
// A pick of one entity: the pickable entity nearest to the click within the pick distance that the
// document's selection filter (and the set-up's kinds) let through. For a polyline it also tells
// the segment picked.

#include "platform/cadengine/SVertex.h"
#include "platform/cadengine/TrackerBase.h"

class CTrackGetOneEntity : public CTrackerBase {
public:
    CTrackGetOneEntity(CDocumentBase* doc, CGCadView* view);
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool WantSNAP() const override { return false; }
    void Start() override;

    // Null when the click found nothing.
    CCadEntity* GetEntitySel() const { return m_Entity; }
    // The picked segment of a polyline: its two vertices, and the position of the first.
    const SVertex& GetSegmentStart() const { return m_A; }
    const SVertex& GetSegmentEnd() const { return m_B; }
    int GetStartVertex() const { return m_StartVertex; }
    T_POINT2D GetPickedPos() const { return m_Real; }

private:
    CCadEntity* m_Entity = nullptr;
    SVertex m_A, m_B;
    int m_StartVertex = -1;
};
