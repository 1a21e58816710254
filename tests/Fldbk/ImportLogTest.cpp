// The module's record of the jobs imported into a project, as it is saved and read back.

#include "modules/Fldbk/FldbkImportLog.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// A file import with renamed and unplaced points, and a download with no file, a non-ASCII model
// name and seconds in its time.
CFldbkImportLog TwoImports()
{
    CFldbkImportLog log;
    log.Add({"/jobs/day1.gsi", "TSDRVORVIKB.DRD", "Orvik GSI (series 3)",
             QDateTime(QDate(2026, 3, 2), QTime(8, 30), Qt::UTC), 120, 3, 40});
    log.Add({"", "TESTDRV.DRD", "Modello 2 - èé", QDateTime(QDate(2026, 3, 3), QTime(17, 5, 9), Qt::UTC), 7, 0, 0});
    return log;
}

} // namespace

TEST(FldbkImportLog, ReadsBackWhatItWrote)
{
    const CFldbkImportLog log = TwoImports();
    CFldbkImportLog back;
    ASSERT_TRUE(back.Deserialize(log.Serialize()));
    // Asserted because the loop indexes two records and would run past a shorter list.
    ASSERT_EQ(back.Records().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TFldbkImportRecord& a = log.Records()[i];
        const TFldbkImportRecord& b = back.Records()[i];
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.driver, b.driver);
        EXPECT_EQ(a.model, b.model);
        EXPECT_EQ(a.date, b.date);
        EXPECT_EQ(a.placed, b.placed);
        EXPECT_EQ(a.renamed, b.renamed);
        EXPECT_EQ(a.notPlaced, b.notPlaced);
    }
    // The lookup has to see through the ".." to match the first record's path.
    EXPECT_NE(back.FindFile("/jobs/../jobs/day1.gsi"), nullptr);
    EXPECT_EQ(back.FindFile("/jobs/day2.gsi"), nullptr);
    EXPECT_EQ(back.FindFile(""), nullptr) << "a download has no file to meet again";
}

TEST(FldbkImportLog, DamagedBytesLeaveTheRecordsAsTheyWere)
{
    const QByteArray good = TwoImports().Serialize();
    QByteArray hugeCount = good;
    hugeCount[8] = char(0x7F); // the record count, big-endian after magic and version
    QByteArray laterVersion = good;
    // The low byte of the version, which ends just before the count at byte 8.
    laterVersion[7] = 9;
    const QByteArray cases[] = {QByteArray(), QByteArray("garbage"), good.left(good.size() - 3), hugeCount,
                                laterVersion};
    for (const QByteArray& bytes : cases) {
        // A filled log for each case, so that a reader which clears or half fills the list before
        // failing is noticed.
        CFldbkImportLog log = TwoImports();
        EXPECT_FALSE(log.Deserialize(bytes)) << bytes.size();
        EXPECT_EQ(log.Records().size(), 2u);
    }
    CFldbkImportLog empty;
    CFldbkImportLog back = TwoImports();
    // An empty log still serializes to valid bytes, unlike the empty array above, and reading it
    // replaces the two records.
    ASSERT_TRUE(back.Deserialize(empty.Serialize()));
    EXPECT_TRUE(back.Records().empty());
}
