// A project whose drawing holds one million survey points (codes, some typologies, some field-book
// links, coordinates to the millimetre in a national grid): save (with the backup rotation) and
// load of the project file, against writing and reading the same number of bytes with a plain
// file stream in the same run. Prints the times, the ratio to that floor (aim: 3 or less), and
// the bytes a point takes in memory (aim: under 200) and on disk.
#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPoint.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include <unistd.h>

namespace {
constexpr int kPoints = 1'000'000;
QWidget* g_main = nullptr;
QString g_folder;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Resident memory of the process, in bytes.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Points as a survey leaves them: station codes, a few typologies, field-book links on part of
// them, millimetre coordinates in a national grid.
void AddSurveyPoints(CCadManager* cad)
{
    static const QString typologies[] = {QStringLiteral("PF"), QStringLiteral("PT"), QStringLiteral("PC"),
                                         QStringLiteral("CS")};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> mm(0, 999);
    cad->LockUpdate();
    for (int i = 0; i < kPoints; ++i) {
        auto* p = new CEntityPoint(cad);
        p->SetXYZ(1'500'000.0 + (i % 1000) * 2.5 + mm(rng) / 1000.0, 5'000'000.0 + (i / 1000) * 2.5 + mm(rng) / 1000.0,
                  120.0 + (i % 300) * 0.1 + mm(rng) / 1000.0);
        p->SetCode(i % 10 == 0 ? QStringLiteral("P%1").arg(i / 10) : QString::number(i + 1));
        if (i % 3 == 0)
            p->SetPCodeValue(typologies[(i / 3) % 4]);
        if (i % 5 < 2)
            p->SetFieldBookUID(uint64_t(100000 + i));
        p->AutoCreateEUID();
    }
    cad->UnlockUpdate();
}

// Writing and reading `bytes` bytes with a plain file stream: the floor of the project's save and
// load.
double PlainStreamMs(const QString& file, size_t bytes)
{
    std::vector<char> data(bytes, 'x');
    const auto a = Clock::now();
    {
        std::ofstream out(file.toStdString(), std::ios::binary);
        out.write(data.data(), std::streamsize(data.size()));
    }
    std::vector<char> back(bytes);
    {
        std::ifstream in(file.toStdString(), std::ios::binary);
        in.read(back.data(), std::streamsize(back.size()));
    }
    const double ms = Ms(a, Clock::now());
    benchmark::DoNotOptimize(back.data());
    return ms;
}

void BM_ProjectMillionSurveyPoints(benchmark::State& state)
{
    for (auto _ : state) {
        const QString file = g_folder + QStringLiteral("/million.gpf");
        double saveMs = 0, loadMs = 0, memoryPerPoint = 0;
        {
            CB3DProject project(nullptr, nullptr, nullptr);
            project.SetMainWindow(g_main);
            SPrjToken* t = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
            const double before = ResidentBytes();
            AddSurveyPoints(t->Document->GetCadManager());
            memoryPerPoint = (ResidentBytes() - before) / kPoints;
            project.SaveProjectAs(file); // a first file, so the timed save rotates a backup too
            const auto a = Clock::now();
            if (!project.SaveProject())
                state.SkipWithError("save failed");
            saveMs = Ms(a, Clock::now());
        }
        {
            CB3DProject project(nullptr, nullptr, nullptr);
            project.SetMainWindow(g_main);
            const auto a = Clock::now();
            if (!project.LoadProject(file, false, true))
                state.SkipWithError("load failed");
            loadMs = Ms(a, Clock::now());
        }
        const auto fileBytes = size_t(QFileInfo(file).size());
        const double floorMs = PlainStreamMs(g_folder + QStringLiteral("/plain.bin"), fileBytes);
        const double ratio = (saveMs + loadMs) / floorMs;
        std::printf("save %.0f ms, load %.0f ms; plain stream of the same bytes %.0f ms; ratio %.2f (aim <= 3)\n",
                    saveMs, loadMs, floorMs, ratio);
        std::printf("memory %.0f bytes a point (aim < 200), file %.1f bytes a point (%.1f MB, %d points)\n",
                    memoryPerPoint, double(fileBytes) / kPoints, fileBytes / 1e6, kPoints);
        state.counters["save_ms"] = saveMs;
        state.counters["load_ms"] = loadMs;
        state.counters["floor_ms"] = floorMs;
        state.counters["ratio"] = ratio;
        state.counters["mem_B_per_point"] = memoryPerPoint;
        state.counters["file_B_per_point"] = double(fileBytes) / kPoints;
    }
}
BENCHMARK(BM_ProjectMillionSurveyPoints)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // Settings and files go to a folder of their own, never the user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/docs").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LoadMessageFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Lang"), 1040);
    QWidget main;
    g_main = &main;
    g_folder = home.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
