#pragma once
// An installed driver loaded as a host loads it, for the tests of a driver whose list index is
// its model number less one: sessions by model, imports and exports over memory streams, and the
// job read back as drdtool prints it.

#include "platform/storage/Stream.h"
#include "tests/support/TestEnv.h"
#include "tools/drdtool/DrHost.h"
#include "tools/drdtool/DrJob.h"
#include "tools/drdtool/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

inline double GonToRad(double g)
{
    return g * std::numbers::pi / 200.0;
}

class DriverFixture : public ::testing::Test {
protected:
    explicit DriverFixture(const char* driver, const char* dataFolder) : m_driver(driver), m_data(dataFolder) {}
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(
            loader.Load(TestBinDir() + QStringLiteral("/DRD/") + QLatin1String(m_driver) + QStringLiteral(".drd"),
                        host.Get(), &lang, 1033))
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
        if (m)
            EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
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
            EXPECT_EQ(r, S_OK) << "model " << model;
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
