// A save killed at any moment leaves the project file whole: it opens and is the old project or
// the new one, never a mix and never missing. The kills are spread over the whole length of one
// save, measured first, so that both outcomes must turn up.

#include "tests/document/ProjectFixture.h"

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {
constexpr int kOldPoints = 1000;
constexpr int kNewPoints = 100000;

// Starts the child that saves the new project over file; answers once it is about to save.
bool StartSave(QProcess& p, const QString& file)
{
    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/project_save_child");
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(child, {TestBinDir() + QStringLiteral("/Lang"), file, QString::number(kNewPoints), QStringLiteral("New")});
    if (!p.waitForStarted(10000))
        return false;
    while (!p.canReadLine())
        if (!p.waitForReadyRead(60000))
            return false;
    return p.readLine().trimmed() == "ready";
}

bool WaitForLine(QProcess& p, const QByteArray& line)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(60000))
            return false;
    return p.readLine().trimmed() == line;
}
} // namespace

TEST_F(ProjectTest, SaveKilledAtMomentsSpreadOverTheSaveLeavesOldOrNewProject)
{
    const QString file = Path("crash.gpf");
    const QString pristine = Path("old-copy.gpf");
    AddDocument(1, QStringLiteral("Old"), kOldPoints);
    ASSERT_TRUE(Project()->SaveProjectAs(file));
    ASSERT_TRUE(QFile::copy(file, pristine));

    // How long one save takes, here and now.
    qint64 saveMs = 0;
    {
        QProcess p;
        ASSERT_TRUE(StartSave(p, file));
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(WaitForLine(p, "saved"));
        saveMs = timer.elapsed();
        p.kill();
        p.waitForFinished(10000);
    }
    ASSERT_GT(saveMs, 0);

    constexpr int kTrials = 12;
    int sawOld = 0, sawNew = 0;
    for (int trial = 0; trial <= kTrials; ++trial) {
        // Trials 0..kTrials-1 kill at even steps from the save's start to its end; the last one
        // after the child said the save was done.
        const qint64 delay = saveMs * trial / kTrials;
        SCOPED_TRACE(
            QStringLiteral("trial %1, kill after %2 of %3 ms").arg(trial).arg(delay).arg(saveMs).toStdString());
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(pristine, file));
        QProcess p;
        ASSERT_TRUE(StartSave(p, file));
        if (trial == kTrials)
            ASSERT_TRUE(WaitForLine(p, "saved"));
        else if (delay > 0)
            QThread::msleep(ulong(delay));
        p.kill(); // SIGKILL
        ASSERT_TRUE(p.waitForFinished(10000));

        CB3DProject* loaded = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(loaded->LoadProject(file, false, true)) << m_boxes.join('|').toStdString();
        ASSERT_EQ(loaded->GetTokenCount(true), 1);
        const SPrjToken* t = loaded->GetToken(0, true);
        if (t->DocumentName == QStringLiteral("New")) {
            EXPECT_EQ(PointCount(t->Document), kNewPoints);
            ++sawNew;
        } else {
            EXPECT_EQ(t->DocumentName, QStringLiteral("Old"));
            EXPECT_EQ(PointCount(t->Document), kOldPoints);
            ++sawOld;
        }
    }
    EXPECT_GT(sawOld, 0) << "no kill landed before the new file took the old one's place";
    EXPECT_GT(sawNew, 0) << "no save completed";
    RecordProperty("runs_with_old_project", sawOld);
    RecordProperty("runs_with_new_project", sawNew);
}
