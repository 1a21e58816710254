#include "fuzz/DriverSession.h"

#include "tools/drdtool/DrHost.h"
#include "tools/drdtool/DrLoader.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

TSmartRef<IDRInterface> FuzzDriverSession(const char* module, int32_t model)
{
    struct SLoaded {
        QTemporaryDir settings;
        TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        TDRDriverLoader loader;
        explicit SLoaded(const char* module)
        {
            host->SetFolder(0, settings.path());
            host->SetFolder(1, settings.filePath(QStringLiteral("none")));
            const QString bin = QStringLiteral(GEMRA_BIN_DIR);
            const QString lang = bin + QStringLiteral("/Lang");
            if (!loader.Load(bin + QStringLiteral("/DRD/%1.drd").arg(QLatin1String(module)), host.Get(), &lang, 1033)) {
                std::fprintf(stderr, "%s\n", qPrintable(loader.Error()));
                std::abort();
            }
        }
    };
    static std::map<std::string, std::unique_ptr<SLoaded>> loaded;
    auto& slot = loaded[module];
    if (!slot)
        slot = std::make_unique<SLoaded>(module);
    TSmartRef<IDRModelInterface> m;
    TSmartRef<IDRInterface> s;
    SessionId id{};
    if (FAILED(slot->loader.Driver()->GetModel(model - 1, m.Put())) || FAILED(m->CreateSession(id, s.Put())))
        return {};
    return s;
}
