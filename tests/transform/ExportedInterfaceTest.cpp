// The program exports CRefSysXform and the 2D solver for add-on modules: a module built as a shared
// object against the headers alone is loaded into the program with every symbol bound at load time
// (LD_BIND_NOW), so a member the program does not export stops the load with a symbol lookup error.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {
// The module to preload. A program built with AddressSanitizer's shared runtime refuses to start
// unless that runtime is the first library loaded, so it is preloaded before the module then.
QString PreloadList()
{
    QString list = QStringLiteral(EXPORTED_INTERFACE_MODULE);
    Dl_info info{};
    void* asanInit = dlsym(RTLD_DEFAULT, "__asan_init");
    if (asanInit && dladdr(asanInit, &info) && info.dli_fname) {
        const QString runtime = QFile::decodeName(info.dli_fname);
        if (runtime.contains(QStringLiteral("libasan")))
            list.prepend(runtime + QLatin1Char(':'));
    }
    return list;
}
} // namespace

TEST(ExportedInterface, AModuleLinksAgainstTheProgram)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), PreloadList());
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
