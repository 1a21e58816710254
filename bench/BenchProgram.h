#pragma once
// The main() of a benchmark that needs the program around it: settings in a folder of its own
// (never the user's), the folder table, the ini files and the message file of the build tree's
// program folder, then the benchmarks.

#include "app/core/AppFolders.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <vector>

// The settings and documents of a run in a folder of its own; off screen unless told otherwise.
inline void UseBenchHome(const QTemporaryDir& home)
{
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/docs").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A file's bytes, for a floor to write the very bytes the program wrote (none when unreadable).
inline std::vector<char> FileBytes(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return std::vector<char>(all.begin(), all.end());
}

inline int RunBenchmarksInProgram(int argc, char** argv)
{
    QTemporaryDir home;
    UseBenchHome(home);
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

// The main() of a program whose documents need a main window and a folder of their own, and no
// folder table: the settings in that folder, the message file of the build tree's program
// folder, then job.
template <class Job> int RunBesideAWindow(int argc, char** argv, QWidget*& mainWindow, QString& folder, Job&& job)
{
    QTemporaryDir home;
    UseBenchHome(home);
    QApplication app(argc, argv);
    LoadMessageFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Lang"), 1040);
    QWidget main;
    mainWindow = &main;
    folder = home.path();
    const int result = job();
    mainWindow = nullptr;
    return result;
}

// The main() of a benchmark whose documents need a main window and a folder of their own.
inline int RunBenchmarksBesideAWindow(int argc, char** argv, QWidget*& mainWindow, QString& folder)
{
    return RunBesideAWindow(argc, argv, mainWindow, folder, [&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
