// The measuring commands of the CAD window: distance and height difference, coordinates, and the
// angle at a vertex or between two lines, printed on the information line. Nothing is changed.
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "app/core/LangSupport.h"
#include "cad/GCADPanel.h"
#include "cad/GCadForm.h"
#include "document/Document.h"
#include "platform/cadengine/TrackGetOneClick.h"
#include "platform/geometry/PlaneGeometry.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "terrain/SafeSqrt.h"

#include <cmath>
#include <utility>

namespace {
constexpr double kUndefined = -1e100;
constexpr double kFullTurn = 6.283185307179586;

bool UsableElevation(double z)
{
    return std::isfinite(z) && std::fabs(z) <= 1e45;
}

QString RealText(double v, int kind)
{
    char16_t buffer[255];
    return QString::fromUtf16(_Double2StrW(v, buffer, 255, kind));
}

// An angle in the user's unit, named, then its value in gon.
QString AngleWithGon(double a)
{
    char16_t buffer[255];
    return QString::fromUtf16(_Angle2StrExW(a, buffer, 255, true)) +
           QString::asprintf(" (%0.4fgon)", a * 200.0 / M_PI);
}
} // namespace

void CCmdExecutor_CadWnd::DoCmd_CadFn_Measure()
{
    if (!HasCadManager())
        return;
    CTrackGetOneClick click(m_CadWnd->GetDocument(), m_CadWnd->GetMainCADPanel()->GetView());
    for (;;) {
        T_POINT2D p1, p2;
        double z1, z2;
        Prompts(475, 476);
        if (!PickPoint(click, p1, &z1)) {
            ShowCommandEnd(false);
            return;
        }
        Prompt(477);
        if (!PickPoint(click, p2, &z2)) {
            ShowCommandEnd(true);
            return;
        }
        const double dx = std::fabs(p2.X - p1.X), dy = std::fabs(p2.Y - p1.Y);
        const double h = SafeSqrt(dx * dx + dy * dy);
        double dz = kUndefined, s = kUndefined;
        if (UsableElevation(z1) && UsableElevation(z2)) {
            dz = std::fabs(z1 - z2);
            s = SafeSqrt(dx * dx + dy * dy + dz * dz);
        }
        Info(FormatLangString(478, RealText(h, 5), RealText(s, 5), RealText(dx, 5), RealText(dy, 5), RealText(dz, 7)));
    }
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Coordinates()
{
    if (!HasCadManager())
        return;
    CTrackGetOneClick click(m_CadWnd->GetDocument(), m_CadWnd->GetMainCADPanel()->GetView());
    Prompt(472, 1);
    for (;;) {
        T_POINT2D p;
        double z;
        Prompt(473);
        if (!PickPoint(click, p, &z))
            break;
        Info(FormatLangString(474, RealText(p.X, 5), RealText(p.Y, 6), RealText(z, 7)));
    }
    ShowCommandEnd(true);
}

void CCmdExecutor_CadWnd::MeasureAngle(bool fourPoints)
{
    if (!HasCadManager())
        return;
    CTrackGetOneClick click(m_CadWnd->GetDocument(), m_CadWnd->GetMainCADPanel()->GetView());
    Prompt(fourPoints ? 523 : 520, 1);
    T_POINT2D p[4];
    const int count = fourPoints ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        Prompt(524 + i);
        if (!PickPoint(click, p[i])) {
            ShowCommandEnd(true);
            return;
        }
    }
    // At a vertex: from the direction to the third point round to the first; between lines: from
    // the second line round to the first.
    const double from = fourPoints ? lcAzimut(p[0], p[1]) : lcAzimut(p[1], p[0]);
    const double to = fourPoints ? lcAzimut(p[2], p[3]) : lcAzimut(p[1], p[2]);
    double alpha = angRound0_2PIGRE(from - to);
    double beta = kFullTurn - alpha;
    if (alpha > beta)
        std::swap(alpha, beta);
    Info(FormatLangString(522, AngleWithGon(alpha), AngleWithGon(beta)));
    ShowCommandEnd(true);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Angle3P()
{
    MeasureAngle(false);
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Angle4P()
{
    MeasureAngle(true);
}
