// A damaged byte is never read as the part around it, and never moves what stands around it:
// every fixture of every driver, read by every model of its driver that reads it whole, with each
// case of the shared tables (DamagedNumberInputs: a letter for a decimal point, a NUL inside a
// number, a NUL, a letter and a control byte for a number's first and last digit, a NUL at the
// start of a field, a NUL in a name, a damaged label; DamagedNameInputs: each name and code of
// the clean job damaged where it stands). Each run gives the clean file's job, or is told to the
// host (a failure in words, or more rows told as unread) with a job that is a part of the clean
// one (JobPartDifference): never a quiet success with another job, never a told run whose job
// holds a name, a code or a number the clean job lacks there. The sweep prints its table by
// damage kind. A model that tells rows of the clean file already reads a file of another layout,
// where the damaged byte may fall in what it takes for a name: it is left out.
// GEMRA_ALL_OFFENDERS=1 lists every offending run, GEMRA_SWEEP_TRACE=<driver> every run of a driver.

#include "tests/support/ImportOutcome.h"
#include "tests/support/JobPart.h"
#include "tests/support/MangledInput.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "platform/storage/Stream.h"
#include "tools/drdtool/JobJson.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// What one import ended with, as drdtool tells it.
struct TOutcome {
    HRESULT hr = S_OK;
    QJsonObject job;
    QByteArray json;  // the job as compact JSON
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
    o.job = JobToJson(job);
    o.json = QJsonDocument(o.job).toJson(QJsonDocument::Compact);
    return o;
}

struct TDriverFixtures {
    const char* driver;
    std::vector<const char*> folders; // under tests/data
};

const std::vector<TDriverFixtures>& Drivers()
{
    static const std::vector<TDriverFixtures> drivers = {
        {"tsdrvGeotronics", {"geotronics"}}, {"tsdrvNikon", {"nikon"}},
        {"tsdrvOrvik", {"orvik", "gsi"}},    {"tsdrvOrvikB", {"gsi"}},
        {"tsdrvOthers", {"others"}},         {"tsdrvPardel", {"pardel", "gsi"}},
        {"tsdrvSokkia", {"sokkia"}},         {"tsdrvTopcon", {"topcon"}},
        {"tsdrvTrimble", {"trimble"}},
    };
    return drivers;
}

// One model of a driver and a fixture it reads whole.
struct TCleanRead {
    const char* driver;
    int32_t model; // from 1
    QString fixture; // folder/name
    QByteArray bytes;
    TOutcome clean;
};

// Calls visit with every model and fixture of every driver whose clean read tells nothing, the
// model ready to read again.
void ForEachCleanRead(const std::function<void(TDRHostImp&, IDRModelInterface*, const TCleanRead&)>& visit)
{
    const QString lang = TestBinDir() + QStringLiteral("/Lang");
    for (const TDriverFixtures& d : Drivers()) {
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
                TCleanRead r{d.driver, 0, QString::fromLatin1(folder) + u'/' + name, f.readAll(), {}};
                for (int32_t m = 0; m < models; ++m) {
                    TSmartRef<IDRModelInterface> model;
                    ASSERT_EQ(loader.Driver()->GetModel(m, model.Put()), S_OK);
                    r.model = m + 1;
                    r.clean = Import(*host, model.Get(), r.bytes);
                    // only the models that read the fixture whole
                    if (FAILED(r.clean.hr) || r.clean.told > 0)
                        continue;
                    visit(*host, model.Get(), r);
                }
            }
        }
    }
}

bool Told(const TOutcome& clean, const TOutcome& o)
{
    return (FAILED(o.hr) && !o.failure.isEmpty()) || o.told > clean.told;
}

bool Identical(const TOutcome& clean, const TOutcome& o)
{
    return o.hr == clean.hr && o.json == clean.json && o.told == clean.told;
}

// The sweep's count of one damage kind.
struct TTally {
    int runs = 0, identical = 0, toldPart = 0, toldLacks = 0, silent = 0;
};

