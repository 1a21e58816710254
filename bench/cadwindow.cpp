// The CAD window's pointer step on a big drawing against a floor measured in the same run: one
// pointer move over 1M points with every snap mode on, eight dynamic constraints held and the
// ghost of a polyline being drawn following the pointer (snap, constraints, tool, overlay paint
// into a 1920x1080 image), against repainting the panel's cached image into the same image
// (counter vs_floor).
#include "bench/BenchCpuTime.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/DinamicConstraintLinear.h"
#include "cad/DynamicConstraintManager.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadRenderOptions.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackerBase.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {
constexpr int kW = 1920, kH = 1080;

void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void SwitchEverySnapOn(SSnapDataRecord& s)
{
    s.SnapOn = true;
    for (bool* b : {&s.Vertex,       &s.Point,      &s.Text,        &s.Intersection,
                    &s.Nearest,      &s.Center,     &s.Midpoint,    &s.PLineIntersection,
                    &s.ImageCorners, &s.Quadrants,  &s.RefOrigin,   &s.TinVertices,
                    &s.AngleSteps,   &s.Grid,       &s.PointSnap,   &s.DynAngle,
                    &s.DynOrtho,     &s.DynTangent, &s.DynParallel, &s.DynExtension,
                    &s.DynCharPoints})
        *b = true;
    s.GraphicCursorType = 1;
}

void BM_PointerStep(benchmark::State& state)
{
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(nullptr);
    CCadManager* m = doc.GetCadManager();
    constexpr double kSide = 10000;
    m->LockUpdate();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0, kSide);
    for (int i = 0; i < 1'000'000; ++i)
        (new CEntityPoint(m))->SetXYZ(u(rng), u(rng), 0);
    m->UnlockUpdate();
    SwitchEverySnapOn(doc.SnapData());

    SCadWindowParams params{&doc, QStringLiteral("GEMRA_MAIN_VIEW")};
    auto win = std::make_unique<TCadWindowBase>(nullptr, &params);
    win->resize(kW, kH);
    win->show();
    QApplication::processEvents();
    TGCADPanel* panel = win->GetMainCADPanel();
    panel->resize(kW, kH);
    QApplication::processEvents();
    CGCadView* view = panel->GetView();
    view->FitAll(0, 0);

    TDynamicConstraintManager constraints(&doc);
    constraints.SetView(view);
    panel->SetDynamicConstraints(&constraints);
    // Eight construction lines across the middle of the drawing, where the pointer moves.
    const double c = kSide / 2;
    for (int k = 0; k < TDynamicConstraintManager::kMaxConstraints; ++k) {
        const double a = k * 3.14159265358979 / 8, r = kSide / 4;
        const T_POINT2D p1{c - r * std::cos(a), c - r * std::sin(a) + k * 7},
            p2{c + r * std::cos(a), c + r * std::sin(a) + k * 7};
        constraints.Add(new CDinamicConstraintLinear(uint32_t(k + 1), p1, p1, p2));
    }

    // A polyline being drawn: two vertices placed, the ghost follows the pointer from there on.
    win->SetPLineTracker(nullptr, 1, nullptr);
    const QPoint mid(kW / 2, kH / 2);
    for (QPoint at : {mid - QPoint(300, 200), mid - QPoint(100, 250)}) {
        Mouse(panel, QEvent::MouseButtonPress, at, Qt::LeftButton);
        Mouse(panel, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    }
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    panel->render(&img); // the view's cache is drawn once before the steps
    const QImage cached = img.copy();

    double step = 0, floor = 0;
    int i = 0;
    for (auto _ : state) {
        const QPoint at = mid + QPoint((i * 37) % 200 - 100, (i * 53) % 160 - 80);
        ++i;
        const double t0 = CpuSeconds();
        Mouse(panel, QEvent::MouseMove, at, Qt::NoButton);
        panel->render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
        const double t1 = CpuSeconds();
        {
            QPainter p(&img);
            p.drawImage(0, 0, cached);
        }
        const double t2 = CpuSeconds();
        step += t1 - t0;
        floor += t2 - t1;
    }
    state.counters["vs_floor"] = floor > 0 ? step / floor : 0;
    state.counters["step_ms"] = 1e3 * step / double(std::max<int64_t>(1, state.iterations()));
    state.counters["floor_ms"] = 1e3 * floor / double(std::max<int64_t>(1, state.iterations()));
    if (CTrackerBase* t = panel->GetTracker())
        t->Abort();
    panel->SetDynamicConstraints(nullptr);
    win.reset(); // the window goes before the document it shows
}
} // namespace

BENCHMARK(BM_PointerStep)->Iterations(200)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadMessageFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Lang"), 1040);
    // The floors draw on one thread: so do the views (the multithreaded drawing is off).
    gcSetGlobalOption(2, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
