#pragma once
// A pick of a chainage: the click on a polyline or an arc gives the chainage of its foot along
// the entity (from the entity's start chainage) and the offset from it (negative left of the
// entity's direction). Clicks that meet no polyline or arc are not taken.

#include "platform/cadengine/TrackerBase.h"

#include <cstdint>

class CTrackGetProgressiva : public CTrackerBase {
public:
    CTrackGetProgressiva(CDocumentBase* doc, CGCadView* view);
    void Start() override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool WantSNAP() const override { return false; }

    // The two results in the order they are kept: chainage, then offset (-1e100 until a pick).
    double GetValue(int i) const { return i == 0 ? m_Chainage : i == 1 ? m_Offset : -1e100; }
    double GetChainage() const { return m_Chainage; }
    double GetOffset() const { return m_Offset; }
    CCadEntity* GetEntity() const { return m_Entity; }
    // 0 when none.
    uint32_t GetEntityEUID() const;

private:
    CCadEntity* m_Entity = nullptr;
    double m_Chainage = -1e100;
    double m_Offset = -1e100;
};
