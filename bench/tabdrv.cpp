// Import of point tables through the installed table driver: 1,000,000 rows into a new
// document, and 100,000 rows into a document of 1,000,000 points whose codes they overlap
// (every tenth row meets a point and is listed as a duplicate). The floor, measured in the same
// run, reads the same file with QFile and splits each line at its commas. Prints each import's
// ratio to the floor (aim: within 5) and the ratio of the overlapping import to the same rows
// into an empty document (aim: within 2).
#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DriversManager.h"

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
    double Import(CDocument* doc, const QString& path)
    {
        drivers.ExcludeOrIncludeDrivers(QStringLiteral("tabdrv.dvq"));
        CCadManager* cad = doc->GetCadManager();
        const double a = CpuSeconds();
        cad->PDupList_Begin();
        doc->ImportFile(&owner, 4, path, 0);
        cad->PDupList_Settle();
        const double s = CpuSeconds() - a;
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
    double floorBig = 1e300, floorPart = 1e300, newDoc = 1e300, overlap = 1e300, empty = 1e300;
    int points = 0, dups = 0;
    for (auto _ : state) {
        floorBig = std::min(floorBig, FloorSeconds(big));
        floorPart = std::min(floorPart, FloorSeconds(part));
        CDocument* doc = b.NewDocument(QStringLiteral("big"));
        newDoc = std::min(newDoc, b.Import(doc, big));
        points = doc->GetCadManager()->GetEntityCount();
        CDocument* small = b.NewDocument(QStringLiteral("empty"));
        empty = std::min(empty, b.Import(small, part));
        CCadManager* cad = doc->GetCadManager();
        cad->PDupList_Begin();
        const double a = CpuSeconds();
        doc->ImportFile(&b.owner, 4, part, 0);
        cad->PDupList_Settle();
        overlap = std::min(overlap, CpuSeconds() - a);
        dups = cad->PDupList_GetCount();
        cad->PDupList_End();
    }
    state.counters["points"] = points;
    state.counters["duplicates"] = dups;
    state.counters["new_doc_vs_floor"] = newDoc / floorBig;
    state.counters["overlap_vs_floor"] = overlap / floorPart;
    state.counters["overlap_vs_empty"] = overlap / empty;
    std::printf("1,000,000 rows into a new document: %.3f s, floor %.3f s, ratio %.2f (aim 5)\n", newDoc, floorBig,
                newDoc / floorBig);
    std::printf("100,000 rows into 1,000,000 points: %.3f s, into an empty document %.3f s, ratio %.2f (aim 2); "
                "to the floor %.2f\n",
                overlap, empty, overlap / empty, overlap / floorPart);
}
BENCHMARK(BM_TableImport)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
