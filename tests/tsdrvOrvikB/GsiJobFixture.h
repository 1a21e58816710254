/*
 * Gives a test the loaded driver, a host that counts what imports pass over, and helpers that turn
 * bytes or a data file into a job and a job back into bytes. SetUp prepares the settings folder
 * first and loads the driver last. Import and Export open a fresh session for the call, while the
 * host lives for the whole test, so its counts add up from one import to the next.
 */
#pragma once
// The installed tsdrvOrvikB driver, loaded once a test, with sessions to import and export
// through and a settings folder of its own for OrvikB.ini.

#include "platform/storage/Stream.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

class GsiJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        settings = TestHome() + QStringLiteral("/gsi-settings");
        QDir().mkpath(settings);
        // An OrvikB.ini left by an earlier test would change how this test's rows are read.
        QFile::remove(settings + QStringLiteral("/OrvikB.ini"));
        host->SetFolder(0, settings);
        host->SetFolder(1, TestHome() + QStringLiteral("/no-such-folder"));
        const QString lang = TestBinDir() + QStringLiteral("/Lang");
        ASSERT_TRUE(loader.Load(TestBinDir() + QStringLiteral("/DRD/tsdrvOrvikB.drd"), host.Get(), &lang, 1040))
            << qPrintable(loader.Error());
    }
    HRESULT Import(int32_t model, const QByteArray& bytes, TDRJobImp& job)
    {
        TSmartRef<IDRModelInterface> m;
        // Models count from 1 here and from 0 in GetModel, so model 3 is index 2, the one Export
        // uses.
        EXPECT_EQ(loader.Driver()->GetModel(model - 1, m.Put()), S_OK);
        SessionId id{};
        TSmartRef<IDRInterface> s;
        EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
        const auto stream = CreateMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return s->Import(nullptr, stream.Get(), &job, 0);
    }
    // The job written by the driver's Export, as bytes.
    QByteArray Export(TDRJobImp& job)
    {
        TSmartRef<IDRModelInterface> m;
        EXPECT_EQ(loader.Driver()->GetModel(2, m.Put()), S_OK);
        SessionId id{};
        TSmartRef<IDRInterface> s;
        EXPECT_EQ(m->CreateSession(id, s.Put()), S_OK);
        const auto stream = CreateMemoryStream();
        EXPECT_EQ(s->Export(nullptr, stream.Get(), &job, 0), S_OK);
        const auto* bytes = MemoryStreamBytes(stream.Get());
        return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }
    HRESULT ImportFile(int32_t model, const char* name, TDRJobImp& job)
    {
        QFile f(TestDataDir() + QStringLiteral("/gsi/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return Import(model, f.readAll(), job);
    }
    void WriteOptions(const QByteArray& text)
    {
        // Closed when f goes out of scope, so the text is on disk before the next import.
        QFile f(settings + QStringLiteral("/OrvikB.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Declared before loader and so destroyed after it, because the driver is loaded with a plain
    // pointer to this host.
    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    QString settings;
};
