// A project whose drawing holds one million survey points (codes, some typologies, some field-book
// links, coordinates to the millimetre in a national grid): save (with the backup rotation) and
// load of the project file, against a floor in the same run that does the same job with the same
// bytes. The floor's save computes the drawing's checksum over the bytes and writes them with the
// save's safety steps (a temporary file beside the target, fsync, the backups shifted a slot with
// the oldest full-size one renamed aside and removed in the background as the program does, the
// old file linked as the newest backup, the rename, the folder's fsync); its load reads them back
// with read(2) and checks the same checksum over every byte read. Both read into memory used
// before (the program's load takes the room its last save or load gave back). Steady state for
// both: the backup slots are full and every step has run once before the first timed round, and
// the file system's writeback and the removal of dropped backups are settled before every timed
// step, so no step pays for the one before it. The program's and the floor's rounds take turns
// (the order swapped every round); prints each round, then min / median / max of save, load and
// save + load against the floor (aims: save + load 2.5x or less, load 4x or less), the bytes a
// point takes in memory, made and loaded in a fresh process (aims: under 200), and on disk, and
// the memory a save of the loaded project takes at its peak above it, in that fresh process (aim:
// 40 MB or less).
#include "app/core/LangSupport.h"
#include "bench/BenchMemory.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRounds.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "document/RotateBackups.h"
#include "platform/cadengine/CadStream.h"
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
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kPoints = 1'000'000;
// The argument that makes the program the fresh process that loads the project, tells the bytes a
// point takes, saves the project and tells the memory the save took above it.
constexpr char kLoadedFigures[] = "--loaded-figures";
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

std::string Slot(const std::string& target, int slot)
{
    return slot <= 1 ? target + ".bak" : target + ".bk" + std::to_string(slot);
}

class TFloor {
public:
    TFloor(const QString& folder, const std::vector<char>& bytes)
        : m_bytes(bytes), m_dir(folder.toStdString()), m_target(m_dir + "/floor.gpf"), m_back(bytes.size())
    {
        // the file and every backup slot full size, as a project saved many times leaves them
        for (int slot = 0; slot <= GetBackupSlotCount(); ++slot)
            WriteFile(slot == 0 ? m_target : Slot(m_target, slot));
    }

    ~TFloor() { WaitForDrop(); }

    // Milliseconds of a save as the program must make it, safety steps and all.
    double Save()
    {
        const std::string temp = m_target + ".tmp";
        WaitForDrop();
        const auto a = Clock::now();
        // the checksum the file carries over the drawing's bytes
        benchmark::DoNotOptimize(CadCrc32c(reinterpret_cast<const uint8_t*>(m_bytes.data()), m_bytes.size()));
        const int count = GetBackupSlotCount();
        // the oldest full-size backup renamed aside, its blocks freed off the save's path
        bool ok = ::rename(Slot(m_target, count).c_str(), Dropped().c_str()) == 0;
        for (int slot = count; slot >= 2; --slot)
            ok = ::rename(Slot(m_target, slot - 1).c_str(), Slot(m_target, slot).c_str()) == 0 && ok;
        m_drop = std::thread([path = Dropped()] { ::unlink(path.c_str()); });
        const std::string link = Slot(m_target, 1) + ".tmp~";
        ::unlink(link.c_str());
        ok = ok && ::link(m_target.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), Slot(m_target, 1).c_str()) == 0;
        ok = ok && FloorSafeWrite(temp, m_target, m_dir, m_bytes.data(), m_bytes.size());
        const double ms = Ms(a, Clock::now());
        if (!ok)
            std::printf("the floor could not write its file\n");
        return ms;
    }

    // Milliseconds of reading the file back with read(2), into a buffer used before, and checking
    // its checksum over every byte read.
    double Load()
    {
        const auto a = Clock::now();
        const size_t got = ReadAllFd(m_target, m_back);
        const uint32_t crc = CadCrc32c(reinterpret_cast<const uint8_t*>(m_back.data()), got);
        const double ms = Ms(a, Clock::now());
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(m_back.data());
        if (got != m_bytes.size())
            std::printf("the floor could not read its file\n");
        return ms;
    }

    // The removal of the backup the last save dropped, finished.
    void WaitForDrop()
    {
        if (m_drop.joinable())
            m_drop.join();
    }

private:
    void WriteFile(const std::string& path)
    {
        if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); fd >= 0) {
            WriteAllFd(fd, m_bytes.data(), m_bytes.size());
            ::close(fd);
        }
    }

    std::string Dropped() const { return m_target + ".bkdrop~"; }

    const std::vector<char>& m_bytes;
    std::string m_dir, m_target;
    std::vector<char> m_back;
    std::thread m_drop;
};

