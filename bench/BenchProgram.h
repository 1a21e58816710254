#pragma once
// The main() of a benchmark that needs the program around it: settings in a folder of its own
// (never the user's), the folder table, the ini files and the message file of the build tree's
// program folder, then the benchmarks.

#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

inline int RunBenchmarksInProgram(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/docs").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TAppStartupRecord record;
    record.programFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    record.flags |= APPFOLDERS_SILENT;
    BuildFolderTable(record);
    InitIniManager();
    LoadMessageFile(record.programFolder + QStringLiteral("/Lang"), 1040);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
