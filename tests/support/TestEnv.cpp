/*
 * Exchanges files with the temporary home and runs drdtool for the tests; a failed open or a
 * time-out is recorded as a non-fatal failure, so the helper still returns to its caller.
 */
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

QString WriteHomeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = TestHome() + u'/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

TProcessRun RunDrdtool(const QStringList& args)
{
    QProcess p;
    // Starting from the current environment hands the child the HOME and XDG folders that main has
    // set.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(TestBinDir() + QStringLiteral("/drdtool"), args);
    EXPECT_TRUE(p.waitForFinished(60000)) << "drdtool must never wait for a person";
    return {p.exitCode(), p.readAllStandardOutput(), QString::fromUtf8(p.readAllStandardError())};
}
