#pragma once
// An installed driver loaded as a host loads it, with sessions by model number (model n at list
// place n - 1), imports and exports over memory streams, and the job as drdtool prints it.

#include "platform/storage/Stream.h"
#include "tests/support/TestEnv.h"
#include "tools/drdtool/DrHost.h"
#include "tools/drdtool/DrJob.h"
#include "tools/drdtool/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

inline double Gon(double g)
{
    return g * std::numbers::pi / 200.0;
}

class DriverFixture : public ::testing::Test {
protected:
    // driver: the module's name in bin/DRD; data: its folder under tests/data.
    DriverFixture(const char* driver, const char* data) : m_driver(driver), m_data(data) {}

    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/%1.drd").arg(QLatin1String(m_driver)), host.Get(),
                                &lang, 1040))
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
        TSmartRef<IDRInterface> s;
        SessionId id{};
        if (const auto m = Model(model)) {
            EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
        }
        return s;
    }
    HRESULT Import(int32_t model, const QByteArray& bytes, TDRJobImp& job)
    {
        const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return Session(model)->Import(nullptr, stream.Get(), &job, 0);
    }
    // Imports into a fresh job and gives it as JSON; hr gets the result (else S_OK is expected).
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
    HRESULT Export(int32_t model, TDRJobImp& job, QByteArray& bytes)
    {
        const auto stream = CreateMemoryStream();
        const HRESULT hr = Session(model)->Export(nullptr, stream.Get(), &job, 0);
        const auto* b = MemoryStreamBytes(stream.Get());
        bytes = QByteArray(reinterpret_cast<const char*>(b->data()), qsizetype(b->size()));
        return hr;
    }
    QString DataPath(const char* name) const
    {
        return TestDataDir() + QStringLiteral("/%1/").arg(QLatin1String(m_data)) + QLatin1String(name);
    }
    QByteArray Fixture(const char* name) const
    {
        QFile f(DataPath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }
    // A job from a JSON fixture, as drdtool reads it.
    void LoadJob(const char* name, TDRJobImp& job) const
    {
        const QJsonDocument doc = QJsonDocument::fromJson(Fixture(name));
        QString error;
        ASSERT_TRUE(JobFromJson(doc.object(), job, &error)) << qPrintable(error);
    }

    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    IDRDriverInterface* driver = nullptr;

private:
    const char* m_driver;
    const char* m_data;
};

// Parts of the job's JSON.
inline QJsonArray Stations(const QJsonObject& job)
{
    return job.value("stations").toArray();
}
inline QJsonObject StationAt(const QJsonObject& job, int i)
{
    return Stations(job).at(i).toObject();
}
inline QJsonArray Observations(const QJsonObject& job, int station)
{
    return StationAt(job, station).value("observations").toArray();
}
inline QJsonObject ObservationAt(const QJsonObject& job, int station, int i)
{
    return Observations(job, station).at(i).toObject();
}
inline QJsonArray KnownPoints(const QJsonObject& job)
{
    return job.value("knownPoints").toArray();
}
inline QJsonObject KnownPointAt(const QJsonObject& job, int i)
{
    return KnownPoints(job).at(i).toObject();
}
inline QString NameOf(const QJsonObject& object)
{
    return object.value("name").toString();
}
// A value by attribute id; NaN when the object has none.
inline double Value(const QJsonObject& object, int attribute)
{
    const QJsonValue v = object.value("values").toObject().value(QString::number(attribute));
    return v.isDouble() ? v.toDouble() : std::nan("");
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
