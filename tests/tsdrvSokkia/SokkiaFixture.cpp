/*
 * Loads the driver against a fresh host for each test and runs bytes through it. Import and Export
 * each open a new session by model number and work on memory streams. The free helpers read
 * fixture files and turn job values into plain types for comparison.
 */
#include "tests/tsdrvSokkia/SokkiaFixture.h"

#include "tools/drdtool/JobJson.h"

#include <QFile>

int32_t SokkiaModelIndex(int32_t model)
{
    // The array position is the result, so model 12 gives 11.
    static const int32_t order[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 9, 12, 13, 14, 15, 16, 17};
    for (int32_t i = 0; i < int32_t(std::size(order)); ++i)
        if (order[i] == model)
            return i;
    return -1;
}

int32_t SokkiaFormatKind(int32_t model)
{
    // Indexed by model number, not list place, so entry 0 is filler: model 11 gives 6.
    static const int32_t kinds[] = {0, 1, 1, 1, 1, 2, 3, 4, 5, 7, 8, 6, 9, 1, 4, 1, 1, 4};
    return model >= 1 && model <= 17 ? kinds[model] : 0;
}

void SokkiaDriverTest::SetUp()
{
    host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    const QString lang = TestBinDir() + QStringLiteral("/Lang");
    // A failure here returns before driver is set, and gtest then skips the test body.
    ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvSokkia.drd"), host.Get(), &lang, 1040))
        << qPrintable(loader.Error());
    driver = loader.Driver();
}

TSmartRef<IDRInterface> SokkiaDriverTest::Session(int32_t model)
{
    TSmartRef<IDRModelInterface> m;
    EXPECT_EQ(driver->GetModel(SokkiaModelIndex(model), m.Put()), S_OK) << model;
    TSmartRef<IDRInterface> s;
    // The check above doesn't stop the test, so a refused model yields a null session, which
    // Import and Export report as E_FAIL.
    if (m) {
        SessionId id{};
        EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
    }
    return s;
}

HRESULT SokkiaDriverTest::Import(int32_t model, const QByteArray& bytes, TDRJobImp& job)
{
    const auto s = Session(model);
    if (!s)
        return E_FAIL;
    const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return s->Import(nullptr, stream.Get(), &job, 0);
}

QByteArray SokkiaDriverTest::Export(int32_t model, IDRJob& job, HRESULT* hr)
{
    const auto s = Session(model);
    const auto stream = CreateMemoryStream();
    const HRESULT r = s ? s->Export(nullptr, stream.Get(), &job, 0) : E_FAIL;
    if (hr)
        *hr = r;
    const std::vector<uint8_t>* bytes = MemoryStreamBytes(stream.Get());
    return bytes ? QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())) : QByteArray();
}

QByteArray SokkiaFixture(const char* name)
{
    QFile f(TestDataDir() + QStringLiteral("/sokkia/") + QLatin1String(name));
    // Not fatal: a file that can't be opened fails the test but still returns an empty array.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

double Value(const TDRObjectData& d, int32_t attribute)
{
    return d.values.Get(attribute);
}

QString Name(const TDRObjectData& d)
{
    return d.name.ToQString();
}

QString Code(const TDRObjectData& d)
{
    return d.code.ToQString();
}

QJsonObject JobJson(const TDRJobImp& job)
{
    return JobToJson(job);
}
