/*
 * Draws the profile of the first selected polyline over the visible TINs into a chart, one line
 * series per TIN. Drawing changes, remakes and repaint requests all end in Rebuild, which empties
 * the chart and the kept heights together and fills both again from the drawing. The heights are
 * kept unrounded under the same series and point indexes as the plotted points, so Height can
 * answer with the TIN's own value. When the manager goes, the chart is emptied without a rebuild.
 */
#include "terrain/models/TeeChartView.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/Layer.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/RealValue.h"
#include "platform/tin/CalcVertexInterface.h"
#include "platform/ui/BrvChart.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kDefined = 1e45;

bool Defined(double v)
{
    // A NaN fails this comparison, so it counts as undefined, as do the infinities.
    return std::fabs(v) <= kDefined;
}

QColor SeriesColor(CCadManager* m, const CEntityTriangles* t)
{
    tagCOLORSTRUCT c = t->GetColor();
    // A colour set by layer is replaced by the layer's own; without a layer the palette gets the
    // entity's colour as it is.
    if (c.kind == gcCOLOR_BYLAYER && t->GetLayer())
        c = t->GetLayer()->GetColor();
    QColor rgb = QColor::fromRgb(m->GetPalette().ToRgb(c, 0xFF000000u));
    // Only pure white turns black; 255, 255, 254 stays as it is.
    if (rgb.red() == 255 && rgb.green() == 255 && rgb.blue() == 255)
        rgb = Qt::black;
    return rgb;
}
} // namespace

CTeeChartView::CTeeChartView(CCadManager* manager, QWidget* window, TBrvChart* chart)
    : CViewObject(manager, QStringLiteral("TeeChartView")), m_Window(window), m_Chart(chart)
{
}

void CTeeChartView::RemakeDisplayList()
{
    if (m_Chart)
        m_Chart->ResetZoom();
    Rebuild();
}

bool CTeeChartView::TestAndRepaint()
{
    Rebuild();
    return true;
}

void CTeeChartView::OnDrawingChanged(bool, const std::vector<SCadBox>&, bool)
{
    // A change that arrives while updates are locked is not remembered here; the chart keeps its
    // old picture until the next rebuild.
    if (!IsLockUpdate())
        RemakeDisplayList();
}

void CTeeChartView::OnManagerGone()
{
    CViewObject::OnManagerGone();
    // Cleared even without a chart, so Height answers undefined from here on.
    m_Heights.clear();
    if (!m_Chart)
        return;
    m_Chart->ClearSeries();
    m_Chart->SetTitle(LoadLangString(22002));
    m_Chart->SetFooter(QString());
}

double CTeeChartView::Height(int series, int index) const
{
    if (series < 0 || size_t(series) >= m_Heights.size())
        return UNDEFINED_REAL;
    const std::vector<double>& h = m_Heights[size_t(series)];
    return index >= 0 && size_t(index) < h.size() ? h[size_t(index)] : UNDEFINED_REAL;
}

