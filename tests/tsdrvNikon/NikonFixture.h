#pragma once
// The installed tsdrvNikon driver, loaded once a test, with sessions on any model number and the
// job read back as drdtool prints it.

#include "platform/storage/Stream.h"
#include "tests/support/ReadTable.h"
#include "tests/support/ImportOutcome.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"
#include "tools/drdtool/JobJson.h"

#include <QFile>
#include <QJsonArray>
#include <QStringList>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

// Model numbers in list order: from model 13 on, list index and number differ.
inline const int32_t kNikonModels[24] = {1,  2,  3,  4,  5,  6,  13, 14, 15, 16, 17, 18,
                                         19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

inline double Gon(double g)
{
    return g * std::numbers::pi / 200.0;
}

class NikonDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvNikon.drd"), host.Get(), &lang, 1040))
            << qPrintable(loader.Error());
        driver = loader.Driver();
    }
    static int32_t IndexOf(int32_t model)
    {
        for (int32_t i = 0; i < 24; ++i)
            if (kNikonModels[i] == model)
                return i;
        return -1;
    }
    TSmartRef<IDRInterface> Session(int32_t model)
    {
        TSmartRef<IDRModelInterface> m;
        EXPECT_EQ(driver->GetModel(IndexOf(model), m.Put()), S_OK) << model;
        SessionId id{};
        TSmartRef<IDRInterface> s;
        if (m) {
            EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
        }
        return s;
    }
    HRESULT Import(int32_t model, const QByteArray& bytes, TDRJobImp& job)
    {
        const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return Session(model)->Import(nullptr, stream.Get(), &job, 0);
    }
    // Imports into a fresh job and gives it as JSON; hr gets the result.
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
    HRESULT Export(int32_t model, TDRJobImp& job, QByteArray& bytes)
    {
        const auto stream = CreateMemoryStream();
        const HRESULT hr = Session(model)->Export(nullptr, stream.Get(), &job, 0);
        const auto* b = MemoryStreamBytes(stream.Get());
        bytes = QByteArray(reinterpret_cast<const char*>(b->data()), qsizetype(b->size()));
        return hr;
    }
    static QByteArray Fixture(const char* name)
    {
        QFile f(TestDataDir() + QStringLiteral("/nikon/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }
    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    IDRDriverInterface* driver = nullptr;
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

// The text with every '~' made a NUL.
inline QByteArray WithNuls(const char* text)
{
    QByteArray b(text);
    b.replace('~', '\0');
    return b;
}

// A file of 149-byte records: each the length byte and its text ('~' a NUL) padded with blanks,
// then the record "@" that ends the data.
inline QByteArray RecordFile(std::initializer_list<const char*> texts)
{
    QByteArray b;
    for (const char* t : texts) {
        QByteArray r(1, char(0x94));
        r += WithNuls(t).left(147);
        b += r + QByteArray(149 - r.size(), ' ');
    }
    return b + QByteArray(1, char(0x94)) + "@" + QByteArray(147, ' ');
}
