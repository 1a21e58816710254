#pragma once
// The text tool: a click asks the document for the text and places it there.

#include "platform/cadengine/TrackerBase.h"

class CTrackText : public CTrackerBase {
public:
    CTrackText(CDocumentBase* doc, CGCadView* view);
    bool End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real) override;
    bool WantCONSTRAINT() const override { return true; }
    static constexpr int kMaxText = 1024;
};
