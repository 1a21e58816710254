// A project whose drawing holds one million points: save (with the backup rotation) and load of
// the project file. Prints the times and the file size.
#include "app/LangSupport.h"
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

namespace {
constexpr int kPoints = 1'000'000;
QWidget* g_main = nullptr;
QString g_folder;

void BM_ProjectMillionPoints(benchmark::State& state)
{
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        const QString file = g_folder + QStringLiteral("/million.gpf");
        double saveMs = 0, loadMs = 0;
        {
            CB3DProject project(nullptr, nullptr, nullptr);
            project.SetMainWindow(g_main);
            SPrjToken* t = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
            CCadManager* cad = t->Document->GetCadManager();
            cad->LockUpdate();
            for (int i = 0; i < kPoints; ++i) {
                auto* p = new CEntityPoint(cad);
                p->SetXYZ(i % 1000, i / 1000, 100.0 + i % 7);
                p->SetCode(QString::number(i + 1));
                p->AutoCreateEUID();
            }
            cad->UnlockUpdate();
            project.SaveProjectAs(file); // a first file, so the timed save rotates a backup too
            const auto a = Clock::now();
            if (!project.SaveProject())
                state.SkipWithError("save failed");
            saveMs = ms(a, Clock::now());
        }
        {
            CB3DProject project(nullptr, nullptr, nullptr);
            project.SetMainWindow(g_main);
            const auto a = Clock::now();
            if (!project.LoadProject(file, false, true))
                state.SkipWithError("load failed");
            loadMs = ms(a, Clock::now());
        }
        std::printf("save %.0f ms, load %.0f ms, file %.1f MB (%d points)\n", saveMs, loadMs,
                    QFileInfo(file).size() / 1e6, kPoints);
        state.counters["save_ms"] = saveMs;
        state.counters["load_ms"] = loadMs;
        state.counters["file_MB"] = QFileInfo(file).size() / 1e6;
    }
}
BENCHMARK(BM_ProjectMillionPoints)->Iterations(1)->Unit(benchmark::kMillisecond);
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
