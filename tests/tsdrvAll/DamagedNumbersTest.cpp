// A damaged byte is never read as the part around it: every fixture of every driver, read by
// every model of its driver that reads it whole, with each case of the shared table of
// DamagedNumberInputs (a letter for a decimal point, a NUL inside a number, a NUL and a letter for
// a number's first and last digit, a NUL at the start of a field, a NUL in a name, a damaged
// label). Each gives the clean file's job, or is told to the host (a failure in words, or more
// rows told as unread); never a quiet success with another job, such as a number or a name cut
// at the fault. A model that tells rows of the clean file already reads a file of another layout,
// where the damaged byte may fall in what it takes for a name: it is left out.

#include "tests/support/ImportOutcome.h"
#include "tests/support/MangledInput.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "platform/storage/Stream.h"
#include "tools/drdtool/JobJson.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <set>

namespace {

// What one import ended with, as drdtool tells it.
struct TOutcome {
    HRESULT hr = S_OK;
    QByteArray job;   // the job as JSON
    int64_t told = 0; // rows told as unread, and objects the job could not place
    QString failure;  // the driver's words for a failure
};

TOutcome Import(TDRHostImp& host, IDRModelInterface* model, const QByteArray& bytes)
{
    TOutcome o;
    TSmartRef<IDRInterface> session;
    SessionId id{};
    if (FAILED(model->CreateSession(id, session.Put())) || !session) {
        o.hr = E_FAIL;
        return o;
    }
    const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TDRJobImp job;
    const int64_t before = host.UnreadTotal();
    host.ClearFailure();
    o.hr = session->Import(nullptr, stream.Get(), &job, 0);
    o.told = host.UnreadTotal() - before + job.Drops().Total();
    o.failure = host.Failure();
    o.job = QJsonDocument(JobToJson(job)).toJson(QJsonDocument::Compact);
    return o;
}

struct TDriverFixtures {
    const char* driver;
    std::vector<const char*> folders; // under tests/data
};

} // namespace

TEST(DamagedNumbers, AreToldOrLeaveTheCleanJob)
{
    const std::vector<TDriverFixtures> drivers = {
        {"tsdrvGeotronics", {"geotronics"}}, {"tsdrvNikon", {"nikon"}},
        {"tsdrvOrvik", {"orvik", "gsi"}},    {"tsdrvOrvikB", {"gsi"}},
        {"tsdrvOthers", {"others"}},         {"tsdrvPardel", {"pardel", "gsi"}},
        {"tsdrvSokkia", {"sokkia"}},         {"tsdrvTopcon", {"topcon"}},
        {"tsdrvTrimble", {"trimble"}},
    };
    const QString lang = TestBinDir() + QStringLiteral("/Lang");
    int variants = 0;
    std::set<QString> kinds; // the table's cases that reached a reader
    for (const TDriverFixtures& d : drivers) {
        TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        TDRDriverLoader loader;
        ASSERT_TRUE(
            loader.Load(TestBinDir() + QStringLiteral("/DRD/") + QLatin1String(d.driver) + QStringLiteral(".drd"),
                        host.Get(), &lang, 1033))
            << qPrintable(loader.Error());
        int32_t models = 0;
        loader.Driver()->GetModelCount(&models);
        for (const char* folder : d.folders) {
            const QDir dir(TestDataDir() + QLatin1Char('/') + QLatin1String(folder));
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(name);
                const QByteArray fixture = f.readAll();
                const std::vector<TMangledInput> damaged = DamagedNumberInputs(fixture);
                for (int32_t m = 0; m < models; ++m) {
                    TSmartRef<IDRModelInterface> model;
                    ASSERT_EQ(loader.Driver()->GetModel(m, model.Put()), S_OK);
                    const TOutcome clean = Import(*host, model.Get(), fixture);
                    // only the models that read the fixture whole
                    if (FAILED(clean.hr) || clean.told > 0)
                        continue;
                    for (const TMangledInput& c : damaged) {
                        ++variants;
                        kinds.insert(c.label);
                        const TOutcome o = Import(*host, model.Get(), c.bytes);
                        const bool same = o.hr == clean.hr && o.job == clean.job && o.told == clean.told;
                        const bool told = (FAILED(o.hr) && !o.failure.isEmpty()) || o.told > clean.told;
                        EXPECT_TRUE(same || told)
                            << d.driver << " model " << (m + 1) << ", " << folder << '/' << qPrintable(name) << ", "
                            << qPrintable(c.label) << ": another job without a word";
                        EXPECT_FALSE(FAILED(o.hr) && o.failure.isEmpty())
                            << d.driver << " model " << (m + 1) << ", " << folder << '/' << qPrintable(name) << ", "
                            << qPrintable(c.label) << ": a failure without its reason";
                    }
                }
            }
        }
    }
    // the table reaches every driver's fixtures: a table left empty by a moved folder proves nothing
    EXPECT_GT(variants, 1500);
    EXPECT_EQ(kinds.size(), 9u);
}
