// The program exports CRefSysXform and the 2D solver for add-on modules: a module built as a shared
// object against the headers alone is loaded into the program with every symbol bound at load time
// (LD_BIND_NOW), so a member the program does not export stops the load with a symbol lookup error.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

TEST(ExportedInterface, AModuleLinksAgainstTheProgram)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(EXPORTED_INTERFACE_MODULE));
    env.insert(QStringLiteral("LD_BIND_NOW"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(GEMRA_STUDIO_PATH), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    if (!program.waitForFinished(60000)) {
        program.kill();
        program.waitForFinished();
        FAIL() << "the program ran on: the module was not loaded";
    }
    const QString output = QString::fromLocal8Bit(program.readAll());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("module ok"))) << output.toStdString();
}