class TDamageTable {
public:
    // Judges one run against the clean read; false for an offender.
    bool Add(const TCleanRead& r, const TMangledInput& c, const TOutcome& o)
    {
        auto [it, added] = m_tally.try_emplace(c.label);
        if (added)
            m_kinds.push_back(c.label);
        TTally& t = it->second;
        ++t.runs;
        if (const char* trace = std::getenv("GEMRA_SWEEP_TRACE"); trace && QLatin1String(trace) == QLatin1String(r.driver))
            std::printf("%d %s %s (%s): %s %lld\n", r.model, qPrintable(r.fixture), qPrintable(c.label),
                        qPrintable(c.place), Identical(r.clean, o) ? "identical" : Told(r.clean, o) ? "told" : "silent",
                        (long long)o.told);
        if (Identical(r.clean, o)) {
            ++t.identical;
            return true;
        }
        const QString why = JobPartDifference(o.job, r.clean.job);
        QString offence;
        if (Told(r.clean, o)) {
            if (why.isEmpty()) {
                ++t.toldPart;
                return true;
            }
            ++t.toldLacks;
            offence = QStringLiteral("told, but ") + why;
        } else {
            ++t.silent;
            offence = QStringLiteral("nothing told (exit %1, %2 told): %3")
                          .arg(FAILED(o.hr) ? QStringLiteral("failure without words") : QStringLiteral("success"))
                          .arg(o.told)
                          .arg(why.isEmpty() ? QStringLiteral("a part of the clean job") : why);
        }
        ++m_offences;
        ++m_byDriver[QLatin1String(r.driver)][Told(r.clean, o) ? 0 : 1];
        if (m_offenders.size() < 25 || std::getenv("GEMRA_ALL_OFFENDERS"))
            m_offenders.push_back(QStringLiteral("%1 model %2, %3, %4%5: %6")
                                      .arg(QLatin1String(r.driver))
                                      .arg(r.model)
                                      .arg(r.fixture, c.label,
                                           c.place.isEmpty() ? QString() : QString(QStringLiteral(" (") + c.place + u')'),
                                           offence));
        return false;
    }

    QString Text() const
    {
        QString text = QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                           .arg(QStringLiteral("damage kind"), -56)
                           .arg(QStringLiteral("runs"), 6)
                           .arg(QStringLiteral("identical"), 9)
                           .arg(QStringLiteral("told, part"), 10)
                           .arg(QStringLiteral("told, lacks"), 11)
                           .arg(QStringLiteral("silent"), 6);
        TTally all;
        const auto row = [&text](const QString& kind, const TTally& t) {
            text += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                        .arg(kind, -56)
                        .arg(t.runs, 6)
                        .arg(t.identical, 9)
                        .arg(t.toldPart, 10)
                        .arg(t.toldLacks, 11)
                        .arg(t.silent, 6);
        };
        for (const QString& kind : m_kinds) {
            const TTally& t = m_tally.at(kind);
            row(kind, t);
            all.runs += t.runs;
            all.identical += t.identical;
            all.toldPart += t.toldPart;
            all.toldLacks += t.toldLacks;
            all.silent += t.silent;
        }
        row(QStringLiteral("all"), all);
        // whose readers the offences are, for the helpers that mend them
        for (const auto& [driver, n] : m_byDriver)
            text += QStringLiteral("%1 told, lacks %2, silent %3\n").arg(driver, -56).arg(n[0], 6).arg(n[1], 6);
        return text;
    }

    size_t Kinds() const { return m_kinds.size(); }
    int Runs() const
    {
        int n = 0;
        for (const auto& [kind, t] : m_tally)
            n += t.runs;
        return n;
    }
    int Offences() const { return m_offences; }
    QString Offenders() const
    {
        QString text;
        for (const QString& o : m_offenders)
            text += QStringLiteral("  ") + o + u'\n';
        if (m_offences > int(m_offenders.size()))
            text += QStringLiteral("  ... and %1 more\n").arg(m_offences - int(m_offenders.size()));
        return text;
    }

private:
    std::vector<QString> m_kinds; // in the order they first ran
    std::map<QString, TTally> m_tally;
    std::vector<QString> m_offenders;
    std::map<QString, std::array<int, 2>> m_byDriver; // told with what the clean job lacks, silent
    int m_offences = 0;
};

