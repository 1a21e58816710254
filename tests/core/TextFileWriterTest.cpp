#include "platform/com/SmartRef.h"
#include "platform/core/TextFileWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TSmartRef<IBrvTextFileWriter> NewWriter()
{
    TSmartRef<IBrvTextFileWriter> w;
    EXPECT_EQ(brvCoreKAllocIntf(IBrvTextFileWriter::iid, w.PutVoid()), S_OK);
    return w;
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

const char16_t* U16(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

TEST(TextFileWriter, EachLineReachesTheFileAtOnceUnlessBuffered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    auto w = NewWriter();
    ASSERT_EQ(w->SetLogMode(LOGMODE_FRESH), S_OK);
    ASSERT_EQ(w->OpenLogFile(U16(path)), S_OK);
    ASSERT_EQ(w->WriteLogLine(u"città 1"), S_OK);
    EXPECT_EQ(Read(path), QByteArray("citt\xc3\xa0 1\n")); // a log holds its lines before a crash

    auto b = w.As<IBrvTextFileWriterBuffered>();
    ASSERT_TRUE(b);
    ASSERT_EQ(b->SetBuffered(true), S_OK);
    ASSERT_EQ(w->WriteLogLine(u"2"), S_OK);
    EXPECT_EQ(Read(path).size(), 9); // still in the buffer
    ASSERT_EQ(b->Flush(), S_OK);
    EXPECT_EQ(Read(path), QByteArray("citt\xc3\xa0 1\n2\n"));
    // turning buffering off writes out what waits
    ASSERT_EQ(w->WriteLogLine(u"3"), S_OK);
    ASSERT_EQ(b->SetBuffered(false), S_OK);
    EXPECT_EQ(Read(path), QByteArray("citt\xc3\xa0 1\n2\n3\n"));
}

TEST(TextFileWriter, ALostBufferedLineIsReportedByFlush)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    auto w = NewWriter();
    auto b = w.As<IBrvTextFileWriterBuffered>();
    ASSERT_EQ(w->SetLogMode(LOGMODE_FRESH), S_OK);
    ASSERT_EQ(w->OpenLogFile(u"/dev/full"), S_OK);
    ASSERT_EQ(b->SetBuffered(true), S_OK);
    for (int i = 0; i < 3; ++i)
        w->WriteLogLine(u"a line that cannot be kept");
    EXPECT_EQ(b->Flush(), E_FAIL); // never a full disk reported as a written file
    EXPECT_EQ(b->Flush(), E_FAIL) << "the file stays incomplete";
}

TEST(TextFileWriter, FlushWithoutAFileFails)
{
    auto w = NewWriter();
    EXPECT_EQ(w.As<IBrvTextFileWriterBuffered>()->Flush(), E_FAIL);
    EXPECT_EQ(w->WriteLogLine(u"x"), E_FAIL);
}

} // namespace
