// Bad input never reaches the drawing: a clear message, nothing placed, nothing asked.

#include "tests/Fldbk/FldbkFixture.h"
#include "modules/Fldbk/FldbkJobPoints.h"
#include "modules/Fldbk/FldbkMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/cadengine/ICadManager.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <limits>

namespace {

QString WriteFile(const QString& name, const QByteArray& bytes)
{
    return WriteHomeFile(name, bytes);
}

} // namespace

TEST_F(FldbkTest, BadInputGivesAClearMessageAndPlacesNothing)
{
    const QString notADriver = WriteFile("broken.drd", "this is no library");
    const QString empty = WriteFile("empty.gsi", "");
    const QString big = TestHome() + "/big.gsi";
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(50ll * 1024 * 1024));
    }
    const QString unreadable =
        WriteFile("locked.gsi", "*110001+00000000000000K1 81..00+0000000000001000 82..00+0000000000002000 \n");
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    const bool canStillRead = QFile(unreadable).open(QIODevice::ReadOnly); // root reads everything
    const QString infinite = WriteFile("inf.txt", "KP A inf 2 3\nKP B 1 -inf 3\nKP C nan 1 1\n");
    const QString undefined = WriteFile("undef.txt", "KP A\nKP B -1e100 -1e100 0\nST S 1.5\n");
    const QString halfway = WriteFile("halfway.txt", "KP A 1 2 3\nKP B 4 5 6\nFAIL here\nKP C 7 8 9\n");

    struct Case {
        const char* what;
        QString driver;
        int model;
        QString file;
        const char* message;
    } cases[] = {
        {"driver that does not load", notADriver, 0, Gsi("station_job.gsi"), "could not be loaded"},
        {"missing driver", TestHome() + "/none.drd", 0, Gsi("station_job.gsi"), "could not be loaded"},
        {"model out of range", OrvikB(), 15, Gsi("station_job.gsi"), "has no model 16"},
        {"negative model", OrvikB(), -1, Gsi("station_job.gsi"), "has no model 0"},
        {"missing file", OrvikB(), 2, TestHome() + "/none.gsi", "does not exist"},
        {"empty file", OrvikB(), 2, empty, "is empty"},
        {"50 MB file", OrvikB(), 2, big, "too large"},
        {"infinite values", TestDriver(), 0, infinite, "no point with usable coordinates"},
        {"undefined values", TestDriver(), 0, undefined, "no point with usable coordinates"},
        {"driver failing halfway", TestDriver(), 0, halfway, "could not read"},
    };
    for (const Case& c : cases) {
        NewDocument();
        m_Boxes.clear();
        const TFldbkImportResult r = Import(c.driver, c.model, c.file);
        EXPECT_FALSE(r.placed) << c.what;
        EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << c.what << ": " << qPrintable(r.error);
        EXPECT_EQ(EntityCount(), 0) << c.what;
        EXPECT_TRUE(m_Boxes.isEmpty()) << c.what << ": " << qPrintable(m_Boxes.join('|'));
        EXPECT_TRUE(m_Log.Records().empty()) << c.what;
    }
    if (!canStillRead) {
        NewDocument();
        const TFldbkImportResult r = Import(OrvikB(), 2, unreadable);
        EXPECT_FALSE(r.placed);
        EXPECT_TRUE(r.error.contains("cannot be read")) << qPrintable(r.error);
    }
    // out-of-range values are counted in the report of the message
    NewDocument();
    const TFldbkImportResult inf = Import(TestDriver(), 0, infinite);
    EXPECT_TRUE(inf.report.join('\n').contains("3 points with coordinates out of range"))
        << qPrintable(inf.report.join('\n'));
}

TEST_F(FldbkTest, APointTheDrawingRefusesTakesBackTheWholeImport)
{
    // Values the plan lets through but the CAD manager refuses cannot come from a driver, so
    // the placing is driven directly: the second point's elevation is not finite.
    TFldbkPointPlan plan;
    plan.points.push_back({"A", "", "", 1, 2, 3});
    plan.points.push_back({"B", "", "", 1, 2, std::numeric_limits<double>::infinity()});
    ICadManager* cad = nullptr;
    ASSERT_EQ(m_Doc->GetCadManager(&cad), S_OK);
    QString error;
    EXPECT_FALSE(PlacePlannedPoints(cad, plan, nullptr, &error));
    EXPECT_TRUE(error.contains("could not be placed")) << qPrintable(error);
    EXPECT_EQ(EntityCount(), 0) << "all or none";
}

TEST_F(FldbkTest, NoDocumentNoImport)
{
    TFldbkImportChoice c;
    c.driverPath = OrvikB();
    c.modelIndex = 2;
    c.file = Gsi("station_job.gsi");
    const TFldbkImportResult r = CFldbkJobImport::Run(nullptr, c, &m_Log);
    EXPECT_FALSE(r.placed);
    EXPECT_FALSE(r.error.isEmpty());
    CDocument withoutCad(nullptr, nullptr, nullptr, 1);
    EXPECT_FALSE(CFldbkJobImport::Run(&withoutCad, c, &m_Log).placed);
}

