#pragma once
// The installed driver plug-ins as the driver benchmarks use them: a session on one model,
// loaded from the program folder with the Italian message file.

#include "drivers/host/DrHost.h"
#include "drivers/host/DrLoader.h"

#include <benchmark/benchmark.h>

// A session on the model at list index modelIndex of bin/DRD/<driverFile>; null (and the
// benchmark skipped with the loader's error) when the driver does not load.
inline TSmartRef<IDRInterface> OpenInstalledSession(benchmark::State& state, TDRDriverLoader& loader, TDRHostImp* host,
                                                    const QString& binDir, const char* driverFile, int32_t modelIndex)
{
    const QString lang = binDir + QStringLiteral("/Lang");
    if (!loader.Load(binDir + QStringLiteral("/DRD/") + QLatin1String(driverFile), host, &lang, 1040)) {
        state.SkipWithError(qPrintable(loader.Error()));
        return {};
    }
    TSmartRef<IDRModelInterface> model;
    TSmartRef<IDRInterface> session;
    SessionId id{};
    if (loader.Driver()->GetModel(modelIndex, model.Put()) != S_OK || model->CreateSession(id, session.Put()) != S_OK)
        state.SkipWithError("no session");
    return session;
}
