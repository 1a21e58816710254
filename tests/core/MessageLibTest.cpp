/*
 * Checks the loading of message files, in which a line holds an id, a tab and a text with
 * backslash escapes. Small files written to a temporary folder cover the odd cases, and the
 * shipped language files are compared with a second, character by character reader written here.
 * The helpers turn a failed load into an empty reference and a missing message into a fixed marker
 * text, so the tables can state an absent message as an expected value.
 */
#include "platform/core/MessageLib.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

TEST(MessageLib, ReadsIdsEscapesAndCommentsThroughTheFactory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BrevantSuite.ITA");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four lines count here: 100, 101, 102 with an empty text, and 103, which ends in a bare line
    // feed. The comment, the second 100 and the line whose id is no number add nothing to the
    // count.
    f.write("# comment\r\n100\tApri progetto\r\n101\tRiga uno\\nRiga due\\t\\\\fine\r\n"
            "100\tsecond one is ignored\r\nnot-an-id\tx\r\n102\t\r\n103\tCitt\xC3\xA0\n");
    f.close();

    TSmartRef<IBrvMessageLib> lib;
    ASSERT_EQ(brvCoreKAllocIntf(std::string_view("{26B432D7-BD3F-45A7-92CE-757B24F26779}"), lib.PutVoid()), S_OK);
    ASSERT_EQ(lib->LoadMessages(path.toStdU16String().c_str()), S_OK);
    EXPECT_EQ(lib->GetMessageCount(), 4);
    CLWideStr t;
    EXPECT_EQ(lib->GetMessageText(100, t), S_OK);
    EXPECT_EQ(t.ToQString(), "Apri progetto");
    lib->GetMessageText(101, t);
    EXPECT_EQ(t.ToQString(), "Riga uno\nRiga due\t\\fine");
    lib->GetMessageText(103, t);
    EXPECT_EQ(t.ToQString(), QString::fromUtf8("Citt\xC3\xA0"));
    // An empty text is still a message: 102 gives S_OK and an empty string, while the absent id
    // 999 gives S_FALSE.
    EXPECT_EQ(lib->GetMessageText(102, t), S_OK);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(lib->GetMessageText(999, t), S_FALSE);

    // Six units hold five characters and the closing zero. An unknown id returns 1 and leaves an
    // empty string, not the text of the call before.
    char16_t buf[6];
    EXPECT_EQ(msglibGetMsg(lib.Get(), 100, buf, 6), 0);
    EXPECT_EQ(std::u16string(buf), u"Apri ") << "cut to the buffer, always zero-ended";
    EXPECT_EQ(msglibGetMsg(lib.Get(), 999, buf, 6), 1);
    EXPECT_EQ(buf[0], 0);

    EXPECT_EQ(lib->LoadMessages(dir.filePath("missing.ENG").toStdU16String().c_str()), STG_E_FILENOTFOUND);
    EXPECT_EQ(lib->GetMessageCount(), 4) << "a failed load keeps the old messages";
}

TEST(MessageLib, ExtensionsByLanguageId)
{
    EXPECT_STREQ(msglibGetStdFileExtByLCID(1040), "ITA");
    EXPECT_STREQ(msglibGetStdFileExtByLCID(1033), "ENG");
    EXPECT_STREQ(msglibGetStdFileExtByLCID(1031), "DEU");
    EXPECT_STREQ(msglibGetStdFileExtByLCID(1036), "FRA");
    EXPECT_STREQ(msglibGetStdFileExtByLCID(3082), "ESP");
    EXPECT_STREQ(msglibGetStdFileExtByLCID(1049), "");
}

namespace {

TSmartRef<IBrvMessageLib> LoadBytes(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("Messages.ENG");
    QFile f(path);
    // The cases of a table share one file name, so each write has to replace the whole of the file
    // before it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    f.close();
    TSmartRef<IBrvMessageLib> lib = CreateMessageLib();
    if (lib->LoadMessages(path.toStdU16String().c_str()) != S_OK)
        return {};
    return lib;
}

QString TextOf(IBrvMessageLib* lib, int32_t id)
{
    CLWideStr t;
    if (lib->GetMessageText(id, t) != S_OK)
        return QStringLiteral("<none>");
    return t.ToQString();
}

// The reading of a file, one character at a time: what every text must come out as.
std::map<int32_t, QString> ReadCharByChar(const QByteArray& raw)
{
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    std::map<int32_t, QString> out;
    for (const QString& l : QString::fromUtf8(bytes).split(u'\n')) {
        QString line = l;
        // Only one carriage return goes, so a line that ends in two keeps the first as part of its
        // text.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf(u'\t');
        // The test tab <= 0 covers both a line without a tab (-1) and a line with nothing before
        // it (0).
        if (line.startsWith(u'#') || tab <= 0)
            continue;
        bool ok = false;
        const int id = line.left(tab).trimmed().toInt(&ok);
        // toInt clears ok for letters and for values beyond the range of int. An id already stored
        // is skipped, so its first text stays.
        if (!ok || out.count(id))
            continue;
        QString text;
        for (qsizetype i = tab + 1; i < line.size(); ++i) {
            const QChar c = line[i];
            // A null QChar marks the end of the line, so a backslash in last place matches no
            // escape and is kept.
            const QChar n = i + 1 < line.size() ? line[i + 1] : QChar();
            if (c == u'\\' && (n == u'n' || n == u't' || n == u'\\')) {
                text += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : QChar(u'\\');
                ++i;
            } else {
                text += c;
            }
        }
        out[id] = text;
    }
    return out;
}

} // namespace

