// A project whose drawing holds one million survey points (codes, some typologies, some field-book
// links, coordinates to the millimetre in a national grid): save (with the backup rotation) and
// load of the project file, against a floor in the same run that writes the same bytes with the
// save's safety steps and reads them back with read(2), and the fastest of three such rounds
// (save and load apart, so that first touches of memory do not count). Prints save and load apart
// against the floor, the ratio of both to it (aim: 3 or less) and to the fastest round, the
// program's own fastest of three rounds against that round (like with like), and the bytes a
// point takes in memory (aim: under 200) and on disk.
#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPoint.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kPoints = 1'000'000;
constexpr int kFloorRounds = 3;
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

// The floor of the project's save and load, timed apart: the same bytes written as the save
// writes them (a temporary file beside the target, fsync, the old file linked as its backup, the
// rename, the folder's fsync) and read back with read(2) into a buffer made before the clock
// starts.
struct TFloor {
    double saveMs = 0, loadMs = 0;
};

bool WriteAllFd(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

TFloor HonestFloor(const QString& folder, const std::vector<char>& bytes, std::vector<char>& back)
{
    const std::string target = (folder + QStringLiteral("/floor.gpf")).toStdString();
    const std::string temp = target + ".tmp";
    const std::string backup = target + ".bak";
    const std::string link = backup + ".tmp~";
    const std::string dir = folder.toStdString();
    // an older file, so that the timed write links a backup as the save does
    if (int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666); fd >= 0) {
        WriteAllFd(fd, "old", 3);
        ::close(fd);
    }
    TFloor floor;
    auto a = Clock::now();
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0 && WriteAllFd(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    ::unlink(link.c_str());
    ok = ok && ::link(target.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), backup.c_str()) == 0;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ok = ok && ::fsync(dfd) == 0;
        ::close(dfd);
    }
    floor.saveMs = Ms(a, Clock::now());
    a = Clock::now();
    size_t got = 0;
    fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd >= 0 && got < back.size()) {
        const ssize_t r = ::read(fd, back.data() + got, back.size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    if (fd >= 0)
        ::close(fd);
    floor.loadMs = Ms(a, Clock::now());
    benchmark::DoNotOptimize(back.data());
    if (!ok || got != bytes.size())
        std::printf("the floor could not write or read its file\n");
    return floor;
}

std::vector<char> FileBytes(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<char>(all.begin(), all.end());
}

void BM_ProjectMillionSurveyPoints(benchmark::State& state)
{
    for (auto _ : state) {
        const QString file = g_folder + QStringLiteral("/million.gpf");
        double saveMs = 0, loadMs = 0, memoryPerPoint = 0;
        double warmSaveMs = 0, warmLoadMs = 0; // the program's fastest rounds
        {
            CB3DProject project(nullptr, nullptr, nullptr);
            project.SetMainWindow(g_main);
            SPrjToken* t = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
            const double before = ResidentBytes();
            AddSurveyPoints(t->Document->GetCadManager());
            memoryPerPoint = (ResidentBytes() - before) / kPoints;
            project.SaveProjectAs(file); // a first file, so the timed save rotates a backup too
            for (int round = 0; round < kFloorRounds; ++round) {
                const auto a = Clock::now();
                if (!project.SaveProject())
                    state.SkipWithError("save failed");
                const double ms = Ms(a, Clock::now());
                if (round == 0)
                    saveMs = warmSaveMs = ms;
                warmSaveMs = std::min(warmSaveMs, ms);
            }
        }
        for (int round = 0; round < kFloorRounds; ++round) {
            CB3DProject project(nullptr, nullptr, nullptr);
            project.SetMainWindow(g_main);
            const auto a = Clock::now();
            if (!project.LoadProject(file, false, true))
                state.SkipWithError("load failed");
            const double ms = Ms(a, Clock::now());
            if (round == 0)
                loadMs = warmLoadMs = ms;
            warmLoadMs = std::min(warmLoadMs, ms);
        }
        const std::vector<char> bytes = FileBytes(file);
        const auto fileBytes = bytes.size();
        std::vector<char> back(fileBytes);
        const TFloor floor = HonestFloor(g_folder, bytes, back);
        // The same again, the fastest of a few more rounds (save and load apart): the first round
        // may pay for memory the system hands over for the first time, which a floor need not.
        TFloor warm = floor;
        for (int round = 1; round < kFloorRounds; ++round) {
            const TFloor again = HonestFloor(g_folder, bytes, back);
            warm.saveMs = std::min(warm.saveMs, again.saveMs);
            warm.loadMs = std::min(warm.loadMs, again.loadMs);
        }
        const double warmMs = warm.saveMs + warm.loadMs;
        const double floorMs = floor.saveMs + floor.loadMs;
        const double ratio = (saveMs + loadMs) / floorMs;
        std::printf("save %.0f ms against the floor's %.0f ms (%.2fx); load %.0f ms against the floor's %.0f ms "
                    "(%.2fx); save + load %.2fx the floor (aim <= 3)\n",
                    saveMs, floor.saveMs, saveMs / floor.saveMs, loadMs, floor.loadMs, loadMs / floor.loadMs, ratio);
        std::printf("the fastest floor round: save %.0f ms, load %.0f ms; save + load %.2fx that floor\n", warm.saveMs,
                    warm.loadMs, (saveMs + loadMs) / warmMs);
        std::printf("the program's fastest round: save %.0f ms, load %.0f ms; %.2fx the fastest floor round\n",
                    warmSaveMs, warmLoadMs, (warmSaveMs + warmLoadMs) / warmMs);
        std::printf("memory %.0f bytes a point (aim < 200), file %.1f bytes a point (%.1f MB, %d points)\n",
                    memoryPerPoint, double(fileBytes) / kPoints, fileBytes / 1e6, kPoints);
        state.counters["save_ms"] = saveMs;
        state.counters["load_ms"] = loadMs;
        state.counters["floor_ms"] = floorMs;
        state.counters["floor_save_ms"] = floor.saveMs;
        state.counters["floor_load_ms"] = floor.loadMs;
        state.counters["save_ratio"] = saveMs / floor.saveMs;
        state.counters["load_ratio"] = loadMs / floor.loadMs;
        state.counters["ratio"] = ratio;
        state.counters["warm_floor_save_ms"] = warm.saveMs;
        state.counters["warm_floor_load_ms"] = warm.loadMs;
        state.counters["warm_ratio"] = (saveMs + loadMs) / warmMs;
        state.counters["fastest_save_ms"] = warmSaveMs;
        state.counters["fastest_load_ms"] = warmLoadMs;
        state.counters["fastest_ratio"] = (warmSaveMs + warmLoadMs) / warmMs;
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
