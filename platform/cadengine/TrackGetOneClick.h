#pragma once
// A pick of one position (snapped) for a caller that reads it when the tool has finished.

#include "platform/cadengine/TrackerBase.h"

class CTrackGetOneClick : public CTrackerBase {
public:
    CTrackGetOneClick(CDocumentBase* doc, CGCadView* view);
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool WantELEVATION() const override { return true; }
    bool WantCONSTRAINT() const override { return true; }
    void Start() override;

    T_POINT2D GetCoords() const { return m_Coords; }
    // The elevation of the snapped position (-1e100 when none).
    double GetQuota() const { return m_Quota; }
    // The EUID of the entity snapped to (0 when none).
    uint32_t GetSnappedEUID() const { return m_SnappedEUID; }

private:
    T_POINT2D m_Coords{};
    double m_Quota = -1e100;
    uint32_t m_SnappedEUID = 0;
};
