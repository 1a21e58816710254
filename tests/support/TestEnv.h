#pragma once
// What every test program knows about its surroundings.

#include <QString>

// The temporary HOME of this test run (removed at exit).
QString TestHome();
// The build tree's bin/, laid out as an installed program folder.
QString TestBinDir();
// tests/data in the source tree.
QString TestDataDir();

#include <QByteArray>
#include <QStringList>

// Writes a file in the test HOME and gives its path; reads a whole file (empty when missing).
QString WriteHomeFile(const QString& name, const QByteArray& bytes);
QByteArray ReadWholeFile(const QString& path);

// Runs build/bin/drdtool offscreen and waits for it (it must never wait for a person).
struct TProcessRun {
    int code = -1;
    QByteArray out;
    QString err;
};
TProcessRun RunDrdtool(const QStringList& args);
