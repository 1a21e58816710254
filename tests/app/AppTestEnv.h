#pragma once
// A program folder of the test's own (inside the test HOME) with the build's message files, and
// the folder table built on it, so no test writes into build/bin or the real HOME.

#include "app/core/AppFolders.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rebuilds the folder table with the record (its program folder is set to ours).
    bool Rebuild(TAppStartupRecord record = {});

    QString m_program; // the program folder, ending in '/'
    QString m_user;    // folder 10000, ending in '/'
};

void WriteTestFile(const QString& path, const QByteArray& content);
QByteArray ReadTestFile(const QString& path);
// Finds the open modal dialog and presses its button of that name once the event loop runs.
void PressInModalDialog(const QString& buttonName, int languagePosition = -1);
