/*
 * Tests the language support in three layers: the expansion of '%' codes in a message, the loading
 * of a message file with its fall-backs, and the choice of language through Lang.ini and the
 * picker. The first layer works on texts alone, the others write files to disk and read the
 * outcome back through LoadLangString and the current id and extension. Those texts and that state
 * are shared between calls, so the order of loads and of UnloadMessageFile matters. Message boxes
 * and the end of the program are caught by hooks.
 */
#include "tests/app/AppTestEnv.h"

#include "app/core/LangSupport.h"

#include "platform/ini/IniFile.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

TEST(LangMessage, PlaceholderCodes)
{
    const char16_t* noText = nullptr;
    // A code is '%' with a letter, and for 'f' either a digit before it or ':' and a digit after
    // it. In "%f:9" the 9 is not accepted, so 7.0 prints as "7", the colon goes and the 9 stays,
    // which gives "79". In "%0f" 2.5 gives "2", as C rounds the exact half to the even digit.
    struct Case {
        const char* text;
        std::vector<TLangArg> args;
        QString expected;
    } cases[] = {
        {"100%% fatto", {}, "100% fatto"},
        {"a%sb", {QString("X")}, "aXb"},
        {"a%sb", {noText}, "ab"},
        {"%d/%d", {42, -7}, "42/-7"},
        {"%f:3 m", {1.23456}, "1.235 m"},
        {"%f:3 m", {UNDEFINED_REAL}, "NAN m"},
        {"%f:0", {2.0}, "2"},
        {"%f", {3.0}, "3"},
        {"%f:9", {7.0}, "79"}, // not a decimals digit: the character stays as text
        {"%f:", {7.0}, "7"},
        {"%5f", {2.5}, "2.50000"}, // C formatting
        {"%0f|%9f", {2.5, 1.0}, "2|1.000000000"},
        {"%3f", {1e46}, "NAN"},
        {"%3f", {std::numeric_limits<double>::quiet_NaN()}, "NAN"},
        {"%f:a", {UNDEFINED_REAL}, "NAN"},
        {"a%xb%", {}, "ab"}, // an unknown code and a final '%' drop out
        {"%7x", {}, "x"},    // a digit not followed by 'f' drops with the '%'
        {"%s=%f:2 (%d)", {QString("dist"), 12.345678, 3}, "dist=12.35 (3)"},
        {"%s %s", {QString("solo")}, "solo "}, // a code without a value gives nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandLangMessage(QString::fromUtf8(c.text), c.args), c.expected) << c.text;
    // the limit itself still prints
    EXPECT_NE(ExpandLangMessage(u"%0f", std::vector<TLangArg>{-1e45}), "NAN");
}

TEST(LangMessage, RealAndAngleCodesGiveTheNumberLibrarysTexts)
{
    const std::vector<TLangArg> args{PIGRE / 2, 1234.56789, 2.5};
    // The expected text is built with the number library itself, so the test holds whatever angle
    // format is in force and only fails when the message code formats differently.
    const QString expected =
        _Angle2StrW(PIGRE / 2) + "|" + _Double2StrDecW(1234.56789, 2) + "|" + _Double2StrDecW(2.5, 0);
    EXPECT_FALSE(_Angle2StrW(PIGRE / 2).isEmpty());
    EXPECT_EQ(ExpandLangMessage(u"%f:a|%f:2|%f", args), expected);
    EXPECT_EQ(ExpandLangMessage(u"%f:a|%f:2|%f", args, LANG_MESSAGE_MAX_A, true), expected) << "the 8-bit forms agree";
}

TEST(LangMessage, TextsAndExpansionsStopAt513Characters)
{
    // The limit falls on the text before its codes are read: 512 letters and "%s" make 514
    // characters, the cut leaves a lone '%' at the end, and that drops out.
    const QString longText(600, u'a');
    EXPECT_EQ(ExpandLangMessage(longText, {}).size(), 513);
    // a code cut by the limit is not expanded
    EXPECT_EQ(ExpandLangMessage(QString(512, u'a') + "%s", std::vector<TLangArg>{QString("XYZ")}), QString(512, u'a'));
    // Here the text is exactly 513 characters, so the code survives whole; the result then has
    // room for 2 more letters after the 511 and loses the Z.
    EXPECT_EQ(ExpandLangMessage(QString(511, u'a') + "%s", std::vector<TLangArg>{QString("XYZ")}),
              QString(511, u'a') + "XY");
    const QString big(400, u'b');
    // The limit holds for the whole result and not for each value: 400 + 400 characters are cut to
    // 513.
    EXPECT_EQ(ExpandLangMessage(u"%s%s", std::vector<TLangArg>{big, big}).size(), 513);
}

namespace {
// A language folder holding only the given message files, each knowing its own extension as id 1.
QString MakeLangFolder(const QString& root, const QStringList& exts)
{
    // Clears what an earlier case left under the same root, otherwise a fall-back could find a
    // file that the case says is absent.
    QDir(root).removeRecursively();
    QDir().mkpath(root);
    for (const QString& ext : exts)
        WriteTestFile(root + "/BrevantSuite." + ext,
                      "1\t" + ext.toUtf8() + "\n7\t%s: %d punti, %.2f m, %-4s|%5.1f%%\n");
    return root;
}
// The boxes shown ("text|caption") and the ends of the process asked for while it lives.
struct TStartUpWatch {
    TStartUpWatch()
    {
        // The answer is given at once and no window opens, so a test is never held up by a modal
        // box.
        oldBox = SetMsgBoxHook([this](const QString& text, const QString& caption, unsigned) {
            shown << text + u'|' + caption;
            return IDOK;
        });
        // Counting instead of ending the process lets LoadMessageFile return, so the test can look
        // at the state it leaves.
        oldEnd = SetMessageFileMissingHandler([this] { ++ended; });
    }
    // Both hooks capture this object, so they have to be replaced by the former ones before its
    // members are destroyed.
    ~TStartUpWatch()
    {
        SetMessageFileMissingHandler(oldEnd);
        SetMsgBoxHook(oldBox);
    }
    QStringList shown;
    int ended = 0;
    TMsgBoxHook oldBox;
    TMessageFileMissingHandler oldEnd;
};
} // namespace

TEST_F(AppFolderTest, MessageFileFallsBackToEnglishThenItalian)
{
    struct Case {
        QStringList present;
        int langId;
        QString ext;
    } cases[] = {
        {{"DEU", "ENG", "ITA"}, 1031, ".DEU"},
        {{"ENG", "ITA"}, 1031, ".ENG"},
        {{"ITA"}, 1031, ".ITA"},
        {{"ENG"}, 1036, ".ENG"},
        {{"ITA", "ENG"}, 1040, ".ITA"},
        {{"ITA", "ENG"}, 9999, ".ENG"}, // a language without a file name of its own
    };
    for (const Case& c : cases) {
        // Starts each case without texts, so that a look-up cannot be answered by the file of the
        // case before.
        UnloadMessageFile();
        const QString folder = MakeLangFolder(m_program + "LangCase", c.present);
        EXPECT_EQ(LoadMessageFile(folder, c.langId), 0);
        // The id stays the one asked for even when another language's file serves: 1031 with only
        // ITA present gives id 1031 and extension ".ITA".
        EXPECT_EQ(GetCurrentLangId(), c.langId);
        EXPECT_EQ(GetCurrentLangExt(), c.ext) << c.present.join(',').toStdString() << " " << c.langId;
        // Message 1 holds the extension its file was written with, so this proves which file was
        // really read and not just which one is reported.
        EXPECT_EQ(LoadLangString(1), c.ext.mid(1));
    }
}

TEST_F(AppFolderTest, NoMessageFileAtAllShowsTheFixedTextAndEndsThroughTheReplaceableRoutine)
{
    const QString folder = MakeLangFolder(m_program + "LangNone", {});
    const TStartUpWatch watch;
    LoadMessageFile(folder, 1033);
    EXPECT_EQ(watch.ended, 1);
    EXPECT_EQ(watch.shown, QStringList{"BrevantSuite : message file not found!|Error"});
    EXPECT_EQ(LoadLangString(1), "");
}

TEST_F(AppFolderTest, AMessageFileThatCannotBeReadIsNamedAndTheTextsInUseStay)
{
    // A folder in the file's place exists but cannot be read, by root as by anyone.
    const QString folder = MakeLangFolder(m_program + "LangBroken", {"ITA"});
    // Language 1033 wants the ENG file, and a folder of that name exists. The readable ITA file
    // beside it is not taken instead: the fall-back is for a file that is absent, not for one that
    // fails to read.
    ASSERT_TRUE(QDir().mkpath(folder + "/BrevantSuite.ENG"));
    const QString broken = "BrevantSuite : message file cannot be read!\n" +
                           QDir::toNativeSeparators(folder + "/BrevantSuite.ENG") + "|Error";
    TStartUpWatch watch;

    // At start-up: no texts at all, so the program ends as without a file.
    UnloadMessageFile();
    LoadMessageFile(folder, 1033);
    EXPECT_EQ(watch.shown, QStringList{broken});
    EXPECT_EQ(watch.ended, 1);

    // A later change of language keeps the texts and the language in use.
    UnloadMessageFile();
    // Only the boxes are cleared. The count of ends keeps its 1 from the start-up part, so finding
    // 1 again below means that the failed change did not end the program.
    watch.shown.clear();
    LoadMessageFile(folder, 1040);
    ASSERT_EQ(LoadLangString(1), "ITA");
    LoadMessageFile(folder, 1033);
    EXPECT_EQ(watch.shown, QStringList{broken});
    EXPECT_EQ(watch.ended, 1);
    EXPECT_EQ(LoadLangString(1), "ITA");
    EXPECT_EQ(GetCurrentLangId(), 1040);
    EXPECT_EQ(GetCurrentLangExt(), ".ITA");

    UnloadMessageFile();
}

TEST_F(AppFolderTest, FormatLangStringIsCPrintf)
{
    LoadMessageFile(MakeLangFolder(m_program + "LangFmt", {"ITA"}), 1040);
    // Full C formatting: "%-4s" pads "ab" to four places on the right, and "%5.1f" turns 99.94
    // into " 99.9" with a leading blank.
    EXPECT_EQ(FormatLangString(7, QString("Rilievo"), 12, 3.14159, "ab", 99.94),
              "Rilievo: 12 punti, 3.14 m, ab  | 99.9%");
    // The same message through the placeholder codes, which know no precision or flags: "%.2f"
    // loses "%." and leaves "2f", "%-4s" leaves "4s", and "%5.1f" loses "%5" and leaves ".1f".
    EXPECT_EQ(LoadLangMessage(HInstance, 7, QString("R"), 1, 2.0, "x", 1.0), "R: 1 punti, 2f m, 4s|.1f%");
    EXPECT_EQ(LoadLangMessage(nullptr, 7, QString("R")), "");
    EXPECT_EQ(LoadLangStringA(1), QByteArray("ITA"));
    EXPECT_EQ(LoadLangString(123456), "") << "a missing id reads as an empty text";
}

TEST_F(AppFolderTest, FirstLookUpLoadsItalianAndChoosingItalianLaterDoesNotReload)
{
    // -1 means that no language is loaded yet; the look-up below loads one by itself.
    EXPECT_EQ(GetCurrentLangId(), -1);
    const QString before = LoadLangString(1005);
    EXPECT_FALSE(before.isEmpty());
    EXPECT_EQ(GetCurrentLangId(), 1040);
    EXPECT_EQ(GetCurrentLangExt(), ".ITA");

    // the file changes on disk: a reload would show it
    WriteTestFile(m_program + "Lang/BrevantSuite.ITA", "1005\tcambiato\n");
    IniWriteString(GetAppFolder(10100) + "Lang.ini", "LINGUA", "ID", "it");
    // Preset to the opposite of the expected value, so the check proves that InitLanguage writes
    // the flag.
    bool cancelled = true;
    EXPECT_EQ(InitLanguage(nullptr, cancelled, false), 1040);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(LoadLangString(1005), before);
}

TEST(LangCodes, CodesMapToLanguageIdsWithoutRegardToCase)
{
    // A code without an entry ends on 1040 just as "it" does, so the result does not tell an
    // unknown or empty code from a choice of Italian.
    struct Case {
        const char* code;
        int id;
    } cases[] = {{"it", 1040}, {"EN", 1033}, {"en", 1033}, {"De", 1031}, {"fr", 1036},
                 {"ES", 3082}, {"pt", 1040}, {"", 1040},   {"xx", 1040}};
    for (const Case& c : cases)
        EXPECT_EQ(LangIdFromCode(c.code), c.id) << c.code;
}

TEST_F(AppFolderTest, LanguageFromLangIni)
{
    const QString langIni = GetAppFolder(10100) + "Lang.ini";
    // The last column is the ID found in Lang.ini afterwards: a choice already there keeps its
    // spelling, "EN" or "de", while a missing one is filled in with "it".
    struct Case {
        QByteArray ini;
        int langId;
        QString ext;
        QString written;
    } cases[] = {
        {"[LINGUA]\nID=EN\n", 1033, ".ENG", "EN"},
        {"[LINGUA]\nID=de\n", 1031, ".ENG", "de"}, // no German file: English
        {"[ELENCO]\n0=0\n", 1040, ".ITA", "it"},   // no choice and no list: Italian, no picker
        {"", 1040, ".ITA", "it"},
    };
    for (const Case& c : cases) {
        UnloadMessageFile();
        // An empty ini text stands for no file at all, so the file of the case before must go.
        QFile::remove(langIni);
        if (!c.ini.isEmpty())
            WriteTestFile(langIni, c.ini);
        bool cancelled = true;
        EXPECT_EQ(InitLanguage(nullptr, cancelled, false), c.langId) << c.ini.constData();
        EXPECT_FALSE(cancelled);
        EXPECT_EQ(GetCurrentLangExt(), c.ext);
        EXPECT_EQ(IniReadString(langIni, "LINGUA", "ID"), c.written);
    }
}

namespace {
// Under [ELENCO], key 0 gives the number of entries and each entry is a code in brackets with its
// name. The ID "xx" matches neither entry, so the picker comes up.
const QByteArray kPickerIni = "[LINGUA]\nID=xx\n[ELENCO]\n0=2\n1=[it]Italiano\n2=[en]English\n";
}

TEST_F(AppFolderTest, CancelledPickerGivesMinusOneAndChangesNothing)
{
    const QString langIni = GetAppFolder(10100) + "Lang.ini";
    WriteTestFile(langIni, kPickerIni);
    // Arranged before the call, because InitLanguage does not return while the picker is open.
    PressInModalDialog("btnCancel");
    bool cancelled = false;
    EXPECT_EQ(InitLanguage(nullptr, cancelled, false), -1);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(ReadTestFile(langIni), kPickerIni);
    EXPECT_EQ(GetCurrentLangId(), -1) << "no message file is loaded";
}

TEST_F(AppFolderTest, PickerChoiceIsKeptForTheUserAndTheInstallationTemplate)
{
    const QString langIni = GetAppFolder(10100) + "Lang.ini";
    WriteTestFile(langIni, kPickerIni);
    const QString templateIni = m_program + "to_doc_folder/Config/Lang.ini";
    WriteTestFile(templateIni, kPickerIni);
    // Position 1 is the second entry of the list, English, hence id 1033; position 0 further down
    // is Italian.
    PressInModalDialog("btnOk", 1);
    bool cancelled = true;
    EXPECT_EQ(InitLanguage(nullptr, cancelled, false), 1033);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(GetCurrentLangExt(), ".ENG");
    EXPECT_EQ(IniReadString(langIni, "LINGUA", "ID"), "en");
    EXPECT_EQ(IniReadString(templateIni, "LINGUA", "ID"), "en");
    EXPECT_EQ(LoadLangString(1005), "New project");

    // forced, the picker is shown even with a choice made
    PressInModalDialog("btnOk", 0);
    EXPECT_EQ(InitLanguage(nullptr, cancelled, true), 1040);
    EXPECT_EQ(IniReadString(langIni, "LINGUA", "ID"), "it");
}
