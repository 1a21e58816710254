#pragma once
// An installed driver loaded as a host loads it, for the tests of a driver whose list index is
// its model number less one: sessions by model, imports and exports over memory streams, and the
// job read back as drdtool prints it.

#include "platform/storage/Stream.h"
#include "tests/support/TestEnv.h"
#include "tests/support/ImportOutcome.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

inline double GonToRad(double g)
{
    return g * std::numbers::pi / 200.0;
}

class DriverFixture : public ::testing::Test {
protected:
    // driver: the module's name in bin/DRD; dataFolder: its folder under tests/data; lcid: the
    // language of the driver's messages.
    explicit DriverFixture(const char* driver, const char* dataFolder, int32_t lcid = 1033)
        : m_driver(driver), m_data(dataFolder), m_lcid(lcid)
    {
    }
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(
            loader.Load(TestBinDir() + QStringLiteral("/DRD/") + QLatin1String(m_driver) + QStringLiteral(".drd"),
                        host.Get(), &lang, m_lcid))
            << qPrintable(loader.Error());
        driver = loader.Driver();
    }
    TSmartRef<IDRModelInterface> Model(int32_t model)
    {
        TSmartRef<IDRModelInterface> m;
        EXPECT_EQ(driver->GetModel(model - 1, m.Put()), S_OK) << model;
        return m;
    }
    TSmartRef<IDRInterface> Session(int32_t model)
    {
        const auto m = Model(model);
        TSmartRef<IDRInterface> s;
        SessionId id{};
        if (m) {
            EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
        }
        return s;
    }
    HRESULT Import(int32_t model, const QByteArray& bytes, TDRJobImp& job)
    {
        const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        const auto s = Session(model);
        return s ? s->Import(nullptr, stream.Get(), &job, 0) : E_FAIL;
    }
    // Imports into a fresh job and gives it as JSON; hr gets the result (else it must be S_OK).
    QJsonObject ImportJson(int32_t model, const QByteArray& bytes, HRESULT* hr = nullptr)
    {
        TDRJobImp job;
        const HRESULT r = Import(model, bytes, job);
        if (hr)
            *hr = r;
        else
            EXPECT_TRUE(r == S_OK || NothingReadFailure(r, job)) << "model " << model;
        return JobToJson(job);
    }
    // The bytes written; hr gets the result.
    QByteArray Export(int32_t model, IDRJob& job, HRESULT* hr = nullptr)
    {
        const auto stream = CreateMemoryStream();
        const auto s = Session(model);
        const HRESULT r = s ? s->Export(nullptr, stream.Get(), &job, 0) : E_FAIL;
        if (hr)
            *hr = r;
        const auto* b = MemoryStreamBytes(stream.Get());
        return b ? QByteArray(reinterpret_cast<const char*>(b->data()), qsizetype(b->size())) : QByteArray();
    }
    // The bytes written and the result.
    HRESULT Export(int32_t model, IDRJob& job, QByteArray& bytes)
    {
        HRESULT hr = E_FAIL;
        bytes = Export(model, job, &hr);
        return hr;
    }
    // A job from a JSON fixture, as drdtool reads it.
    void LoadJob(const char* name, TDRJobImp& job) const
    {
        const QJsonDocument doc = QJsonDocument::fromJson(Fixture(name));
        QString error;
        ASSERT_TRUE(JobFromJson(doc.object(), job, &error)) << qPrintable(error);
    }
    QByteArray Fixture(const char* name) const
    {
        QFile f(DataPath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }
    QString DataPath(const char* name) const
    {
        return TestDataDir() + QLatin1Char('/') + QLatin1String(m_data) + QLatin1Char('/') + QLatin1String(name);
    }

    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    IDRDriverInterface* driver = nullptr;

private:
    const char* m_driver;
    const char* m_data;
    int32_t m_lcid;
};

// Parts of a job's JSON.
inline QJsonArray JsonStations(const QJsonObject& job)
{
    return job.value("stations").toArray();
}
inline QJsonObject JsonStation(const QJsonObject& job, int i)
{
    return JsonStations(job).at(i).toObject();
}
inline QJsonArray JsonObservations(const QJsonObject& job, int station)
{
    return JsonStation(job, station).value("observations").toArray();
}
inline QJsonObject JsonObservation(const QJsonObject& job, int station, int i)
{
    return JsonObservations(job, station).at(i).toObject();
}
inline QJsonArray JsonKnownPoints(const QJsonObject& job)
{
    return job.value("knownPoints").toArray();
}
inline QJsonObject JsonKnownPoint(const QJsonObject& job, int i)
{
    return JsonKnownPoints(job).at(i).toObject();
}
// A value by attribute id; NaN when the object has none.
inline double JsonValue(const QJsonObject& object, int attribute)
{
    const QJsonValue v = object.value("values").toObject().value(QString::number(attribute));
    return v.isDouble() ? v.toDouble() : std::nan("");
}
inline QString NameOf(const QJsonObject& object)
{
    return object.value("name").toString();
}
inline bool HasValue(const QJsonObject& object, int attribute)
{
    return object.value("values").toObject().contains(QString::number(attribute));
}

// The ids of a message file.
inline QSet<int> MessageFileIds(const QString& file)
{
    QSet<int> ids;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(file);
    for (const QByteArray& line : f.readAll().split('\n')) {
        bool ok = false;
        const int id = line.left(line.indexOf('\t')).toInt(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

// The names of a job's stations, their observations and its known points.
inline QStringList JobNames(const QJsonObject& job)
{
    QStringList names;
    for (const QJsonValue& st : JsonStations(job)) {
        names << st.toObject().value("name").toString();
        for (const QJsonValue& o : st.toObject().value("observations").toArray())
            names << o.toObject().value("name").toString();
    }
    for (const QJsonValue& k : JsonKnownPoints(job))
        names << k.toObject().value("name").toString();
    return names;
}
