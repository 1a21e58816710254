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

#if defined(__SANITIZE_ADDRESS__)
#define GEMRA_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEMRA_LEAK_CHECKED 1
#endif
#endif

#ifdef GEMRA_LEAK_CHECKED
#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <link.h>
#endif

namespace {
QString g_home;

#ifdef GEMRA_LEAK_CHECKED
// The leak check runs after the application has closed its display, and closing it unloads the
// GL driver: what the driver itself leaves behind would be reported in an unknown module, which
// no suppression can name. One more reference keeps the loaded drivers in memory to the end, so
// tests/support/lsan.supp can name the one it means.
void KeepGLDriversLoaded()
{
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* name = info->dlpi_name;
            if (name && std::strstr(name, "/dri/") && std::strstr(name, "_dri.so"))
                static_cast<std::vector<std::string>*>(out)->emplace_back(name);
            return 0;
        },
        &drivers);
    for (const std::string& d : drivers)
        dlopen(d.c_str(), RTLD_NOW | RTLD_NOLOAD);
}
#endif
} // namespace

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
    const int result = RUN_ALL_TESTS();
#ifdef GEMRA_LEAK_CHECKED
    KeepGLDriversLoaded();
#endif
    return result;
}