// Places of each name and code kind a fixture gives at most (one of every sort of place always):
// every place of the project's fixtures, while the sweep stays within a minute.
constexpr size_t kNamePlacesPerKind = 400;

} // namespace

TEST(DamagedNumbers, AreToldOrLeaveTheCleanJob)
{
    TDamageTable table;
    ForEachCleanRead([&](TDRHostImp& host, IDRModelInterface* model, const TCleanRead& r) {
        std::vector<TMangledInput> cases = DamagedNumberInputs(r.bytes);
        for (TMangledInput& c : DamagedNameInputs(r.bytes, JobNamesAndCodes(r.clean.job), kNamePlacesPerKind))
            cases.push_back(std::move(c));
        for (const TMangledInput& c : cases)
            table.Add(r, c, Import(host, model, c.bytes));
    });
    std::printf("\n%s\n", qPrintable(table.Text()));
    EXPECT_EQ(table.Offences(), 0) << "runs told with what the clean job lacks, or not told at all:\n"
                                   << qPrintable(table.Offenders());
    // the tables reach every driver's fixtures: a table left empty by a moved folder proves nothing
    EXPECT_GT(table.Runs(), 5000);
    EXPECT_EQ(table.Kinds(), 14u);
}

// What a memory card or a transfer leaves after the data is no damage; a row of NULs between the
// rows is, and so is a NUL for the data's last character: neither is taken for the fill.
TEST(DamagedNumbers, PaddingAfterTheDataIsNoDamage)
{
    int runs = 0, inside = 0;
    QStringList offenders;
    std::map<QByteArray, TOutcome> cleanOf;
    ForEachCleanRead([&](TDRHostImp& host, IDRModelInterface* model, const TCleanRead& r) {
        cleanOf.clear();
        const QString at = QStringLiteral("%1 model %2, %3").arg(QLatin1String(r.driver)).arg(r.model).arg(r.fixture);
        for (const TPaddedInput& c : PaddedInputs(r.bytes)) {
            ++runs;
            auto it = cleanOf.find(c.clean);
            if (it == cleanOf.end())
                it = cleanOf.emplace(c.clean, c.clean == r.bytes ? r.clean : Import(host, model, c.clean)).first;
            const TOutcome o = Import(host, model, c.padded.bytes);
            if (!Identical(it->second, o))
                offenders << QStringLiteral("%1, %2: %3 told, %4")
                                 .arg(at, c.padded.label)
                                 .arg(o.told)
                                 .arg(o.json == it->second.json ? QStringLiteral("the same job")
                                                                : JobPartDifference(o.job, it->second.job));
        }
        for (const TMangledInput& nuls : {NulRowInside(r.bytes), NulForTheLastCharacter(r.bytes)})
            if (nuls.bytes != r.bytes) {
                ++inside;
                const TOutcome o = Import(host, model, nuls.bytes);
                if (!Told(r.clean, o) && !Identical(r.clean, o))
                    offenders << QStringLiteral("%1, %2: nothing told").arg(at, nuls.label);
            }
    });
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " of " << runs + inside << " runs:\n"
                                     << qPrintable(offenders.mid(0, 25).join(u'\n'));
    EXPECT_GT(runs, 1000);
    EXPECT_GT(inside, 200);
}

namespace {

QJsonObject Parsed(const char* json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object();
}

} // namespace

