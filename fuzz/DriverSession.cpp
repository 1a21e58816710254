/*
 * Keeps one loaded driver for each driver name until the process exits, and makes a new session
 * from it for each input. The first request for a name loads the library with its own host and
 * temporary settings folder; later ones reuse them, so whatever state the driver keeps carries
 * over between inputs.
 */
#include "fuzz/DriverSession.h"

#include "platform/storage/Stream.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

// Members go in reverse order: the loader with its driver first, then the host that driver was
// given, then the settings folder.
struct SLoaded {
    QTemporaryDir settings;
    TSmartRef<TDRHostImp> host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    TDRDriverLoader loader;
    explicit SLoaded(const char* driver)
    {
        host->SetFolder(0, settings.path());
        host->SetFolder(1, settings.filePath(QStringLiteral("none")));
        const QString bin = QStringLiteral(GEMRA_BIN_DIR);
        const QString lang = bin + QStringLiteral("/Lang");
        if (!loader.Load(bin + QStringLiteral("/DRD/") + QLatin1String(driver) + QStringLiteral(".drd"), host.Get(),
                         &lang, 1033)) {
            std::fprintf(stderr, "%s\n", qPrintable(loader.Error()));
            std::abort();
        }
    }
};

using TLoadedDrivers = std::map<std::string, std::unique_ptr<SLoaded>>;
TLoadedDrivers& Loaded()
{
    static TLoadedDrivers loaded;
    return loaded;
}

// Released at exit ahead of the statics made while the first driver loaded (its library's, Qt's),
// not after them as the map's own destruction would.
void ReleaseDrivers()
{
    Loaded().clear();
}

} // namespace

TSmartRef<IDRInterface> DriverSession(const char* driver, int32_t model)
{
    auto& slot = Loaded()[driver];
    if (!slot) {
        slot = std::make_unique<SLoaded>(driver);
        // Registered once, after the first load, because exit handlers and static destructors run
        // in reverse order of registration.
        static const bool releasedAtExit = std::atexit(ReleaseDrivers) == 0;
        (void)releasedAtExit;
    }
    TSmartRef<IDRModelInterface> m;
    TSmartRef<IDRInterface> s;
    SessionId id{};
    // Models count from 1 here and from 0 in the driver: model 1 asks for index 0.
    if (FAILED(slot->loader.Driver()->GetModel(model - 1, m.Put())) || FAILED(m->CreateSession(id, s.Put())))
        return {};
    return s;
}

int ImportFuzzInput(const char* driver, int32_t models, const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the model: with 3 models, 7 gives 1 + 7 % 3 = 2. models must not be 0.
    TSmartRef<IDRInterface> session = DriverSession(driver, 1 + data[0] % models);
    if (!session)
        return 0;
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data + 1, data + size));
    TDRJobImp job;
    session->Import(nullptr, stream.Get(), &job, 0);
    return 0;
}