TEST(MessageLib, TextsWithEscapesLineEndsAndOddLinesComeOutWhole)
{
    struct Case {
        const char* name;
        QByteArray file;
        int32_t id;
        QString text;
    };
    // The out-of-range id is looked up under its value modulo 2^32, which is 1215752191, so a
    // reader that let the number wrap round would be caught storing the text there.
    const Case cases[] = {
        {"escape at the start", "7\t\\nx\n", 7, "\nx"},
        {"escape at the end", "7\tx\\t\n", 7, "x\t"},
        {"escapes side by side", "7\t\\\\\\n\\t\n", 7, "\\\n\t"},
        {"an escaped backslash before n", "7\ta\\\\nb\n", 7, "a\\nb"},
        {"a backslash that escapes nothing", "7\tC:\\dati\\x\n", 7, "C:\\dati\\x"},
        {"a lone backslash at the end", "7\tfine\\\n", 7, "fine\\"},
        {"a lone backslash at the end of the file", "7\tfine\\", 7, "fine\\"},
        {"no line end at the end of the file", "7\tultima", 7, "ultima"},
        {"a tab inside the text", "7\ta\tb\n", 7, "a\tb"},
        {"spaces round the id", "  7 \tx\n", 7, "x"},
        {"a signed id", "+7\tx\n", 7, "x"},
        {"an id with leading zeros", "0007\tx\n", 7, "x"},
        {"a long id", "1234567890\tx\n", 1234567890, "x"},
        {"an id out of range", "99999999999\tx\n", int32_t(99999999999 % 4294967296), "<none>"},
        {"an id with letters", "7a\tx\n", 7, "<none>"},
        {"a byte order mark", "\xEF\xBB\xBF" "7\tx\r\n", 7, "x"},
        {"a carriage return inside a line stays", "7\ta\rb\n", 7, "a\rb"},
        {"carriage return line ends only: one line", "7\ta\r8\tb\r", 7, "a\r8\tb"},
        {"two line ends", "7\ta\r\r\n", 7, "a\r"},
        {"the first of two texts of an id", "7\tuno\n7\tdue\n", 7, "uno"},
        {"a comment line", "#7\tx\n", 7, "<none>"},
        {"a line without an id", "\tx\n", 0, "<none>"},
        {"a text of non-Latin letters", "7\t\xE2\x82\xAC \xCE\xB1\\n\xF0\x9F\x93\x90\n", 7,
         QString::fromUtf8("\xE2\x82\xAC \xCE\xB1\n\xF0\x9F\x93\x90")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSmartRef<IBrvMessageLib> lib = LoadBytes(dir, c.file);
        ASSERT_TRUE(lib);
        EXPECT_EQ(TextOf(lib.Get(), c.id), c.text);
    }
}

TEST(MessageLib, EveryTextOfTheShippedFilesReadsAsCharacterByCharacter)
{
    for (const char* name : {"BrevantSuite.ITA", "BrevantSuite.ENG"}) {
        SCOPED_TRACE(name);
        QFile f(QStringLiteral(GEMRA_SOURCE_DIR "/resources/Lang/") + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const std::map<int32_t, QString> expected = ReadCharByChar(bytes);
        // Without this bound an empty or misread file would pass, as the loop below would have
        // nothing to compare.
        ASSERT_GT(expected.size(), 1000u);
        TSmartRef<IBrvMessageLib> lib = CreateMessageLib();
        ASSERT_EQ(lib->LoadMessages(f.fileName().toStdU16String().c_str()), S_OK);
        EXPECT_EQ(lib->GetMessageCount(), int32_t(expected.size()));
        int wrong = 0;
        // Every mismatch is counted but only the first five are printed, so a reader that gets all
        // texts wrong doesn't flood the log.
        for (const auto& [id, text] : expected)
            if (TextOf(lib.Get(), id) != text && ++wrong <= 5)
                ADD_FAILURE() << "message " << id << ": " << TextOf(lib.Get(), id).toStdString();
        EXPECT_EQ(wrong, 0);
    }
}
