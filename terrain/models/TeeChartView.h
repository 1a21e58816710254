#pragma once
// The altimetric profile chart as a view of the CAD engine: whenever the drawing or the
// selection changes, the first selected polyline's profile over every visible TIN is drawn again
// as one line series per TIN (chainage against elevation).

#include "platform/cadengine/ViewObject.h"

#include <vector>

class TBrvChart;
class QWidget;

class CTeeChartView : public CViewObject {
public:
    static constexpr int kObjectId = 400;

    CTeeChartView(CCadManager* manager, QWidget* window, TBrvChart* chart);

    int ObjectId() const { return kObjectId; }
    // Rebuilds the chart; the zoom is reset first.
    void RemakeDisplayList();
    // Rebuilds the chart (the window asks when it is shown); always true.
    bool TestAndRepaint();
    void Rebuild();
    // The terrain height of a chart point as the TIN gave it: the chart plots it rounded, but a
    // slope over a short stretch must come from the heights themselves. The undefined real for a
    // gap or a point the chart does not hold.
    double Height(int series, int index) const;

    void OnDrawingChanged(bool full, const std::vector<SCadBox>& boxes, bool selection) override;
    // The drawing went away: the chart shows no profile from now on.
    void OnManagerGone() override;
    int32_t SetPaperColor(const tagCOLORSTRUCT&, const tagCOLORSTRUCT&, uint32_t) override { return 0; }

private:
    QWidget* m_Window;
    TBrvChart* m_Chart;
    std::vector<std::vector<double>> m_Heights; // per series, per point
};
