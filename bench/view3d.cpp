// The 3D view's frame of a TIN of about 1,000,000 triangles from the real triangulation engine, at
// 1280 x 1024, solid and flat: UpdateSceneNoRegen through the panel (the compiled display lists),
// ended by glFinish, the median of several frames after a warm-up one. The floor, in the same
// context, GL state and run: the same triangles, mapped to scene units as the view maps them,
// with the same face normals and one colour, from client-side vertex, normal and colour arrays in
// one glDrawArrays, ended by glFinish. Counter vs_arrays (aim: within 1.5). Run it as
// "QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/view3d_bench":
// it needs an X display with an OpenGL 2.1 compatibility context.
#include "bench/BenchProgram.h"
#include "bench/BenchTin.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "platform/scene3d/IBrvGLScene.h"
#include "platform/tin/ITrgManager.h"
#include "terrain/view3d/TBrvOpenGLViewPanel.h"
#include "terrain/view3d/TFormOpenGL.h"
#include "terrain/view3d/TView3DObject.h"

#include <QApplication>
#include <QOpenGLFunctions_2_1>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

CEntityTriangles* MakeTin(CCadManager* m, int points)
{
    const TSmartRef<ITrgManager> trg = MakeRollingTin(points, 3);
    auto* t = new CEntityTriangles(m, 7);
    t->SetColor(tagCOLORSTRUCT::Rgb(120, 180, 90));
    t->SetTRGManagerObject(trg.Get());
    t->AutoCreateEUID();
    return t;
}

// The floor's arrays: three vertices a triangle in scene units, the face normal at each, one
// colour.
struct SArrays {
    std::vector<float> vertices, normals, colours;
    int count = 0;
};

SArrays MakeArrays(ITrgManager* trg, const TView3DObject& view)
{
    SArrays a;
    for (uint32_t h = trg->FirstTriangle(); h; h = trg->NextTriangle(h)) {
        STrgTriangle t;
        if (trg->GetTriangle(h, &t) < 0)
            continue;
        TBrv3DVector p[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            STrgVertex v;
            ok = trg->GetVertex(t.vertex[k], &v) >= 0;
            p[k] = view.ToScene(v.x, v.y, v.z);
        }
        if (!ok)
            continue;
        const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
        const double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vz = p[2].z - p[0].z;
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0)
            nx /= len, ny /= len, nz /= len;
        for (const TBrv3DVector& q : p) {
            a.vertices.insert(a.vertices.end(), {float(q.x), float(q.y), float(q.z)});
            a.normals.insert(a.normals.end(), {float(nx), float(ny), float(nz)});
            a.colours.insert(a.colours.end(), {120 / 255.f, 180 / 255.f, 90 / 255.f});
        }
        a.count += 3;
    }
    return a;
}

void BM_TinFrame(benchmark::State& state)
{
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(nullptr);
    CEntityTriangles* tin = MakeTin(doc.GetCadManager(), 500000);
    TFormOpenGL form(nullptr, &doc);
    form.show();
    TBrvOpenGLViewPanel* panel = form.Panel();
    panel->setFixedSize(1280, 1024);
    form.adjustSize();
    if (!QTest::qWaitForWindowExposed(&form) || !panel->Scene()) {
        state.SkipWithError("no OpenGL 2.1 compatibility context (run under xvfb-run)");
        return;
    }
    QCoreApplication::processEvents();
    form.SetRenderMode(srtSolid);
    form.SetPredefinedView(cvpTop);
    panel->makeCurrent();
    QOpenGLFunctions_2_1* gl = panel->Scene()->GL();
    panel->UpdateSceneRegenAll(); // the lists compiled, then one warm-up frame
    gl->glFinish();
    panel->UpdateSceneNoRegen();
    gl->glFinish();
    TSmartRef<ITrgManager> trg = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    const SArrays arrays = MakeArrays(trg.Get(), *form.ViewObject());
    std::vector<double> frames, floors;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            panel->makeCurrent();
            auto t0 = Clock::now();
            panel->UpdateSceneNoRegen();
            panel->makeCurrent();
            gl->glFinish();
            frames.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            // The floor, in the context and state the frame left.
            t0 = Clock::now();
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl->glEnableClientState(GL_VERTEX_ARRAY);
            gl->glEnableClientState(GL_NORMAL_ARRAY);
            gl->glEnableClientState(GL_COLOR_ARRAY);
            gl->glVertexPointer(3, GL_FLOAT, 0, arrays.vertices.data());
            gl->glNormalPointer(GL_FLOAT, 0, arrays.normals.data());
            gl->glColorPointer(3, GL_FLOAT, 0, arrays.colours.data());
            gl->glDrawArrays(GL_TRIANGLES, 0, arrays.count);
            gl->glDisableClientState(GL_COLOR_ARRAY);
            gl->glDisableClientState(GL_NORMAL_ARRAY);
            gl->glDisableClientState(GL_VERTEX_ARRAY);
            gl->glFinish();
            floors.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        }
    }
    const double frame = Median(frames), floor = Median(floors);
    state.counters["triangles"] = arrays.count / 3;
    state.counters["width"] = panel->width();
    state.counters["height"] = panel->height();
    state.counters["frame_ms"] = frame * 1000;
    state.counters["arrays_ms"] = floor * 1000;
    state.counters["vs_arrays"] = floor > 0 ? frame / floor : 0;
}
BENCHMARK(BM_TinFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
