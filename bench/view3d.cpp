// Opening the 3D view on a TIN of about 1,000,000 triangles from the real triangulation engine, at
// 1280 x 1024: every display list built anew and the first frame drawn (UpdateSceneRegenAll
// through the panel), ended by glFinish; wireframe (the mode the view opens in) and solid flat.
// The floor, in the same context and run: the arrays of what that frame shows built from the same
// TIN through the same engine calls, each vertex read once and mapped to scene units as the view
// maps it (solid: three corners a triangle with the face normal and the colour at a fifth;
// wireframe: the vertices with their colour and two indices a side), uploaded into buffer
// objects, drawn once, ended by glFinish. The two run in
// turns, the order swapped every round; min / median / max of the rounds (BENCH_ROUNDS, 5).
// Counter vs_arrays (aim: within 1.5). Run it as
// "QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/view3d_bench":
// it needs an X display with an OpenGL 2.1 compatibility context.
#include "bench/BenchProgram.h"
#include "bench/BenchRounds.h"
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

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kTinRgb[3] = {120, 180, 90};

CEntityTriangles* MakeTin(CCadManager* m, int points)
{
    const TSmartRef<ITrgManager> trg = MakeRollingTin(points, 3);
    auto* t = new CEntityTriangles(m, 7);
    t->SetColor(tagCOLORSTRUCT::Rgb(kTinRgb[0], kTinRgb[1], kTinRgb[2]));
    t->SetTRGManagerObject(trg.Get());
    t->AutoCreateEUID();
    return t;
}

// The floor's vertex: what the frame needs of it and nothing more.
struct SFaceVertex {
    float x, y, z, nx, ny, nz;
    std::uint8_t r, g, b, a;
};
struct SEdgeVertex {
    float x, y, z;
    std::uint8_t r, g, b, a;
};

// The floor's arrays, kept from round to round as a steady-state builder keeps them: each TIN
// vertex read once (scene position, and its index by handle), then the faces' corners or the
// sides' indices.
struct SStaging {
    std::vector<TBrv3DVector> at;
    std::vector<std::uint32_t> slot;
    std::vector<SFaceVertex> faces;
    std::vector<SEdgeVertex> vertices;
    std::vector<std::uint32_t> sides;
};

void ReadVertices(ITrgManager* trg, const TView3DObject& view, SStaging& s)
{
    s.at.clear();
    s.slot.assign(size_t(trg->GetVertexCount()) + 1, 0);
    for (uint32_t h = trg->FirstVertex(); h; h = trg->NextVertex(h)) {
        STrgVertex v;
        if (trg->GetVertex(h, &v) < 0 || h >= s.slot.size())
            continue;
        s.at.push_back(view.ToScene(v.x, v.y, v.z));
        s.slot[h] = uint32_t(s.at.size());
    }
}

void FaceArrays(ITrgManager* trg, SStaging& s)
{
    s.faces.clear();
    const std::uint8_t r = kTinRgb[0] / 5, g = kTinRgb[1] / 5, b = kTinRgb[2] / 5;
    for (uint32_t h = trg->FirstTriangle(); h; h = trg->NextTriangle(h)) {
        STrgTriangle t;
        if (trg->GetTriangle(h, &t) < 0)
            continue;
        TBrv3DVector p[3];
        bool ok = true;
        for (int k = 0; k < 3 && ok; ++k) {
            ok = t.vertex[k] < s.slot.size() && s.slot[t.vertex[k]] != 0;
            if (ok)
                p[k] = s.at[s.slot[t.vertex[k]] - 1];
        }
        if (!ok)
            continue;
        const double ux = p[1].x - p[0].x, uy = p[1].y - p[0].y, uz = p[1].z - p[0].z;
        const double vx = p[2].x - p[0].x, vy = p[2].y - p[0].y, vz = p[2].z - p[0].z;
        double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        if (len > 0)
            nx /= len, ny /= len, nz /= len;
        for (const TBrv3DVector& q : p)
            s.faces.push_back({float(q.x), float(q.y), float(q.z), float(nx), float(ny), float(nz), r, g, b, 255});
    }
}

void EdgeArrays(ITrgManager* trg, SStaging& s)
{
    s.vertices.clear();
    s.sides.clear();
    for (const TBrv3DVector& q : s.at)
        s.vertices.push_back({float(q.x), float(q.y), float(q.z), kTinRgb[0], kTinRgb[1], kTinRgb[2], 255});
    for (uint32_t h = trg->FirstSide(); h; h = trg->NextSide(h)) {
        STrgSide side;
        if (trg->GetSide(h, &side) < 0)
            continue;
        const uint32_t a = side.vertex[0] < s.slot.size() ? s.slot[side.vertex[0]] : 0;
        const uint32_t b = side.vertex[1] < s.slot.size() ? s.slot[side.vertex[1]] : 0;
        if (a != 0 && b != 0)
            s.sides.insert(s.sides.end(), {a - 1, b - 1});
    }
}