void BM_ProjectMillionSurveyPoints(benchmark::State& state)
{
    for (auto _ : state) {
        const QString file = g_folder + QStringLiteral("/million.gpf");
        double memoryPerPoint = 0;
        SRoundFigures save, load, floorSave, floorLoad, saveRatio, loadRatio, ratio;
        CB3DProject project(nullptr, nullptr, nullptr);
        project.SetMainWindow(g_main);
        SPrjToken* t = project.New(1, QStringLiteral("Rilievo"), true, false, QStringLiteral("Grafica"));
        const double before = ResidentBytes();
        AddSurveyPoints(t->Document->GetCadManager());
        memoryPerPoint = (ResidentBytes() - before) / kPoints;
        project.SaveProjectAs(file);
        // every backup slot full before the first timed save, as after a day's work
        for (int i = 0; i < GetBackupSlotCount(); ++i)
            project.SaveProject();
        const std::vector<char> bytes = FileBytes(file);
        TFloor floor(g_folder, bytes);
        // Nothing left over from the step before: the writeback done, the dropped backups gone.
        auto settle = [&] {
            WaitForDroppedBackups();
            floor.WaitForDrop();
            SettleFileSystem(g_folder.toLocal8Bit().constData());
        };
        auto programSave = [&] {
            settle();
            const auto a = Clock::now();
            if (!project.SaveProject())
                state.SkipWithError("save failed");
            return Ms(a, Clock::now());
        };
        auto programLoad = [&] {
            settle();
            CB3DProject other(nullptr, nullptr, nullptr);
            other.SetMainWindow(g_main);
            const auto a = Clock::now();
            if (!other.LoadProject(file, false, true))
                state.SkipWithError("load failed");
            return Ms(a, Clock::now());
        };
        auto floorStep = [&](bool saving) {
            settle();
            return saving ? floor.Save() : floor.Load();
        };
        // Every step once before the clock: the memory and the cached pages each uses are made
        // here, not in the first timed round (which took 3 to 60 times its steady time).
        programSave();
        floorStep(true);
        programLoad();
        floorStep(false);
        const int rounds = BenchRounds();
        for (int round = 0; round < rounds; ++round) {
            const bool floorFirst = round % 2;
            double ps, pl, fs, fl;
            if (floorFirst) {
                fs = floorStep(true);
                ps = programSave();
                fl = floorStep(false);
                pl = programLoad();
            } else {
                ps = programSave();
                fs = floorStep(true);
                pl = programLoad();
                fl = floorStep(false);
            }
            std::printf("round %d%s: save %.1f ms, floor %.1f ms; load %.1f ms, floor %.1f ms\n", round + 1,
                        floorFirst ? " (floor first)" : "", ps, fs, pl, fl);
            save.Add(ps);
            load.Add(pl);
            floorSave.Add(fs);
            floorLoad.Add(fl);
            saveRatio.Add(ps / fs);
            loadRatio.Add(pl / fl);
            ratio.Add((ps + pl) / (fs + fl));
        }
        // what the loaded project holds, and what its save takes above it, without what this
        // process made before
        const std::vector<double> loaded =
            FreshProcessFigures(std::string(kLoadedFigures) + " '" + file.toStdString() + "'");
        if (loaded.size() < 2)
            state.SkipWithError("the fresh process did not load and save the project");
        const double loadedPerPoint = loaded.size() < 2 ? 0 : loaded[0];
        const double saveAboveMb = loaded.size() < 2 ? 0 : loaded[1];
        ReportRounds(state, "save_ms", save, "save", " ms");
        ReportRounds(state, "floor_save_ms", floorSave, "floor save", " ms");
        ReportRounds(state, "load_ms", load, "load", " ms");
        ReportRounds(state, "floor_load_ms", floorLoad, "floor load", " ms");
        ReportRounds(state, "save_ratio", saveRatio, "save against the floor", "x");
        ReportRounds(state, "load_ratio", loadRatio, "load against the floor (aim <= 4)", "x");
        ReportRounds(state, "ratio", ratio, "save + load against the floor (aim <= 2.5)", "x");
        std::printf("memory %.0f bytes a point made, %.0f loaded in a fresh process (aims < 200), file %.1f bytes a "
                    "point (%.1f MB, %d points)\n",
                    memoryPerPoint, loadedPerPoint, double(bytes.size()) / kPoints, bytes.size() / 1e6, kPoints);
        std::printf("the save of the loaded project takes %.1f MB at its peak above it, in a fresh process (aim <= "
                    "40)\n",
                    saveAboveMb);
        state.counters["mem_B_per_point"] = memoryPerPoint;
        state.counters["loaded_B_per_point"] = loadedPerPoint;
        state.counters["save_above_project_MB"] = saveAboveMb;
        state.counters["file_B_per_point"] = double(bytes.size()) / kPoints;
    }
}
BENCHMARK(BM_ProjectMillionSurveyPoints)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

// In a fresh process: the bytes a point takes once the project at path is loaded (the resident
// set after the load against before it), then the MB its save (over the file, backups and all)
// takes at its peak above the loaded project, on the last line.
int PrintLoadedFigures(const char* path)
{
    CB3DProject project(nullptr, nullptr, nullptr);
    project.SetMainWindow(g_main);
    const double before = ResidentBytes();
    if (!project.LoadProject(QString::fromLocal8Bit(path), false, true))
        return 1;
    const double loaded = ResidentBytes();
    ResetPeakResident();
    if (!project.SaveProject())
        return 1;
    WaitForDroppedBackups();
    std::printf("%.1f %.1f\n", (loaded - before) / kPoints, (StatusBytes("VmHWM") - loaded) / 1e6);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kLoadedFigures) == 0)
        return RunBesideAWindow(argc, argv, g_main, g_folder, [&] { return PrintLoadedFigures(argv[2]); });
    return RunBenchmarksBesideAWindow(argc, argv, g_main, g_folder);
}
