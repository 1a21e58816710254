/*
 * Feeds small texts to the reader and checks the points that reach the sink against the read's
 * result: refusal, cancellation, bad rows and loaded count. Most cases go through a helper that
 * collects the points while it is being constructed, so its fields hold the finished outcome at
 * once. Report wording is checked with texts loaded from the language files, or with the reader's
 * defaults where none are passed. The last test derives its expected row count from the input
 * itself, because mangled bytes have no fixed answer.
 */
#include "docdrivers/tabdrv/TabDataReader.h"
#include "platform/core/MessageLib.h"
#include "tests/support/MangledInput.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The read happens in the constructor. The sink accepts each point, so a read made through this
// helper is not cancelled by it; cancelling needs a direct call with another sink.
struct Read {
    std::vector<STabPoint> pts;
    STabReadResult r;
    explicit Read(const QByteArray& text, const STabTexts& texts = {})
    {
        r = TTabDataReader::ReadText(
            text,
            [this](const STabPoint& p) {
                pts.push_back(p);
                return true;
            },
            {}, texts);
    }
};

// The report's texts as the driver takes them from its message file of the given language.
STabTexts TextsOf(const char* ext)
{
    // The path is a named variable because utf16() points into the string's own data, which must
    // stay alive during LoadMessages.
    const QString path = TestBinDir() + QStringLiteral("/Lang/DVQ/tabdrv.") + QLatin1String(ext);
    TSmartRef<IBrvMessageLib> lib = CreateMessageLib();
    EXPECT_EQ(lib->LoadMessages(reinterpret_cast<const char16_t*>(path.utf16())), S_OK) << path.toStdString();
    STabTexts texts;
    // A missing message is recorded as a failure but does not stop the loop of requests, so one
    // run can name several missing ids.
    texts.Take([&](int id) {
        CLWideStr text;
        EXPECT_EQ(lib->GetMessageText(id, text), S_OK) << ext << " lacks message " << id;
        return QString::fromUtf16(text.c_str());
    });
    return texts;
}
} // namespace

TEST(TabDataReader, SeparatorsTheFirstDataRowShows)
{
    struct Case {
        const char* text;
        const char* code;
        double e, n, z;
        bool hasZ;
        const char* desc;
    };
    // A comma is a decimal sign in the semicolon row and a separator in the first. With blanks as
    // separators, the description keeps its inner space. A fourth and last field that is not a
    // number becomes the description, leaving the elevation at 0 and unset.
    const Case cases[] = {
        {"P1,100.5,200.25,10,Spigolo\n", "P1", 100.5, 200.25, 10, true, "Spigolo"},
        {"P1;100,5;200,25;10;Spigolo\n", "P1", 100.5, 200.25, 10, true, "Spigolo"},
        {"P1\t100.5\t200.25\n", "P1", 100.5, 200.25, 0, false, ""},
        {"  P1   100.5  200.25   10  Spigolo nord\n", "P1", 100.5, 200.25, 10, true, "Spigolo nord"},
        {"P1,100.5,200.25,Recinzione\n", "P1", 100.5, 200.25, 0, false, "Recinzione"},
        {"\"P1\",\"100.5\",\"200.25\"\r\n", "P1", 100.5, 200.25, 0, false, ""},
        {"\xEF\xBB\xBFP1,100.5,200.25\n", "P1", 100.5, 200.25, 0, false, ""},
    };
    for (const Case& c : cases) {
        Read r{QByteArray(c.text)};
        SCOPED_TRACE(c.text);
        // These two checks must be ASSERTs: the lines below index the first point, which a refused
        // or empty read does not have.
        ASSERT_FALSE(r.r.Refused) << r.r.Error.toStdString();
        ASSERT_EQ(r.pts.size(), 1u);
        EXPECT_EQ(r.pts[0].Code, QString::fromUtf8(c.code));
        EXPECT_DOUBLE_EQ(r.pts[0].East, c.e);
        EXPECT_DOUBLE_EQ(r.pts[0].North, c.n);
        EXPECT_EQ(r.pts[0].HasElevation, c.hasZ);
        EXPECT_DOUBLE_EQ(r.pts[0].Elevation, c.z);
        EXPECT_EQ(r.pts[0].Description, QString::fromUtf8(c.desc));
        EXPECT_TRUE(r.r.BadRows.isEmpty());
    }
}

