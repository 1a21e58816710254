// A save killed at any moment leaves the project file whole: it opens and is the old project or
// the new one, never a mix and never missing.

#include "tests/document/ProjectFixture.h"

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <random>

TEST_F(ProjectTest, SaveKilledAtRandomMomentsLeavesOldOrNewProject)
{
    constexpr int kOldPoints = 1000;
    constexpr int kNewPoints = 15000;
    const QString file = Path("crash.gpf");
    AddDocument(1, QStringLiteral("Old"), kOldPoints);
    ASSERT_TRUE(Project()->SaveProjectAs(file));

    const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/project_save_child");
    std::mt19937 rng(20260114);
    std::uniform_int_distribution<int> delayMs(0, 80);
    int sawNew = 0;
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(child, {TestBinDir() + QStringLiteral("/Lang"), file, QString::number(kNewPoints),
                        QStringLiteral("New")});
        ASSERT_TRUE(p.waitForStarted(5000));
        ASSERT_TRUE(p.waitForReadyRead(10000));
        QThread::msleep(delayMs(rng));
        p.kill(); // SIGKILL
        ASSERT_TRUE(p.waitForFinished(5000));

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
        }
    }
    RecordProperty("runs_with_new_project", sawNew);
}
