// A project whose drawing is one polyline of ten million vertices, saved three times, then opened: the memory
// each save takes above the drawing (the peak resident set during the save against the resident
// set before it, next to the size of the file), and its time against a floor in the same run that
// writes the same bytes with the save's safety steps (a temporary file beside the target, fsync,
// rename, the folder's fsync). Min / median / max of the rounds. Then the project opened in a fresh
// process: the memory the open takes at its peak above the drawing it leaves (the peak resident
// set during the open against the resident set after it), and its time.
#include "app/core/LangSupport.h"
#include "bench/BenchMemory.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRounds.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPLine.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kVertices = 10'000'000;
constexpr int kRounds = 3;
// The argument that makes the program the fresh process that opens the project and tells its
// figures.
constexpr char kOpenFigures[] = "--open-figures";
QWidget* g_main = nullptr;
QString g_folder;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// The same bytes written as a save writes them; its time in ms.
double FloorMs(const std::vector<char>& bytes)
{
    const std::string target = (g_folder + QStringLiteral("/floor.gpf")).toStdString();
    const std::string temp = target + ".tmp";
    const auto a = Clock::now();
    const bool ok = FloorSafeWrite(temp, target, g_folder.toStdString(), bytes.data(), bytes.size());
    const double ms = Ms(a, Clock::now());
    if (!ok)
        std::printf("the floor could not write its file\n");
    return ms;
}

struct SSpread {
    double min, median, max;
};
SSpread Spread(std::vector<double> v)
{
    const SRoundFigures f{std::move(v)};
    return {f.Min(), f.Median(), f.Max()};
}

void BM_ProjectLongPolylineSave(benchmark::State& state)
{
    for (auto _ : state) {
        const QString file = g_folder + QStringLiteral("/line.gpf");
        CB3DProject project(nullptr, nullptr, nullptr);
        project.SetMainWindow(g_main);
        SPrjToken* t = project.New(1, QStringLiteral("Confine"), true, false, QStringLiteral("Grafica"));
        CCadManager* cad = t->Document->GetCadManager();
        const double empty = StatusBytes("VmRSS");
        cad->LockUpdate();
        auto* line = new CEntityPLine(cad);
        for (int i = 0; i < kVertices; ++i)
            line->AddVertex(gcVERTEXPOS_LAST, 1'500'000.0 + i * 0.25, 5'000'000.0 + (i % 1000) * 0.5, 100.0 + i % 7);
        line->AutoCreateEUID();
        cad->UnlockUpdate();
        const double drawing = StatusBytes("VmRSS") - empty;
        std::vector<double> saveMs, floorMs, ratios, aboveMb;
        double fileMb = 0;
        for (int round = 0; round < kRounds; ++round) {
            t->Document->SetModifiedFlag();
            const double before = StatusBytes("VmRSS");
            ResetPeakResident();
            const auto a = Clock::now();
            if (!project.SaveProjectAs(file))
                state.SkipWithError("save failed");
            saveMs.push_back(Ms(a, Clock::now()));
            aboveMb.push_back((StatusBytes("VmHWM") - before) / 1e6);
            std::vector<char> bytes = FileBytes(file);
            fileMb = bytes.size() / 1e6;
            floorMs.push_back(FloorMs(bytes));
            ratios.push_back(saveMs.back() / floorMs.back());
        }
        const SSpread s = Spread(saveMs), f = Spread(floorMs), r = Spread(ratios), m = Spread(aboveMb);
        std::printf("save of a line of %d vertices: %.0f / %.0f / %.0f ms against the floor's %.0f / %.0f / %.0f ms; "
                    "ratio %.2f / %.2f / %.2f (min / median / max)\n",
                    kVertices, s.min, s.median, s.max, f.min, f.median, f.max, r.min, r.median, r.max);
        std::printf("memory the save takes above the drawing's %.0f MB: %.0f / %.0f / %.0f MB (the file: %.0f MB)\n",
                    drawing / 1e6, m.min, m.median, m.max, fileMb);
        state.counters["save_ms"] = s.median;
        state.counters["floor_ms"] = f.median;
        state.counters["ratio"] = r.median;
        state.counters["above_drawing_MB"] = m.median;
        state.counters["drawing_MB"] = drawing / 1e6;
        state.counters["file_MB"] = fileMb;
        const std::vector<double> open = FreshProcessFigures(std::string(kOpenFigures) + " '" + file.toStdString() + "'");
        if (open.size() != 3) {
            state.SkipWithError("the fresh process did not open the project");
            continue;
        }
        std::printf("open in a fresh process: %.0f ms, %.0f MB above the drawing's %.0f MB at its peak\n", open[0],
                    open[2], open[1]);
        state.counters["open_ms"] = open[0];
        state.counters["open_drawing_MB"] = open[1];
        state.counters["open_above_drawing_MB"] = open[2];
    }
}
BENCHMARK(BM_ProjectLongPolylineSave)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// In a fresh process: the project at path opened; its time in ms, the drawing it leaves in MB
// (the resident set after the open against before it) and what the open took above that at its
// peak, on the last line.
int PrintOpenFigures(const char* path)
{
    CB3DProject project(nullptr, nullptr, nullptr);
    project.SetMainWindow(g_main);
    const double before = StatusBytes("VmRSS");
    ResetPeakResident();
    const auto a = Clock::now();
    if (!project.LoadProject(QString::fromLocal8Bit(path), false, true))
        return 1;
    const double ms = Ms(a, Clock::now());
    const double after = StatusBytes("VmRSS"), peak = StatusBytes("VmHWM");
    std::printf("%.1f %.1f %.1f\n", ms, (after - before) / 1e6, (peak - after) / 1e6);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kOpenFigures) == 0)
        return RunBesideAWindow(argc, argv, g_main, g_folder, [&] { return PrintOpenFigures(argv[2]); });
    return RunBenchmarksBesideAWindow(argc, argv, g_main, g_folder);
}
