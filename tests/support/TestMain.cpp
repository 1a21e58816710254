// The main of every test program: points HOME and the XDG folders at a temporary folder, so no
// test touches the real user's files, and runs the tests inside a QApplication (offscreen), or a
// QGuiApplication for the programs that must not link widgets.

#include "tests/support/TestEnv.h"

#ifdef GEMRA_TEST_WITHOUT_WIDGETS
#include <QGuiApplication>
using TTestApplication = QGuiApplication;
#else
#include <QApplication>
using TTestApplication = QApplication;
#endif
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
QString g_home;
}

QString TestHome()
{
    return g_home;
}

QString TestBinDir()
{
    return QStringLiteral(GEMRA_BIN_DIR);
}

QString TestDataDir()
{
    return QStringLiteral(GEMRA_TEST_DATA_DIR);
}

int main(int argc, char** argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/gemra-test-XXXXXX"));
    g_home = home.path();
    const QByteArray h = QFile::encodeName(g_home);
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_DOCUMENTS_DIR", (h + "/Documents").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (h + "/run").constData(), 1);
    QDir().mkpath(g_home + QStringLiteral("/Documents"));
    QDir().mkpath(g_home + QStringLiteral("/run"));
    QFile::setPermissions(g_home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    TTestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