TEST(TabDataReader, HeaderCommentsAndBlankLinesAreSkipped)
{
    // The column title row comes after a comment and a blank line, so it must be recognised as the
    // first row with content, not as the first line of the text.
    Read r{"# rilievo del 3 marzo\n\nCodice;Est;Nord;Quota\n1;10;20;1\n\n# fine\n2;11;21;2\n"};
    ASSERT_EQ(r.pts.size(), 2u);
    EXPECT_EQ(r.pts[1].Code, "2");
    EXPECT_TRUE(r.r.BadRows.isEmpty());
    // A single-word title line before the rows is a header too.
    Read t{"Punti\n1 10 20\n"};
    EXPECT_EQ(t.pts.size(), 1u);
    EXPECT_TRUE(t.r.BadRows.isEmpty());
}

// The report is in the language of the message file the driver loaded, one line for each kind of
// bad row, and the count of the rows past the listed ones too.
TEST(TabDataReader, BadRowsAreReportedByLineInTheProgramsLanguage)
{
    struct Case {
        const char* ext;
        QStringList report;
        QString more;
    };
    const Case cases[] = {
        {"ITA",
         {QStringLiteral("riga 2: meno di tre campi (codice, est, nord)"),
          QStringLiteral("riga 3: l'est non è un numero"), QStringLiteral("riga 4: il nord non è un numero"),
          QStringLiteral("riga 5: la quota non è un numero"), QStringLiteral("riga 6: il punto non ha codice")},
         QStringLiteral("... e altre 150 righe")},
        {"ENG",
         {QStringLiteral("line 2: fewer than three fields (code, east, north)"),
          QStringLiteral("line 3: the east coordinate is not a number"),
          QStringLiteral("line 4: the north coordinate is not a number"),
          QStringLiteral("line 5: the elevation is not a number"), QStringLiteral("line 6: the point has no code")},
         QStringLiteral("... and 150 more rows")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const STabTexts texts = TextsOf(c.ext);
        Read r{"1,10,20\n2,10\n3,abc,20\n4,10,x\n5,10,20,q,desc\n,1,2\n6,11,21\n", texts};
        ASSERT_EQ(r.pts.size(), 2u);
        EXPECT_EQ(r.pts[0].Code, "1");
        EXPECT_EQ(r.pts[1].Code, "6");
        EXPECT_EQ(r.r.BadRows, c.report);
        // The good first row keeps the first "x,y" from passing as a header, so all 250 count as
        // bad: 100 are listed and the closing entry reports the other 150.
        QByteArray many = "1,1,1\n";
        for (int i = 0; i < 250; ++i)
            many += "x,y\n";
        Read m{many, texts};
        ASSERT_EQ(m.r.BadRows.size(), TTabDataReader::MaxBadRowsListed + 1);
        EXPECT_EQ(m.r.BadRows.last(), c.more);
    }
    // Infinite and not-a-number texts are not coordinates.
    Read n{"1,10,20\n2,inf,20\n3,10,nan\n"};
    EXPECT_EQ(n.pts.size(), 1u);
    EXPECT_EQ(n.r.BadRows.size(), 2);
}

TEST(TabDataReader, BinaryJunkAndHugeLinesAreRefusedWhole)
{
    QByteArray junk("1,10,20\n");
    // The zero byte is appended as a character because a QByteArray built from a C string ends at
    // the first zero.
    junk.append('\0');
    junk.append("\x01\x02\x03garbage");
    Read b{junk};
    EXPECT_TRUE(b.r.Refused);
    // The first row is valid, yet it must not reach the sink: a refusal applies to the whole text,
    // even when the trouble comes later.
    EXPECT_TRUE(b.pts.empty());
    EXPECT_FALSE(b.r.Error.isEmpty());

    QByteArray huge("1,10,20\n2,");
    huge.append(QByteArray(TTabDataReader::MaxLineLength + 10, '7'));
    huge.append(",20\n");
    Read h{huge, TextsOf("ITA")};
    EXPECT_TRUE(h.r.Refused);
    EXPECT_TRUE(h.pts.empty());
    EXPECT_TRUE(h.r.Error.startsWith("la riga 2 supera")) << h.r.Error.toStdString();
}

TEST(TabDataReader, ManyBadRowsAreListedUpToALimitAndCounted)
{
    QByteArray text;
    for (int i = 0; i < 250; ++i)
        text += "x,y\n";
    // No texts are passed here, so the closing entry comes in the default English wording.
    Read r{"1,1,1\n" + text};
    EXPECT_EQ(r.pts.size(), 1u);
    ASSERT_EQ(r.r.BadRows.size(), TTabDataReader::MaxBadRowsListed + 1);
    EXPECT_TRUE(r.r.BadRows.last().contains("150 more"));
}

TEST(TabDataReader, ASinkThatStopsEndsTheRead)
{
    // The sink returns true for the first point (1 < 2) and false for the second (2 < 2 fails). A
    // count of 2 therefore shows that the third row was not delivered.
    int n = 0;
    const STabReadResult r =
        TTabDataReader::ReadText("1,1,1\n2,2,2\n3,3,3\n", [&](const STabPoint&) { return ++n < 2; });
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(n, 2);
}

TEST(TabDataReader, AMissingFileIsRefused)
{
    const STabReadResult r =
        TTabDataReader::ReadFile(QStringLiteral("/nonexistent/dir/points.csv"), [](const STabPoint&) { return true; });
    EXPECT_TRUE(r.Refused);
}

// Whatever becomes of the file (cut anywhere, other line ends, noise), each line that holds data
// is either a point or a listed bad row, and a refused file says why and loads nothing.
TEST(TabDataReader, MangledFilesKeepOrListEveryDataLine)
{
    // Unmangled, this gives three points (1, 2 and the long name) and one bad row, whose east is
    // "abc". Point 2 has no elevation, which is allowed.
    const QByteArray fixture = "# rilievo\r\nCodice;Est;Nord;Quota;Descrizione\r\n1;10.5;20.25;1.5;spigolo\r\n"
                               "2;11;21\r\n\r\n3;abc;22;3\r\nPUNTO-CON-UN-NOME-MOLTO-LUNGO;12;22;2;muro\r\n";
    for (const TMangledInput& in : LineEndVariants(fixture)) {
        SCOPED_TRACE(in.label.toStdString());
        Read r{in.bytes};
        ASSERT_FALSE(r.r.Refused) << r.r.Error.toStdString();
        ASSERT_EQ(r.pts.size(), 3u);
        EXPECT_EQ(r.pts[2].Code, QStringLiteral("PUNTO-CON-UN-NOME-MOLTO-LUNGO"));
        EXPECT_EQ(r.r.BadRows.size(), 1);
    }
    ForEachMangledInput(fixture, [](const TMangledInput& in) {
        SCOPED_TRACE(in.label.toStdString());
        Read r{in.bytes};
        if (r.r.Refused) {
            EXPECT_FALSE(r.r.Error.isEmpty());
            EXPECT_TRUE(r.pts.empty());
            // Leaves only this call of the lambda; the remaining mangled inputs are still tried.
            return;
        }
        QByteArray text = in.bytes;
        // Brings the three line ends to one before counting. Replacing the pair first keeps CR LF
        // a single break.
        text.replace("\r\n", "\n").replace('\r', '\n');
        int dataLines = 0;
        for (const QByteArray& line : text.split('\n')) {
            const QByteArray t = line.trimmed();
            if (!t.isEmpty() && !t.startsWith('#'))
                ++dataLines;
        }
        // One of the data lines may be the header the reader skips.
        const int placed = int(r.pts.size()) + int(r.r.BadRows.size());
        // In the whole fixture, five lines hold data, the titles included, and four are placed:
        // three points and one bad row, which is exactly this lower bound.
        EXPECT_GE(placed, dataLines - 1);
        EXPECT_LE(placed, dataLines + 1); // a bad-row list that is cut ends with its count
        EXPECT_EQ(r.r.Loaded, int(r.pts.size()));
    });
}
