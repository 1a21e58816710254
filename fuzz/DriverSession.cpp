#include "fuzz/DriverSession.h"

#include "tools/drdtool/DrHost.h"
#include "tools/drdtool/DrLoader.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

struct TLoadedDriver {
    QTemporaryDir settings;
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TDRDriverLoader loader;

    explicit TLoadedDriver(const char* driver)
    {
        host->SetFolder(0, settings.path());
        host->SetFolder(1, settings.filePath(QStringLiteral("none")));
        const QString bin = QStringLiteral(GEMRA_BIN_DIR);
        const QString lang = bin + QStringLiteral("/Lang");
        const QString file = bin + QStringLiteral("/DRD/") + QLatin1String(driver) + QStringLiteral(".drd");
        if (!loader.Load(file, host.Get(), &lang, 1033)) {
            std::fprintf(stderr, "%s\n", qPrintable(loader.Error()));
            std::abort();
        }
    }
};

} // namespace

TSmartRef<IDRInterface> DriverSession(const char* driver, int32_t model)
{
    static std::map<std::string, std::unique_ptr<TLoadedDriver>> loaded;
    auto& slot = loaded[driver];
    if (!slot)
        slot = std::make_unique<TLoadedDriver>(driver);
    TSmartRef<IDRModelInterface> m;
    TSmartRef<IDRInterface> s;
    SessionId id{};
    if (FAILED(slot->loader.Driver()->GetModel(model - 1, m.Put())) || FAILED(m->CreateSession(id, s.Put())))
        return {};
    return s;
}
