// The harness as a user runs it: files in, a LandXML surface and a project out, one summary line.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An exitCode of -1 stands for a process that did not end normally, which keeps a crash apart from
// the program's own codes 1, 2 and 3.
struct SRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the tin_probe found in the current directory and collects both streams once it has ended.
// The wait uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
SRun Probe(const QStringList& args)
{
    QProcess p;
    p.start(QDir::currentPath() + "/tin_probe", args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Replaces earlier content, so a path can be reused from case to case. The QFile closes on return,
// which puts the text on disk before a probe starts. A failed ASSERT leaves just this function,
// not the test that called it.
void Write(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

} // namespace

TEST(TinProbe, PointsAndBreaklinesToLandXmlAndProject)
{
    QTemporaryDir dir;
    QString pts;
    // Point (i, j) gets index 10 * i + j, so the corners are 0, 9, 99 and 90. The last breakline
    // joins them into a closed ring.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            pts +=
                QString("%1 %2 %3\n").arg(500000 + i * 2.5, 0, 'f', 3).arg(5000000 + j * 2.5, 0, 'f', 3).arg(100 + i);
    // Index 100, 4e-7 from point 0. It still takes up an index, so the four line ends that follow
    // are 101 to 104.
    pts += "500000.0000004 5000000 7\n"; // merges into the first point
    // The two diagonals cross at offset (11, 11), which is no multiple of the 2.5 spacing, so the
    // crossing has to become a vertex of its own.
    pts += "500001.000 5000001.000 101\n500021.000 5000021.000 102\n500001.000 5000021.000 103\n500021.000 5000001.000 "
           "104\n";
    Write(dir.filePath("p.txt"), pts);
    Write(dir.filePath("b.txt"), "2 101 102\n2 103 104\n0 0 9 99 90 0\n");
    const SRun r = Probe({dir.filePath("p.txt"), "--breaklines", dir.filePath("b.txt"), "--landxml",
                          dir.filePath("s.xml"), "--project", dir.filePath("t.gpf")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 100 grid points + 4 line ends + the crossing of the two lines; one input merged
    EXPECT_EQ(r.out.trimmed(), "tin 105 vertices 172 triangles 1 merged 1 crossings") << r.err.toStdString();
    QFile xml(dir.filePath("s.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QByteArray text = xml.readAll();
    EXPECT_TRUE(text.contains("<LandXML"));
    // The hull has 4 sides of 9 intervals, hence 36 points: 2 * 105 - 36 - 2 = 172.
    EXPECT_EQ(text.count("<F>"), 172); // 2V - hull(36) - 2
    EXPECT_TRUE(QFile::exists(dir.filePath("t.gpf")));
}

TEST(TinProbe, NothingToTriangulateIsSaidNotCrashed)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString points;
        QString line;
    };
    const Case cases[] = {
        {"collinear", "0 0 1\n1 1 1\n2 2 1\n", "tin 3 vertices 0 triangles 0 merged 0 crossings"},
        {"two points", "0 0 1\n1 1 1\n0 0 5\n", "tin 2 vertices 0 triangles 1 merged 0 crossings"},
        {"garbage", "x y z\n\n1e400 2 3\n", "tin 0 vertices 0 triangles 0 merged 0 crossings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(dir.filePath("p.txt"), c.points);
        const SRun r = Probe({dir.filePath("p.txt"), "--landxml", dir.filePath("s.xml")});
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.exitCode, -1); // no crash
        EXPECT_EQ(r.out.trimmed(), c.line);
        EXPECT_FALSE(r.err.isEmpty());
    }
    // A points file that cannot be read gives 1, a command line without one gives 2.
    EXPECT_EQ(Probe({dir.filePath("missing.txt")}).exitCode, 1);
    EXPECT_EQ(Probe({}).exitCode, 2);
}
