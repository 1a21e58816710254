/*
 * Checks a text file writer whose one object offers lines, buffering control and raw UTF-8 blocks
 * through separate interfaces. Without buffering a write is in the file when the call returns;
 * with it, text may wait until Flush or until buffering is turned off, and Flush reports text that
 * was lost. The log mode is set before the file is opened, and the tests read the file back while
 * the writer still has it open.
 */
#include "platform/com/SmartRef.h"
#include "platform/core/TextFileWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

// The result points into s, so it's valid only while s lives unchanged. utf16() ends it with the
// zero that the writer's calls rely on.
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
    // Nine bytes are the first line alone: 4 for citt, 2 for the accented letter, then the space,
    // the digit and the line feed.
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
    // On Linux /dev/full opens normally but fails writes for lack of space, which gives a full
    // disk on demand.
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

// The UTF-8 a caller makes for the byte path is the writer's own: what Qt makes of the line,
// lone surrogates included, and lines written either way come out alike.
TEST(TextFileWriter, CallersUtf8IsTheWritersAndBothPathsMeetInOneFile)
{
    // These are the halves of a surrogate pair, used below alone, doubled and reversed. A lone
    // half has no valid UTF-8 form, so the writer must replace it just as toUtf8 does.
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
    const QString texts[] = {QString(),
                             QStringLiteral("plain, \"quoted\" 1.5"),
                             QStringLiteral("citt\u00e0 \u00b0 \u20ac \uffff"),
                             QStringLiteral("\U0001F600 and \U0010FFFF"),
                             QString(high) + QStringLiteral("x"),
                             QStringLiteral("end ") + high,
                             QString(low) + QStringLiteral("y"),
                             QString(high) + high + low,
                             QString(low) + high + QStringLiteral("\u00e8"),
                             QStringLiteral("a") + QChar(0) + QStringLiteral("b")};
    QByteArray expected;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mixed.txt"));
    auto w = NewWriter();
    auto bytes = w.As<IBrvTextFileWriterUtf8>();
    ASSERT_TRUE(bytes);
    ASSERT_EQ(w->SetLogMode(LOGMODE_FRESH), S_OK);
    ASSERT_EQ(w->OpenLogFile(U16(path)), S_OK);
    for (const QString& t : texts) {
        // Three bytes for each UTF-16 unit are always enough: a single unit takes at most 3, and a
        // surrogate pair takes 4 for its two units. TextFileUtf8To gets no buffer size and returns
        // the end of what it wrote, so the room must be there before the call and is cut to length
        // after it.
        std::string made(size_t(3 * t.size()), '\0');
        const std::u16string_view view(reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size()));
        made.resize(size_t(TextFileUtf8To(view, made.data()) - made.data()));
        EXPECT_EQ(QByteArray::fromStdString(made), t.toUtf8()) << t.size();
        // the same line through the byte path, split anywhere, and through the line path
        const size_t half = made.size() / 2;
        // The cut can fall inside a character, so WriteUtf8 must pass bytes on as they come and
        // not treat a block as complete text.
        ASSERT_EQ(bytes->WriteUtf8(made.data(), half), S_OK);
        made += TEXTFILE_LINE_END;
        ASSERT_EQ(bytes->WriteUtf8(made.data() + half, made.size() - half), S_OK);
        // WriteLogLine gets no length and would end the line at the embedded NUL, so that text
        // takes the byte path both times.
        if (!t.contains(QChar(0)))
            ASSERT_EQ(w->WriteLogLine(U16(t)), S_OK);
        else
            ASSERT_EQ(bytes->WriteUtf8(made.data(), made.size()), S_OK);
        expected += t.toUtf8() + '\n' + t.toUtf8() + '\n';
    }
    EXPECT_EQ(Read(path), expected); // unbuffered: every line is in the file already
    EXPECT_EQ(bytes->WriteUtf8(nullptr, 0), S_OK);
    EXPECT_EQ(bytes->WriteUtf8(nullptr, 3), E_FAIL);
}

TEST(TextFileWriter, ALostBlockIsReportedLikeALostLine)
{
    auto w = NewWriter();
    auto bytes = w.As<IBrvTextFileWriterUtf8>();
    EXPECT_EQ(bytes->WriteUtf8("x\n", 2), E_FAIL); // no file open
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full here";
    auto b = w.As<IBrvTextFileWriterBuffered>();
    ASSERT_EQ(w->SetLogMode(LOGMODE_FRESH), S_OK);
    ASSERT_EQ(w->OpenLogFile(u"/dev/full"), S_OK);
    ASSERT_EQ(b->SetBuffered(true), S_OK);
    const std::string block(256 * 1024, 'a');
    // The result isn't checked here because the loss may show at once or only later; either way
    // Flush has to report it.
    bytes->WriteUtf8(block.data(), block.size());
    EXPECT_EQ(b->Flush(), E_FAIL);
}

TEST(TextFileWriter, FlushWithoutAFileFails)
{
    auto w = NewWriter();
    EXPECT_EQ(w.As<IBrvTextFileWriterBuffered>()->Flush(), E_FAIL);
    EXPECT_EQ(w->WriteLogLine(u"x"), E_FAIL);
}

} // namespace
