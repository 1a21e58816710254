#pragma once
// Reads an instrument job whole into a host job through a .drd driver: a file through the model's
// import, or the instrument through the model's control form (download, mode 17). The driver is
// the host's: it is loaded, asked and released here, and whatever it asks goes to the user (a
// question without an answer takes the driver's own window).

#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

struct TFldbkModelInfo {
    QString text[4]; // the model's text parts 0 to 3 (3: file patterns)
    bool directControl = false;
};

class CFldbkJobReader {
public:
    // A larger file is no instrument job: it is refused before the driver sees it.
    static constexpr int64_t kMaxFileBytes = 32ll * 1024 * 1024;

    CFldbkJobReader();
    ~CFldbkJobReader();
    CFldbkJobReader(const CFldbkJobReader&) = delete;
    CFldbkJobReader& operator=(const CFldbkJobReader&) = delete;

    // Loads the driver with the module's language and reads its models; false with Error().
    // settingsFolder: the host's folder 0 (empty: the default).
    bool LoadDriver(const QString& path, const QString& settingsFolder = QString());
    const std::vector<TFldbkModelInfo>& Models() const { return m_models; }
    // The driver's file name as it gives it (e.g. "TSDRVORVIKB.DRD").
    const QString& DriverName() const { return m_driverName; }
    // What the driver says it is, in the module's language; empty when it does not say.
    const QString& Description() const { return m_description; }

    // The job of a file, read whole; false with Error() when the file or the driver failed (the
    // job then holds what was read and must not be used).
    bool ReadFile(int modelIndex, const QString& path, TDRJobImp& job, QWidget* parent = nullptr);
    // The job received from the instrument through the model's control form.
    bool Download(int modelIndex, TDRJobImp& job, QWidget* parent = nullptr);

    const QString& Error() const { return m_error; }
    TDRHostImp& Host() { return *m_host.Get(); }
    const TDRHostImp& Host() const { return *m_host.Get(); }

private:
    bool CheckModel(int modelIndex);
    bool OpenSession(int modelIndex, TSmartRef<IDRModelInterface>& model, TSmartRef<IDRInterface>& session);
    bool Fail(const QString& error);

    TSmartRef<TDRHostImp> m_host;
    TDRDriverLoader m_loader;
    std::vector<TFldbkModelInfo> m_models;
    QString m_driverName;
    QString m_description;
    QString m_error;
};

// The file size check of the reader, by itself: empty when the file may be read, else the message.
QString FldbkCheckJobFile(const QString& path);