// Builds the arrays, uploads them into buffers, draws them once; the vertices drawn.
size_t FloorFrame(QOpenGLFunctions_2_1* gl, ITrgManager* trg, const TView3DObject& view, bool solid, SStaging& s)
{
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLuint buffers[2] = {};
    gl->glGenBuffers(2, buffers);
    gl->glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    size_t count = 0;
    ReadVertices(trg, view, s);
    gl->glEnableClientState(GL_VERTEX_ARRAY);
    gl->glEnableClientState(GL_COLOR_ARRAY);
    if (solid) {
        FaceArrays(trg, s);
        count = s.faces.size();
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(SFaceVertex)), s.faces.data(), GL_STATIC_DRAW);
        gl->glEnableClientState(GL_NORMAL_ARRAY);
        gl->glVertexPointer(3, GL_FLOAT, sizeof(SFaceVertex), reinterpret_cast<void*>(offsetof(SFaceVertex, x)));
        gl->glNormalPointer(GL_FLOAT, sizeof(SFaceVertex), reinterpret_cast<void*>(offsetof(SFaceVertex, nx)));
        gl->glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(SFaceVertex), reinterpret_cast<void*>(offsetof(SFaceVertex, r)));
        gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(count));
        gl->glDisableClientState(GL_NORMAL_ARRAY);
    } else {
        EdgeArrays(trg, s);
        count = s.sides.size();
        gl->glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.vertices.size() * sizeof(SEdgeVertex)), s.vertices.data(),
                         GL_STATIC_DRAW);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * sizeof(std::uint32_t)), s.sides.data(),
                         GL_STATIC_DRAW);
        gl->glVertexPointer(3, GL_FLOAT, sizeof(SEdgeVertex), reinterpret_cast<void*>(offsetof(SEdgeVertex, x)));
        gl->glColorPointer(3, GL_UNSIGNED_BYTE, sizeof(SEdgeVertex), reinterpret_cast<void*>(offsetof(SEdgeVertex, r)));
        gl->glDrawElements(GL_LINES, GLsizei(count), GL_UNSIGNED_INT, nullptr);
        gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    gl->glDisableClientState(GL_COLOR_ARRAY);
    gl->glDisableClientState(GL_VERTEX_ARRAY);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glFinish();
    gl->glDeleteBuffers(2, buffers);
    return count;
}

void BM_OpenView(benchmark::State& state)
{
    const bool solid = state.range(0) != 0;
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
    form.SetRenderMode(solid ? srtSolid : srtWireframe);
    form.SetPredefinedView(cvpTop);
    panel->makeCurrent();
    QOpenGLFunctions_2_1* gl = panel->Scene()->GL();
    gl->glFinish();
    TSmartRef<ITrgManager> trg = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    const TView3DObject& view = *form.ViewObject();
    SStaging staging;
    FloorFrame(gl, trg.Get(), view, solid, staging); // warm-up: the staging arrays grown once
    panel->UpdateSceneRegenAll();                     // and the view's
    gl->glFinish();
    SRoundFigures openMs, floorMs, ratio;
    size_t vertices = 0;
    for (auto _ : state) {
        for (int round = 0, rounds = BenchRounds(); round < rounds; ++round) {
            double open = 0, floor = 0;
            for (int turn = 0; turn < 2; ++turn) {
                panel->makeCurrent();
                const auto t0 = Clock::now();
                if ((turn == 0) == (round % 2 == 0)) {
                    panel->UpdateSceneRegenAll();
                    panel->makeCurrent();
                    gl->glFinish();
                    open = std::chrono::duration<double>(Clock::now() - t0).count();
                } else {
                    vertices = FloorFrame(gl, trg.Get(), view, solid, staging);
                    floor = std::chrono::duration<double>(Clock::now() - t0).count();
                }
            }
            openMs.Add(open * 1000);
            floorMs.Add(floor * 1000);
            ratio.Add(floor > 0 ? open / floor : 0);
        }
    }
    state.counters["triangles"] = double(trg->GetTriangleCount());
    state.counters["vertices"] = double(vertices);
    ReportRounds(state, "open_ms", openMs, solid ? "open, solid" : "open, wireframe", " ms");
    ReportRounds(state, "arrays_ms", floorMs, "floor (build, upload, draw the arrays)", " ms");
    ReportRounds(state, "vs_arrays", ratio, "open against the floor (aim <= 1.5)", "x");
}
BENCHMARK(BM_OpenView)->Arg(0)->Arg(1)->ArgNames({"solid"})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
