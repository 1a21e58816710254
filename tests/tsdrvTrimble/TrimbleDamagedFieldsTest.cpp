// A byte a cable or a card damaged, in the lists, books, tagged and numbered records and M5 rows
// of tsdrvTrimble: a NUL or a letter in a number, a NUL at the start of a field, in a name, a
// code or a label. The damaged field is left out (a name with its row) and the row told; never
// read as the part before the fault, nor as a cut name or code.

#include "tests/support/DamagedFieldCase.h"
#include "tests/support/ImportOutcome.h"
#include "tests/tsdrvTrimble/TrimbleFixture.h"

#include <QJsonDocument>


// The fixtures of each reader are read as the jobs written next to them.
TEST_F(TrimbleDriver, FixturesReadAsTheirJobs)
{
    const struct {
        const char* fixture;
        const char* json;
        int32_t model;
    } cases[] = {{"list.csv", "list.json", 5},
                 {"tagged.txt", "tagged.json", 18},
                 {"numbered.txt", "numbered.json", 10},
                 {"book.txt", "book.json", 20}};
    for (const auto& c : cases) {
        const int64_t before = host->UnreadTotal();
        HRESULT hr = E_FAIL;
        const QJsonObject job = ImportJson(c.model, Fixture(c.fixture), &hr);
        EXPECT_EQ(hr, S_OK) << c.fixture;
        EXPECT_EQ(host->UnreadTotal(), before) << c.fixture;
        EXPECT_EQ(job, QJsonDocument::fromJson(Fixture(c.json)).object()) << c.fixture;
    }
}

TEST_F(TrimbleDriver, DamagedFieldsAreLeftOutAndTheirRowsTold)
{
    const QByteArray nul(1, '\0');
    const TDamagedFieldCase cases[] = {
        // point list: a height or a code may stand in the fourth field
        {"list: NUL in a height", 5, "list.csv", "102.789", "1" + nul + "2.789", 1, ",\"43\":102.789", ""},
        {"list: NUL for a height's last digit", 5, "list.csv", "102.789", "102.78" + nul, 1, ",\"43\":102.789", ""},
        {"list: letter for a height's last digit", 5, "list.csv", "102.789", "102.78x", 1, ",\"43\":102.789", ""},
        {"list: letter for a height's first digit", 5, "list.csv", "102.789", "x02.789", 1, ",\"43\":102.789", ""},
        {"list: letter for a height's decimal point", 5, "list.csv", "102.789", "102x789", 1, ",\"43\":102.789", ""},
        {"list: NUL at the start of a height", 5, "list.csv", ",102.789", "," + nul + "102.789", 1, ",\"43\":102.789",
         ""},
        {"list: NUL in a code", 5, "list.csv", "TREE", "T" + nul + "REE", 1, "\"code\":\"TREE\"", "\"code\":\"\""},
        {"list: NUL in a code after a blank height", 5, "list.csv", "FENCE", "FE" + nul + "NCE", 1,
         "\"code\":\"FENCE\"", "\"code\":\"\""},
        {"list: NUL in a name", 5, "list.csv", "P4,", "P" + nul + "4,", 1,
         ",{\"altText\":\"\",\"code\":\"\",\"name\":\"P4\",\"remark\":\"\",\"values\":{\"41\":1030,\"42\":2030,\"43\":"
         "101.25}}",
         ""},
        {"list: NUL for an easting's first digit", 5, "list.csv", "1010.123", nul + "010.123", 1,
         ",{\"altText\":\"\",\"code\":\"TREE\",\"name\":\"102\",\"remark\":\"\",\"values\":{\"41\":1010.123,\"42\":"
         "2010.456,\"43\":102.789}}",
         ""},
        {"list, swapped: NUL in a height", 23, "list.csv", "102.789", "10" + nul + ".789", 1, ",\"43\":102.789", ""},
        {"list of a tagged model: NUL in a height", 10, "list.csv", "102.789", "102.7" + nul + "9", 1,
         ",\"43\":102.789", ""},
        // station book
        {"book: NUL in a station name", 20, "book.txt", "ST2", "S" + nul + "2", 1,
         ",{\"altText\":\"\",\"code\":\"\",\"extraValue1\":null,\"extraValue2\":null,\"flag\":0,\"implicit\":false,"
         "\"instrumentHeight\":1.6,\"name\":\"ST2\",\"observations\":[{\"altText\":\"\",\"code\":\"x\",\"extraTexts\":{},"
         "\"flag\":0,\"linkFlag\":0,\"name\":\"P3\",\"remark\":\"\",\"targetHeight\":1.5,\"values\":{\"51\":"
         "3.141592653589793,\"52\":1.5904312808798327,\"54\":18.75}}],\"orientation\":0,\"remark\":\"\",\"values\":{}}",
         ""},
        {"book: NUL in a remark", 20, "book.txt", "oak", "o" + nul + "ak", 1, "\"code\":\"TREE old oak\"",
         "\"code\":\"\""},
        // tagged records
        {"tagged: NUL in a distance", 18, "tagged.txt", "32.125", "3" + nul + ".125", 1, ",\"54\":32.125", ""},
        {"tagged: letter for a distance's last digit", 18, "tagged.txt", "32.125", "32.12x", 1, ",\"54\":32.125", ""},
        {"tagged: NUL in a point code", 18, "tagged.txt", "PPC:TREE", "PPC:TR" + nul + "EE", 1, "\"code\":\"TREE\"",
         "\"code\":\"\""},
        {"tagged: NUL in a row code", 18, "tagged.txt", "0015RTD", "0015R" + nul + "D", 1, ",\"54\":32.125", ""},
        {"tagged: NUL in an instrument height", 18, "tagged.txt", "INH:1.550", "INH:" + nul + "1.550", 1,
         "\"instrumentHeight\":1.55,", "\"instrumentHeight\":null,"},
        // numbered records
        {"numbered: NUL for a height's last digit", 10, "numbered.txt", "102.789", "102.78" + nul, 1,
         ",\"43\":102.789", ""},
        {"numbered: letter in a northing", 10, "numbered.txt", "2010.456", "2010x456", 1, ",\"42\":2010.456", ""},
        {"numbered: NUL in a name", 10, "numbered.txt", ":103:", ":1" + nul + "3:", 1,
         ",{\"altText\":\"\",\"code\":\"\",\"name\":\"103\",\"remark\":\"\",\"values\":{\"41\":1020.5,\"42\":2020.25}}",
         ""},
    };
    const int64_t total = ReadEachTellingUnread(*host, cases, [&](const TDamagedFieldCase& c) {
        const QByteArray fixture = Fixture(c.fixture);
        const QByteArray expected = ExpectedDamagedJson(c, ImportJson(c.model, fixture));
        HRESULT hr = E_FAIL;
        const QByteArray job = CompactJson(ImportJson(c.model, DamagedBytes(fixture, c.from, c.to), &hr));
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(job.toStdString(), expected.toStdString());
    });
    EXPECT_GT(total, 0);
}