// The comparison finds what a damaged row moved onto a neighbour, and lets pass what it only
// left out.
TEST(JobPart, FindsWhatMovedOrWasCut)
{
    const QJsonObject clean = Parsed(R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[
        {"name":"A","code":"","values":{},"instrumentHeight":1.5,"observations":[
            {"name":"P1","code":"TREE","values":{"7":100.0,"8":50.0}},
            {"name":"P2","code":"","values":{"7":200.0,"8":60.0}}]},
        {"name":"B","code":"PILLAR","values":{},"instrumentHeight":1.6,"observations":[
            {"name":"P3","code":"","values":{"7":300.0,"8":70.0}}]}],
        "knownPoints":[{"name":"K1","code":"FENCE","values":{"37":1000.0}},{"name":"K2","code":"","values":{"37":2000.0}}],
        "resections":[]})");
    struct TCase {
        const char* what;
        const char* damaged;
        bool part;
    };
    const TCase cases[] = {
        {"the clean job", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[
            {"name":"A","code":"","values":{},"instrumentHeight":1.5,"observations":[
                {"name":"P1","code":"TREE","values":{"7":100.0,"8":50.0}},
                {"name":"P2","code":"","values":{"7":200.0,"8":60.0}}]},
            {"name":"B","code":"PILLAR","values":{},"instrumentHeight":1.6,"observations":[
                {"name":"P3","code":"","values":{"7":300.0,"8":70.0}}]}],
            "knownPoints":[{"name":"K1","code":"FENCE","values":{"37":1000.0}},{"name":"K2","code":"","values":{"37":2000.0}}],
            "resections":[]})",
         true},
        {"a damaged station keeps its place and its readings, a point and a value left out",
         R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[
            {"name":"A","code":"","values":{},"instrumentHeight":1.5,"observations":[
                {"name":"P2","code":"","values":{"7":200.0}}]},
            {"name":"","code":"","values":{},"damaged":true,"instrumentHeight":null,"observations":[
                {"name":"P3","code":"","values":{"7":300.0,"8":70.0}}]}],
            "knownPoints":[{"name":"","code":"","values":{"37":2000.0}}],"resections":[]})",
         true},
        {"a reading moved to the station before", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[
            {"name":"A","code":"","values":{},"instrumentHeight":1.5,"observations":[
                {"name":"P1","code":"TREE","values":{"7":100.0,"8":50.0}},
                {"name":"P2","code":"","values":{"7":200.0,"8":60.0}},
                {"name":"P3","code":"","values":{"7":300.0,"8":70.0}}]}],
            "knownPoints":[],"resections":[]})",
         false},
        {"a station dropped, the next one in its place", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,
            "stations":[{"name":"B","code":"PILLAR","values":{},"instrumentHeight":1.6,"observations":[]}],
            "knownPoints":[],"resections":[]})",
         false},
        {"a code moved to the next point", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[
            {"name":"A","code":"","values":{},"observations":[{"name":"P2","code":"TREE","values":{}}]}],
            "knownPoints":[],"resections":[]})",
         false},
        {"a known point's code moved to the next", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,
            "stations":[],"knownPoints":[{"name":"K2","code":"FENCE","values":{"37":2000.0}}],"resections":[]})",
         false},
        {"a cut name", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[
            {"name":"A","code":"","values":{},"observations":[{"name":"P","code":"","values":{"7":200.0}}]}],
            "knownPoints":[],"resections":[]})",
         false},
        {"a cut code", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[{"name":"A","code":"",
            "values":{},"observations":[]},{"name":"B","code":"PIL","values":{},"observations":[]}],
            "knownPoints":[],"resections":[]})",
         false},
        {"a value carried over from a neighbour", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[
            {"name":"A","code":"","values":{},"observations":[{"name":"P2","code":"","values":{"7":100.0}}]}],
            "knownPoints":[],"resections":[]})",
         false},
        {"an instrument height of the station before", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,
            "stations":[{"name":"A","values":{},"observations":[]},{"name":"","values":{},"instrumentHeight":1.5,
            "observations":[]}],"knownPoints":[],"resections":[]})",
         false},
        {"a number read as its part", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[],
            "knownPoints":[{"name":"K1","code":"FENCE","values":{"37":0.0}}],"resections":[]})",
         false},
        {"points in another order", R"({"jobName":"J","coordinateOrder":0,"angleUnit":1,"stations":[],
            "knownPoints":[{"name":"K2","values":{}},{"name":"K1","values":{}}],"resections":[]})",
         false},
    };
    for (const TCase& c : cases) {
        const QString why = JobPartDifference(Parsed(c.damaged), clean);
        EXPECT_EQ(why.isEmpty(), c.part) << c.what << ": " << qPrintable(why);
    }
}