// What the driver could not read and what the job could not place reach the report in the
// module's own words, each kind in a message of its own; a kind it has no words for is shown as
// the driver names it.
TEST_F(FldbkTest, TheReportSaysWhatWasNotReadOrPlacedInItsOwnWords)
{
    // station values before any station, and a value of an attribute the job does not have
    NewDocument();
    const TFldbkImportResult drops =
        Import(TestDriver(), 0, WriteFile("drops.txt", "SV 41 5\nKP A 1 2 3\nST S 1.5\nSV 9999 1\n"));
    const QString dropReport = drops.report.join('\n');
    EXPECT_TRUE(dropReport.contains("The job could not place 1 station values, codes or heights without a current "
                                    "station"))
        << qPrintable(dropReport);
    EXPECT_TRUE(dropReport.contains("The job could not place 1 values of an attribute id the job does not have"))
        << qPrintable(dropReport);

    // a station job cut off inside the last word of its first observation
    QFile whole(Gsi("station_job.gsi"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray rows = whole.readAll();
    const qsizetype second = rows.indexOf('\n') + 1;
    const QByteArray cut = rows.left(rows.indexOf(" 71....", second) + 10);
    NewDocument();
    const TFldbkImportResult read = Import(OrvikB(), 2, WriteFile("cut.gsi", cut));
    const QString readReport = read.report.join('\n');
    EXPECT_TRUE(readReport.contains("The driver could not read 1 GSI words cut off at the end of a row"))
        << qPrintable(readReport);
    EXPECT_FALSE(readReport.contains("%")) << qPrintable(readReport);

    // an SDR job whose last observation broke off before its face
    QFile sdr(TestDataDir() + "/sokkia/job.sdr");
    ASSERT_TRUE(sdr.open(QIODevice::ReadOnly));
    NewDocument();
    const TFldbkImportResult sdrRead =
        Import(TestBinDir() + "/DRD/tsdrvSokkia.drd", 0, WriteFile("cut.sdr", sdr.readAll() + "09F"));
    const QString rowsReport = sdrRead.report.join('\n');
    EXPECT_TRUE(rowsReport.contains("The driver could not read 1 rows")) << qPrintable(rowsReport);
    EXPECT_FALSE(rowsReport.contains("unreadable rows")) << qPrintable(rowsReport);
}

// A file the driver reads nothing from is refused with the driver's reason in the module's own
// language, the result code only as a detail after the words: an empty file, a foreign one and a
// foreign one saved as UTF-16, through the program's import, in English and in Italian.
TEST_F(FldbkTest, AFileTheDriverCannotReadIsRefusedWithItsReasonInWords)
{
    const QString nikon = TestBinDir() + "/DRD/tsdrvNikon.drd";
    const QByteArray foreign = ReadWholeFile(TestDataDir() + "/foreign/coordinates.txt");
    ASSERT_FALSE(foreign.isEmpty());
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : QString::fromLatin1(foreign))
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    const struct {
        const char* what;
        QString file;
        const char* english;
        const char* italian;
        const char* code; // the result code shown after the words, if any
    } cases[] = {
        {"empty file", WriteFile("empty.raw", ""), "is empty", "è vuoto", nullptr},
        {"blank lines", WriteFile("blank.raw", "\r\n\r\n"), ": no rows of this layout (",
         ": nessuna riga di questo formato (", "0x8007000D"},
        {"foreign file", WriteFile("foreign.raw", foreign), ": no rows of this layout (",
         ": nessuna riga di questo formato (", "0x8007000D"},
        {"foreign file in UTF-16", WriteFile("foreign16.raw", utf16),
         ": the file is UTF-16: no rows of this layout in it (", ": il file è in UTF-16: nessuna riga di questo formato (",
         "0x8007000D"},
    };
    for (const int32_t lcid : {1033, 1040}) {
        FldbkSetLang(TestBinDir() + QStringLiteral("/Lang"), lcid);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (lcid == 1033 ? " in English" : " in Italian"));
            NewDocument();
            const TFldbkImportResult r = Import(nikon, 14, c.file);
            EXPECT_FALSE(r.placed);
            EXPECT_EQ(EntityCount(), 0);
            const QString words = QString::fromUtf8(lcid == 1033 ? c.english : c.italian);
            EXPECT_TRUE(r.error.contains(words)) << qPrintable(r.error);
            if (c.code)
                EXPECT_GT(r.error.indexOf(QLatin1String(c.code)), r.error.indexOf(words)) << qPrintable(r.error);
            if (lcid != 1033)
                EXPECT_FALSE(r.error.contains(QString::fromUtf8(c.english))) << qPrintable(r.error);
        }
    }
    FldbkSetLang(TestBinDir() + QStringLiteral("/Lang"), 1033);
}

// The module's question boxes answer in the language of its texts, Italian as English.
TEST(FldbkMessages, TheModulesBoxButtonsSpeakItsLanguage)
{
    const QString lang = TestBinDir() + QStringLiteral("/Lang");
    FldbkSetLang(lang, 1040);
    EXPECT_EQ(MsgBoxButtonText(IDYES), QString::fromUtf8("Sì"));
    EXPECT_EQ(MsgBoxButtonText(IDNO), QStringLiteral("No"));
    EXPECT_EQ(MsgBoxButtonText(IDCANCEL), QStringLiteral("Annulla"));
    FldbkSetLang(lang, 1033);
    EXPECT_EQ(MsgBoxButtonText(IDYES), QStringLiteral("Yes"));
    EXPECT_EQ(MsgBoxButtonText(IDCANCEL), QStringLiteral("Cancel"));
    EXPECT_EQ(MsgBoxButtonText(IDOK), QString()) << "the toolkit's own";
}
