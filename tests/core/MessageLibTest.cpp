#include "platform/core/MessageLib.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(MessageLib, ReadsIdsEscapesAndCommentsThroughTheFactory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BrevantSuite.ITA");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
    EXPECT_EQ(lib->GetMessageText(102, t), S_OK);
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(lib->GetMessageText(999, t), S_FALSE);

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
