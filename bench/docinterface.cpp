// The document's interface for modules on big inputs. Each figure is a ratio to a floor measured
// in the same run:
// - ReadLine and ReadToken over a generated 100 MB text against fgets on the same file
//   (vs_fgets, aim: within 2);
// - SelectEntitiesByRules and DeleteEntitiesByTagRange on 1,000,000 points against one plain
//   walk over the same entities reading what the rules read (vs_walk, aim: within 5).

#include "bench/BenchCpuTime.h"
#include "bench/BenchProgram.h"
#include "document/Document.h"
#include "document/FileManager.h"
#include "document/SelectByRules.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {
// CPU time: the machine may be shared, and the floor runs on the same thread.
double Seconds(const std::function<void()>& work)
{
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

// A survey-like text of about 100 MB: "code,east,north,elevation,remark" rows, CR LF.
const QString& BigText()
{
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("big.txt"));
        FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
        char row[128];
        long long written = 0;
        for (int i = 0; written < 100LL * 1024 * 1024; ++i) {
            const int n =
                std::snprintf(row, sizeof row, "P%07d,%.3f,%.3f,%.3f,picchetto %d\r\n", i, 500000.0 + i % 9973 * 0.137,
                              5000000.0 + i % 7919 * 0.211, 100.0 + i % 101 * 0.01, i % 17);
            std::fwrite(row, 1, size_t(n), f);
            written += n;
        }
        std::fclose(f);
    }
    return path;
}

double FgetsFloor(long long& bytes)
{
    bytes = 0;
    // Made before the clock starts: writing the file is not part of the floor.
    const QByteArray path = QFile::encodeName(BigText());
    return Seconds([&] {
        FILE* f = std::fopen(path.constData(), "rb");
        char line[512];
        while (std::fgets(line, sizeof line, f))
            bytes += line[0];
        std::fclose(f);
    });
}

// Reads the whole text line by line, or token by token at the commas.
void ReadAll(benchmark::State& state, bool tokens)
{
    for (auto _ : state) {
        long long sink = 0;
        const double floor = FgetsFloor(sink);
        const double t = Seconds([&] {
            auto* fm = new CFileManager;
            fm->AddRef();
            fm->Open(BigText(), true);
            char text[512];
            int32_t eof = 0;
            while (fm->IsEOF(&eof) == S_OK && !eof) {
                if (tokens)
                    fm->ReadToken(text, 128, ",");
                else
                    fm->ReadLine(text, sizeof text);
                sink += text[0];
            }
            fm->Release();
        });
        benchmark::DoNotOptimize(sink);
        state.counters["seconds"] = t;
        state.counters["vs_fgets"] = t / floor;
    }
}

void BM_ReadLine(benchmark::State& state)
{
    ReadAll(state, false);
}

void BM_ReadToken(benchmark::State& state)
{
    ReadAll(state, true);
}

std::unique_ptr<CDocument> MillionPoints()
{
    auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    doc->CreateCadManager(nullptr);
    CCadManager* m = doc->GetCadManager();
    for (int i = 0; i < 1000000; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(i % 1000, i / 1000, 100.0 + i % 7);
        p->SetCode(QString::number(i));
        p->SetTag(i % 2);
        p->AutoCreateEUID();
    }
    return doc;
}

// One plain walk reading what the rules read of a point: kind, code and elevation.
double WalkFloor(CCadManager* m)
{
    long long sink = 0;
    const double t = Seconds([&] {
        for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
            if (e->GetObjectID() == ECadObjType::Point)
                sink += e->GetCodeView().size() + int(static_cast<CEntityPoint*>(e)->GetZ()) + e->GetTag();
        }
    });
    benchmark::DoNotOptimize(sink);
    return t;
}

void BM_SelectByRules(benchmark::State& state)
{
    const TMsgBoxHook old = SetMsgBoxHook([](const QString&, const QString&, unsigned) { return IDOK; });
    for (auto _ : state) {
        auto doc = MillionPoints();
        const double floor = WalkFloor(doc->GetCadManager());
        SSelectByRules rules;
        rules.Points = true;
        rules.UseCodeEnds = true;
        rules.CodeEnds.Assign(u"7");
        rules.UseHeightRange = true;
        rules.ZMin = 101;
        rules.ZMax = 104;
        const double t = Seconds([&] { doc->SelectEntitiesByRules(&rules); });
        state.counters["seconds"] = t;
        state.counters["vs_walk"] = t / floor;
    }
    SetMsgBoxHook(old);
}

void BM_DeleteByTagRange(benchmark::State& state)
{
    for (auto _ : state) {
        auto doc = MillionPoints();
        const double floor = WalkFloor(doc->GetCadManager());
        const double t = Seconds([&] { doc->DeleteEntitiesByTagRange(1, 1); });
        state.counters["seconds"] = t;
        state.counters["vs_walk"] = t / floor;
    }
}
} // namespace

BENCHMARK(BM_ReadLine)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadToken)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectByRules)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteByTagRange)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunBenchmarksInProgram(argc, argv);
}
