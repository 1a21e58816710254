/*
 * Loads the Pardel driver into a new host before each test and runs its imports and exports over
 * memory streams. Import and Export each open a new session on the chosen model, while the host
 * lasts for the whole test. The lookups return borrowed pointers into the job, valid only while it
 * lives.
 */
#include "tests/tsdrvPardel/PardelFixture.h"

#include <QFile>

void PardelDriverTest::SetUp()
{
    host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    const QString lang = TestBinDir() + QStringLiteral("/Lang");
    ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvPardel.drd"), host.Get(), &lang, 1040))
        << qPrintable(loader.Error());
    driver = loader.Driver();
}

TSmartRef<IDRInterface> PardelDriverTest::Session(int32_t model)
{
    TSmartRef<IDRModelInterface> m;
    // Tests count models from 1 and the driver from 0, so model 9 asks for index 8.
    EXPECT_EQ(driver->GetModel(model - 1, m.Put()), S_OK) << model;
    TSmartRef<IDRInterface> s;
    if (m) {
        SessionId id{};
        EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
    }
    // Null after a failure; Import and Export turn that into E_FAIL.
    return s;
}

HRESULT PardelDriverTest::Import(int32_t model, const QByteArray& bytes, TDRJobImp& job)
{
    const auto s = Session(model);
    if (!s)
        return E_FAIL;
    const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return s->Import(nullptr, stream.Get(), &job, 0);
}

QByteArray PardelDriverTest::Export(int32_t model, IDRJob& job, uint32_t flags, HRESULT* hr)
{
    const auto s = Session(model);
    const auto stream = CreateMemoryStream();
    const HRESULT r = s ? s->Export(nullptr, stream.Get(), &job, flags) : E_FAIL;
    if (hr)
        *hr = r;
    // The bytes are returned even if the export failed, so only hr tells the two apart.
    const std::vector<uint8_t>* bytes = MemoryStreamBytes(stream.Get());
    return bytes ? QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())) : QByteArray();
}

QString PardelFixturePath(const char* name)
{
    return TestDataDir() + QStringLiteral("/pardel/") + QLatin1String(name);
}

QByteArray PardelFixture(const char* name)
{
    QFile f(PardelFixturePath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

QList<QByteArray> Lines(const QByteArray& bytes)
{
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty tail; the tail is dropped and each CR
    // chopped, leaving "a" and "b".
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

const TDRStationImp* StationNamed(const TDRJobImp& job, const char16_t* name)
{
    for (const auto& s : job.Stations())
        if (s->d.name.Str() == name)
            return s.Get();
    return nullptr;
}

const TDRKnownPointImp* KnownNamed(const TDRJobImp& job, const char16_t* name)
{
    for (const auto& k : job.KnownPoints())
        if (k->d.name.Str() == name)
            return k.Get();
    return nullptr;
}

// The first match in station order wins, and station is left untouched when nothing matches.
const TDRMeasuredPointImp* ObservationNamed(const TDRJobImp& job, const char16_t* name, const TDRStationImp** station)
{
    for (const auto& s : job.Stations())
        for (const auto& p : s->points)
            if (p->d.name.Str() == name) {
                if (station)
                    *station = s.Get();
                return p.Get();
            }
    return nullptr;
}

double Value(const TDRObjectData& d, int32_t attribute)
{
    return d.values.Get(attribute);
}