void CTeeChartView::Rebuild()
{
    if (!m_Chart || !m_Mgr)
        return;
    m_Heights.clear();
    m_Chart->ClearSeries();
    auto* pline = dynamic_cast<CEntityPLine*>(m_Mgr->FirstSelectEntityObjByType(EWalkClass::PLine));
    CCadEntity* firstTin = m_Mgr->FirstEntityObjByType(EWalkClass::Triangles);
    if (!pline || !firstTin) {
        m_Chart->SetTitle(LoadLangString(22002));
        m_Chart->SetFooter(QString());
        m_Chart->SetAxisRange(TBrvChart::axLeft, -10, 10);
        m_Chart->ResetZoom();
        return;
    }
    // Only the labels and the footer change unit: a point at chainage 1500 is still plotted at
    // 1500 but labelled 1.5. A length of exactly 1000 stays in metres.
    const bool km = pline->GetLength() > 1000;
    m_Chart->SetTitle(LoadLangString(22000) + QStringLiteral(" (") + pline->GetCode() + QStringLiteral(" - ") +
                      pline->GetName() + QStringLiteral(")"));
    m_Chart->SetFooter(LoadLangString(22001) + (km ? QStringLiteral(" (km)") : QStringLiteral(" (m)")));

    // The polyline's vertices as the section takes them, the first again at the end when closed.
    std::vector<STrgSectionPoint> line;
    SVertex v;
    for (bool ok = pline->FirstVertex(v); ok; ok = pline->NextVertex(v)) {
        STrgSectionPoint p;
        p.x = v.X, p.y = v.Y, p.z = 0;
        line.push_back(p);
    }
    if (pline->IsClosed() && !line.empty())
        line.push_back(line.front());

    // Both start values lie beyond kDefined, so if no series contributes, the test after the loop
    // fails and the default axis range is used.
    double low = std::numeric_limits<double>::max(), high = -low;
    const QColor background = m_Chart->BackgroundColor();
    for (CCadEntity* e = firstTin; e; e = m_Mgr->NextEntityObjByType(e, EWalkClass::Triangles)) {
        auto* tin = dynamic_cast<CEntityTriangles*>(e);
        if (!tin || !tin->IsVisible() || line.size() < 2)
            continue;
        TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
        if (!mgr)
            continue;
        auto* collector = new CCalcVertexInterface;
        collector->AddRef();
        mgr->Section(int32_t(line.size()), line.data(), collector);
        const double maxZ = collector->GetMaxZ();
        // A TIN without a defined greatest height gets no series, so series numbers do not count
        // TINs.
        if (Defined(maxZ)) {
            const QColor color = SeriesColor(m_Mgr, tin);
            const int s = m_Chart->AddLineSeries(tin->GetName(), color);
            m_Heights.resize(size_t(s) + 1);
            std::vector<double>& heights = m_Heights[size_t(s)];
            double chainage = 0;
            bool havePrev = false;
            double px = 0, py = 0;
            for (const CCalcVertexInterface::SPoint& p : collector->Points()) {
                const bool planOk = Defined(p.X) && Defined(p.Y);
                // Distance is added only between neighbours that both have a plan position. With
                // points at 0, 30, undefined and 50 along a line, the last one stays at chainage
                // 30.
                if (planOk && havePrev && Defined(px) && Defined(py))
                    chainage += lcCalcSqrtDistance(T_POINT2D{px, py}, T_POINT2D{p.X, p.Y});
                px = p.X, py = p.Y;
                havePrev = true;
                if (!planOk)
                    continue;
                const QString label = QString::asprintf("%.1lf", km ? chainage * 0.001 : chainage);
                // A gap is plotted at the series' greatest height in the background colour, its
                // label in brackets. The undefined height stored with it keeps the two point
                // indexes in step.
                if (!Defined(p.Z)) {
                    m_Chart->AddPoint(s, chainage, maxZ, QLatin1Char('[') + label + QLatin1Char(']'), background);
                    heights.push_back(UNDEFINED_REAL);
                } else {
                    // Rounded to four decimals: 12.34567 is plotted as 12.3457.
                    m_Chart->AddPoint(s, chainage, std::floor(p.Z * 10000 + 0.5) * 0.0001, label, color);
                    heights.push_back(p.Z);
                }
            }
            if (m_Chart->PointCount(s) > 0) {
                low = std::min(low, m_Chart->SeriesMinY(s));
                high = std::max(high, m_Chart->SeriesMaxY(s));
            }
        }
        collector->Release();
    }
    if (Defined(low) && Defined(high) && low <= high) {
        // One eighteenth of the range, but at least 0.1, so a flat profile still gets an axis with
        // some height: 100 to 118 is shown as 99 to 119.
        const double margin = std::max(std::fabs(high - low) / 18.0, 0.1);
        m_Chart->SetAxisRange(TBrvChart::axLeft, low - margin, high + margin);
    } else {
        m_Chart->SetAxisRange(TBrvChart::axLeft, -10, 10);
    }
    m_Chart->ResetZoom();
}
