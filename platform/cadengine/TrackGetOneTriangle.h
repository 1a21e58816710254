#pragma once
// A pick of one triangle of a TIN: the click gives the handle of the triangle under it (0 when
// none). The caller tells the triangulation manager before each run.

#include "platform/cadengine/TrackerBase.h"

#include <cstdint>

struct ITrgManager;

class CTrackGetOneTriangle : public CTrackerBase {
public:
    CTrackGetOneTriangle(CDocumentBase* doc, CGCadView* view);
    ~CTrackGetOneTriangle() override;
    // Keeps a reference until the next call or the end of the tool.
    void SetTrgManager(ITrgManager* manager);
    void Start() override;
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool WantSNAP() const override { return false; }

    uint32_t GetTriangle() const { return m_Triangle; }
    // The triangle of the manager under (x, y); 0 when none.
    static uint32_t TriangleAt(ITrgManager* manager, double x, double y);

private:
    ITrgManager* m_Manager = nullptr;
    uint32_t m_Triangle = 0;
};
