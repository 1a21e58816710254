// The harness as a user runs it: a generated map extract processed and undone, and a project out.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code stays -1 unless the process ended normally, so a crash cannot pass for the 0 or 2
// that the tests expect.
struct SRun {
    int exitCode = -1;
    QString out, err;
};

// Starts the probe from the current directory, so the tests must run where cadastre_probe was
// built. It waits up to 120 seconds and then collects both output streams.
SRun Probe(const QStringList& args)
{
    QProcess p;
    p.start(QDir::currentPath() + "/cadastre_probe", args);
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CadastreProbe, ARedRowSplitsItsParcelsAndUndoTakesThemBack)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("catasto.gpf");
    const SRun r = Probe({"--grid", "4", "--red-row", "1", "--elaborate", "--undo", "--project", project});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Row 1 has four parcels and the red line halves each: 16 - 4 + 8 = 20 faces. The line crosses
    // the five grid lines x = 0, 10, 20, 30 and 40, hence five points. Splitting keeps the total
    // at 16 * 100 = 1600. One undo step removes all the parcels and leaves the red line.
    EXPECT_EQ(r.out, "map parcels=16\n"
                     "elaborate faces=20 parcels=20 points=5 sup_cens=1600.000 undo=1\n"
                     "undo parcels=0 lines=1\n");
    // QFileInfo gives size 0 for a file that does not exist, so this also checks that it was
    // written.
    EXPECT_GT(QFileInfo(project).size(), 0);
}

TEST(CadastreProbe, TheMapExtractRowsOfATwoByTwoGrid)
{
    const SRun r = Probe({"--grid", "2", "--excerpt"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Two by two parcels have 3 * 3 = 9 corners, numbered with the second coordinate running
    // fastest. Each parcel row lists five codes for four corners because the first is repeated to
    // close the ring: P1 is 1%, 2%, 5%, 4%, 1%.
    EXPECT_EQ(r.out, "map parcels=4\n"
                     "header 0|AUTOALLESTITO|0|0|0|0|0|0|0|0|\n"
                     "row 11 6|ESTRATTO DI MAPPA|\n"
                     "row 11 8|1%|0|0|\n"
                     "row 11 8|2%|0|10|\n"
                     "row 11 8|3%|0|20|\n"
                     "row 11 8|4%|10|0|\n"
                     "row 11 8|5%|10|10|\n"
                     "row 11 8|6%|10|20|\n"
                     "row 11 8|7%|20|0|\n"
                     "row 11 8|8%|20|10|\n"
                     "row 11 8|9%|20|20|\n"
                     "row 11 7|5|1%|2%|5%|4%|1%|NC|P1|P1|100|\n"
                     "row 11 7|5|2%|3%|6%|5%|2%|NC|P2|P2|100|\n"
                     "row 11 7|5|4%|5%|8%|7%|4%|NC|P3|P3|100|\n"
                     "row 11 7|5|5%|6%|9%|8%|5%|NC|P4|P4|100|\n");
}

TEST(CadastreProbe, RefusesWhatItCannotBuild)
{
    // In turn: no grid, a grid below 1, a number that does not parse, a red row past the last one
    // (a grid of 3 has rows 0 to 2), an undo with nothing processed, and an unknown option.
    for (const QStringList& args : {QStringList{}, QStringList{"--grid", "0"}, QStringList{"--grid", "x"},
                                    QStringList{"--grid", "3", "--red-row", "3"}, QStringList{"--grid", "3", "--undo"},
                                    QStringList{"--grid", "3", "--what"}})
        EXPECT_EQ(Probe(args).exitCode, 2) << args.join(' ').toStdString();
}

TEST(CadastreProbe, TheSurveyOfATwoByTwoGridWithAProject)
{
    QTemporaryDir dir;
    const QString project = dir.filePath("rilievo.gpf");
    const SRun r = Probe({"--grid", "2", "--survey", "--project", project});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The nine points are the 3 * 3 grid corners. The survey line comes first because the probe
    // adds the survey before it reports the map.
    EXPECT_EQ(r.out, "survey points=9 lines=2\nmap parcels=4\n");
    EXPECT_GT(QFileInfo(project).size(), 0);
}