// M5: a damaged value, unit, block type or name is told; a height that does not read is not there,
// and the height before it does not carry on to the observations after it.
TEST_F(TrimbleDriver, M5DamagedBlocksAreTold)
{
    const QByteArray nul(1, '\0');
    const TDamagedFieldCase cases[] = {
        {"NUL in a distance", 1, "job.m5", "100.000 m", "1" + nul + "0.000 m", 1, nullptr, nullptr},
        {"NUL for a distance's last digit", 1, "job.m5", "25.000 m", "25.00" + nul + " m", 1, nullptr, nullptr},
        {"NUL in a unit", 1, "job.m5", "50.0000 gon", "50.0000 g" + nul + "n", 1, nullptr, nullptr},
        {"letter in a unit", 1, "job.m5", "50.0000 gon", "50.0000 gxn", 1, nullptr, nullptr},
        {"NUL in a block type", 1, "job.m5", "|HD ", "|H" + nul + " ", 1, nullptr, nullptr},
        {"NUL in a point name", 1, "job.m5", "S1       103", "S1       1" + nul + "3", 1, nullptr, nullptr},
        {"NUL in a code", 1, "job.m5", "PI1 WALL", "PI1 W" + nul + "LL", 1, nullptr, nullptr},
        {"NUL in a row type", 1, "job.m5", "|PI1                S1       102", "|P" + nul + "1                S1       102",
         1, nullptr, nullptr},
    };
    ReadEachTellingUnread(*host, cases, [&](const TDamagedFieldCase& c) {
        HRESULT hr = E_FAIL;
        const QJsonObject job = ImportJson(c.model, DamagedBytes(Fixture(c.fixture), c.from, c.to), &hr);
        EXPECT_EQ(hr, S_OK);
        for (const QString& name : JobNames(job))
            EXPECT_FALSE(name.contains(QChar(0)));
    });
    // the observation after a damaged instrument height has none, and opens a station of its own
    const QByteArray fixture = Fixture("job.m5");
    const QJsonObject clean = ImportJson(1, fixture);
    const QJsonObject damaged = ImportJson(1, DamagedBytes(fixture, "ih          1.600", "ih          1.6" + nul + "0"));
    ASSERT_EQ(JsonStations(damaged).size(), 2);
    EXPECT_FALSE(JsonStation(damaged, 1).contains("instrumentHeight") &&
                 JsonStation(damaged, 1).value("instrumentHeight").toDouble() == 1.5);
    EXPECT_EQ(JsonObservations(damaged, 1).size(), JsonObservations(clean, 1).size());
    // a damaged target height leaves the observations after it without one
    const QJsonObject target = ImportJson(1, DamagedBytes(fixture, "th          1.300", "th          1.3" + nul + "0"));
    EXPECT_FALSE(JsonObservation(target, 0, 0).value("targetHeight").toDouble() == 1.3);
}
