// Import of point tables through the installed table driver: 1,000,000 rows into a new
// document, and 100,000 rows into a document of 1,000,000 points whose codes they overlap
// (every row meets a point and is listed as a duplicate). The floor, measured in the same run,
// reads the same file with QFile and splits each line at its commas. The overlapping import is
// timed in rounds that take turns with the same rows into an empty document (the points it
// brought deleted after each round, so every round meets the same drawing). Prints the 1M
// import's ratio to the floor (aim: within 5), and min / median / max of the overlapping
// import's ratios to the empty one (aim: within 2) and to the floor.
#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "bench/BenchRounds.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/cadengine/CadEntity.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

QString WriteTable(const QString& path, int rows, int firstCode, int codeStep)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    QByteArray chunk;
    chunk.reserve(1 << 20);
    for (int i = 0; i < rows; ++i) {
        char line[96];
        const int n = std::snprintf(line, sizeof line, "P%d,%.3f,%.3f,%.3f,rilievo\n", firstCode + i * codeStep,
                                    500000.0 + i * 0.731, 4500000.0 + (i % 977) * 1.13, 100.0 + (i % 311) * 0.01);
        chunk.append(line, n);
        if (chunk.size() > (1 << 20) - 128) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    return path;
}

// The floor: the file's lines read with QFile and split at the commas.
double FloorSeconds(const QString& path)
{
    const double a = CpuSeconds();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    size_t fields = 0;
    while (!f.atEnd())
        fields += size_t(f.readLine().split(',').size());
    benchmark::DoNotOptimize(fields);
    return CpuSeconds() - a;
}

struct TBench {
    CDriversManager drivers;
    QWidget owner;
    CB3DProject project{&drivers, nullptr, nullptr};
    TBench()
    {
        drivers.LoadDrivers(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin"));
        project.SetMainWindow(&owner);
    }
    CDocument* NewDocument(const QString& title)
    {
        SPrjToken* token = project.New(2, title, true, false, QStringLiteral("Grafica"));
        return token ? token->Document : nullptr;
    }
    // Seconds of the import of the file into the document, with the duplicate list open as the
    // main window opens it.
    double Import(CDocument* doc, const QString& path, int* duplicates = nullptr)
    {
        drivers.ExcludeOrIncludeDrivers(QStringLiteral("tabdrv.dvq"));
        CCadManager* cad = doc->GetCadManager();
        const double a = CpuSeconds();
        cad->PDupList_Begin();
        doc->ImportFile(&owner, 4, path, 0);
        cad->PDupList_Settle();
        const double s = CpuSeconds() - a;
        if (duplicates)
            *duplicates = cad->PDupList_GetCount();
        cad->PDupList_End();
        return s;
    }
};

void BM_TableImport(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString big = WriteTable(dir.filePath("big.csv"), 1'000'000, 0, 1);
    const QString part = WriteTable(dir.filePath("part.csv"), 100'000, 0, 10);
    TBench b;
    if (!b.drivers.IsUsable(QStringLiteral("tabdrv.dvq"))) {
        state.SkipWithError("tabdrv.dvq is not installed beside the program");
        return;
    }
    for (auto _ : state) {
        const double floorBig = FloorSeconds(big);
        CDocument* doc = b.NewDocument(QStringLiteral("big"));
        const double newDoc = b.Import(doc, big);
        CCadManager* cad = doc->GetCadManager();
        const int points = cad->GetEntityCount();
        int dups = 0;
        auto overlap = [&] {
            const double s = b.Import(doc, part, &dups);
            // the drawing as it was for the next round
            cad->LockUpdate();
            while (cad->GetEntityCount() > points)
                delete cad->LastEntityObjByType(EWalkClass::Point);
            cad->UnlockUpdate();
            return s;
        };
        auto empty = [&] { return b.Import(b.NewDocument(QStringLiteral("empty")), part); };
        SRoundFigures vsEmpty, vsFloor, overlapMs, emptyMs;
        for (int round = 0, rounds = BenchRounds(); round < rounds; ++round) {
            const double floor = FloorSeconds(part);
            double o = 0, e = 0;
            InTurns(round, [&] { o = overlap(); }, [&] { e = empty(); });
            vsEmpty.Add(o / e);
            vsFloor.Add(o / floor);
            overlapMs.Add(o * 1e3);
            emptyMs.Add(e * 1e3);
        }
        state.counters["points"] = points;
        state.counters["duplicates"] = dups;
        state.counters["new_doc_vs_floor"] = newDoc / floorBig;
        std::printf("1,000,000 rows into a new document: %.3f s, floor %.3f s, ratio %.2f (aim 5)\n", newDoc, floorBig,
                    newDoc / floorBig);
        ReportRounds(state, "overlap_ms", overlapMs, "100,000 rows into 1,000,000 points", " ms");
        ReportRounds(state, "empty_ms", emptyMs, "the same rows into an empty document", " ms");
        ReportRounds(state, "overlap_vs_empty", vsEmpty, "ratio (aim 2)", "x");
        ReportRounds(state, "overlap_vs_floor", vsFloor, "to the floor", "x");
    }
}
BENCHMARK(BM_TableImport)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
