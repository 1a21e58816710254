// One full command-state refresh of the main window (its own steps, the executors and the
// shared rules asked for the active document) on a document of 1,000 and one of 1,000,000
// entities, in the same run. The rules read counters kept by the engine, so the large document
// should cost about what the small one does: prints the ratio (aim: 2 or less).
//
// Start-up: a new process of this program that starts as the program does (folders, ini files,
// language, splash, main window) against a new process that shows a bare QMainWindow with as
// many menus and commands as the program's window holds, a tool bar and a status bar; each timed
// from the spawn to the end of its window's first paint, in interleaved rounds after one round
// of each that is not counted (the first run's copies, the file cache). Aim: 1.3x or less. Run
// it under Xvfb: QT_QPA_PLATFORM=xcb xvfb-run -a bench/mainwindow_bench.
#include "bench/BenchDocument.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRounds.h"
#include "app/AppMain.h"
#include "app/FirstRun.h"
#include "platform/ini/IniFile.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

CDocument* MakeDocument(TMainForm& w, int entities)
{
    return MakeBenchDocument(w, entities, 100, 0);
}

// Microseconds of one refresh, best of a few hundred, with every rule asked for the document.
double RefreshMicros(TMainForm& w, CDocument* d)
{
    double best = 1e300;
    for (int round = 0; round < 300; ++round) {
        const auto t0 = Clock::now();
        w.InvalidateCommandStates(true);
        bool e = false, c = false;
        benchmark::DoNotOptimize(w.IsCmdEnabledOffset(d) + w.IsCmdEnabledSelect(d, 2005) +
                                 w.IsCmdEnabledRotoTranslate(d) + w.IsCmdEnabledTinMerge(d) +
                                 w.IsCmdEnabledSlopeBarbs(d) + w.IsCmdEnabledZOrder(3300, d) +
                                 w.IsCmdEnabledRefMakeZoomed(d) + w.IsCmdEnabledImgGridMoveVertex(d));
        w.GetTinViewModeShaded(d, e, c);
        ICommandSet* enabled = nullptr;
        w.GetCommandSets(&enabled, nullptr);
        w.UpdateCadastreCommandStates(enabled, nullptr, d);
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    return best;
}

void BM_CommandStateRefresh(benchmark::State& state)
{
    TMainForm w;
    CDocument* small = MakeDocument(w, 1'000);
    CDocument* large = MakeDocument(w, 1'000'000);
    for (auto _ : state) {
        const double s = RefreshMicros(w, small);
        const double l = RefreshMicros(w, large);
        const double ratio = l / s;
        std::printf("refresh: 1,000 entities %.1f us, 1,000,000 entities %.1f us; ratio %.2f (aim <= 2)\n", s, l,
                    ratio);
        state.counters["ratio"] = ratio;
    }
}
BENCHMARK(BM_CommandStateRefresh)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- start-up ----------------------------------------------------------------------------

constexpr const char* ChildSwitch = "--startup-child";

// In a child: at the end of the first paint of the top-level window of the given name, one line
// on stdout (what the window holds) and the event loop quits.
class TFirstPaintWatch : public QObject {
public:
    explicit TFirstPaintWatch(QString window) : m_window(std::move(window)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (m_seen || e->type() != QEvent::Paint || watched->objectName() != m_window)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow())
            return false;
        m_seen = true;
        // A zero timer runs once the paint and its flush to the screen are over.
        QTimer::singleShot(0, w, [w] {
            // The commands: the bars' and panes' own show/hide entries are not the window's.
            const auto menus = w->findChildren<QMenu*>().size();
            qsizetype actions = 0;
            for (const QAction* a : w->findChildren<QAction*>())
                actions += !qobject_cast<QToolBar*>(a->parent()) && !qobject_cast<QDockWidget*>(a->parent());
            // The process's CPU time too: on a shared machine the wall time measures the neighbours.
            timespec cpu{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            std::printf("painted %lld %lld %.6f\n", static_cast<long long>(menus), static_cast<long long>(actions),
                        double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return false;
    }

private:
    QString m_window;
    bool m_seen = false;
};

// The floor's window: a bare QMainWindow with `menus` menus sharing `actions` commands, a tool
// bar holding the first of them and a status bar.
int RunFloorChild(int argc, char** argv, int menus, int actions)
{
    QApplication app(argc, argv);
    TFirstPaintWatch watch(QStringLiteral("FloorWindow"));
    app.installEventFilter(&watch);
    QMainWindow w;
    w.setObjectName(QStringLiteral("FloorWindow"));
    w.setWindowTitle(QStringLiteral("Floor"));
    menus = std::max(menus, 1);
    std::vector<QMenu*> all;
    for (int i = 0; i < menus; ++i)
        all.push_back(w.menuBar()->addMenu(QStringLiteral("Menu %1").arg(i)));
    auto* bar = w.addToolBar(QStringLiteral("Commands"));
    for (int i = 0; i < actions; ++i) {
        QAction* a = all[size_t(i % menus)]->addAction(QStringLiteral("Command %1").arg(i));
        if (i < 40)
            bar->addAction(a);
    }
    w.statusBar()->showMessage(QStringLiteral("Ready"));
    w.setCentralWidget(new QWidget);
    w.setGeometry(263, 193, 1204, 661);
    w.show();
    return app.exec();
}

// The program's start, as main() does it, with the folders of the build tree.
int RunProgramChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    TFirstPaintWatch watch(QStringLiteral("MainForm"));
    app.installEventFilter(&watch);
    TAppStartupRecord record;
    record.programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    return GemraStart(record);
}

struct TChildResult {
    double Seconds = -1;
    double CpuSeconds = 0;
    int Menus = 0;
    int Actions = 0;
};

// Spawns this program as a child of the given kind; seconds from the spawn to its line.
TChildResult TimeChild(const std::string& self, const std::vector<std::string>& args)
{
    TChildResult r;
    int fds[2];
    if (::pipe(fds) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv{const_cast<char*>(self.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto t0 = Clock::now();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return r;
    }
    std::string line;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        line += c;
    const auto t1 = Clock::now();
    // The rest of the child's output, then its end, outside the clock.
    while (::read(fds[0], &c, 1) == 1) {
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    long long menus = 0, acts = 0;
    double cpu = 0;
    if (std::sscanf(line.c_str(), "painted %lld %lld %lf", &menus, &acts, &cpu) == 3) {
        r.CpuSeconds = cpu;
        r.Seconds = std::chrono::duration<double>(t1 - t0).count();
        r.Menus = int(menus);
        r.Actions = int(acts);
    }
    return r;
}

void BM_StartUpToFirstPaint(benchmark::State& state)
{
    // A user who has run the program before: the language chosen, the first run's copies made.
    RunFirstRunSetup();
    const QString langIni = GetAppFolder(10100) + QStringLiteral("Lang.ini");
    if (IniReadString(langIni, QStringLiteral("LINGUA"), QStringLiteral("ID"), QStringLiteral("xx")) ==
        QLatin1String("xx"))
        IniWriteString(langIni, QStringLiteral("LINGUA"), QStringLiteral("ID"), QStringLiteral("it"));
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string program = std::string(ChildSwitch) + "=program";
    std::printf("start-up on the %s platform\n", qPrintable(QGuiApplication::platformName()));
    for (auto _ : state) {
        const TChildResult warm = TimeChild(self, {program});
        if (warm.Seconds < 0) {
            state.SkipWithError("the program's window did not paint");
            return;
        }
        const std::string floor = std::string(ChildSwitch) + "=floor:" + std::to_string(warm.Menus) + ":" +
                                  std::to_string(warm.Actions);
        TimeChild(self, {floor});
        SRoundFigures prog, flo, ratio, progCpu, floCpu, cpuRatio;
        const int rounds = BenchRounds();
        for (int i = 0; i < rounds; ++i) {
            TChildResult p, f;
            if (i % 2 == 0) {
                p = TimeChild(self, {program});
                f = TimeChild(self, {floor});
            } else {
                f = TimeChild(self, {floor});
                p = TimeChild(self, {program});
            }
            if (p.Seconds < 0 || f.Seconds < 0) {
                state.SkipWithError("a child did not paint");
                return;
            }
            prog.Add(p.Seconds * 1000);
            flo.Add(f.Seconds * 1000);
            ratio.Add(p.Seconds / f.Seconds);
            progCpu.Add(p.CpuSeconds * 1000);
            floCpu.Add(f.CpuSeconds * 1000);
            cpuRatio.Add(p.CpuSeconds / f.CpuSeconds);
        }
        std::printf("floor window: %d menus, %d commands, a tool bar, a status bar\n", warm.Menus, warm.Actions);
        ReportRounds(state, "program_ms", prog, "start-up to the first painted main window", " ms");
        ReportRounds(state, "floor_ms", flo, "bare QMainWindow to its first paint", " ms");
        ReportRounds(state, "ratio", ratio, "ratio (aim <= 1.3)", "x");
        ReportRounds(state, "program_cpu_ms", progCpu, "program's CPU time to its first paint", " ms");
        ReportRounds(state, "floor_cpu_ms", floCpu, "floor's CPU time to its first paint", " ms");
        ReportRounds(state, "cpu_ratio", cpuRatio, "CPU time ratio", "x");
    }
}
BENCHMARK(BM_StartUpToFirstPaint)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // A start-up child: the program's start or the floor's window, up to its first paint.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const size_t n = std::strlen(ChildSwitch);
        if (std::strncmp(a, ChildSwitch, n) != 0 || a[n] != '=')
            continue;
        // The program reads its command line as files to open: the switch is not one.
        std::vector<char*> rest(argv, argv + argc);
        rest.erase(rest.begin() + i);
        int restCount = argc - 1;
        rest.push_back(nullptr);
        if (std::strcmp(a + n + 1, "program") == 0)
            return RunProgramChild(restCount, rest.data());
        int menus = 0, actions = 0;
        if (std::sscanf(a + n + 1, "floor:%d:%d", &menus, &actions) == 2)
            return RunFloorChild(restCount, rest.data(), menus, actions);
        return 2;
    }
    return RunBenchmarksInProgram(argc, argv);
}
