#include "fuzz/GsiDriver.h"

#include "tools/drdtool/DrHost.h"
#include "tools/drdtool/DrLoader.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

TSmartRef<IDRInterface> GsiSession(int32_t model)
{
    struct SLoaded {
        QTemporaryDir settings;
        TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
        TDRDriverLoader loader;
        SLoaded()
        {
            host->SetFolder(0, settings.path());
            host->SetFolder(1, settings.filePath(QStringLiteral("none")));
            const QString bin = QStringLiteral(GEMRA_BIN_DIR);
            const QString lang = bin + QStringLiteral("/Lang");
            if (!loader.Load(bin + QStringLiteral("/DRD/tsdrvOrvikB.drd"), host.Get(), &lang, 1033)) {
                // Without the driver the entry point would test nothing while passing.
                std::fprintf(stderr, "%s\n", qPrintable(loader.Error()));
                std::abort();
            }
        }
    };
    static SLoaded loaded;
    TSmartRef<IDRModelInterface> m;
    TSmartRef<IDRInterface> s;
    SessionId id{};
    if (FAILED(loaded.loader.Driver()->GetModel(model - 1, m.Put())) || FAILED(m->CreateSession(id, s.Put())))
        return {};
    return s;
}
