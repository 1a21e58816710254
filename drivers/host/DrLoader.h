#pragma once
// Loads a driver library and makes its driver object. The driver object and everything it handed
// out must be released before the library is unloaded: the loader releases its driver first.

#include "drivers/framework/DriverInterface.h"
#include "platform/com/SmartRef.h"
#include "platform/core/Module.h"

#include <QString>

class TDRDriverLoader {
public:
    TDRDriverLoader() = default;
    ~TDRDriverLoader() { Unload(); }
    TDRDriverLoader(const TDRDriverLoader&) = delete;
    TDRDriverLoader& operator=(const TDRDriverLoader&) = delete;

    // Loads the library, sets its language when langFolder is not null (an empty folder means
    // "Lang" beside the program) and creates its driver with the host. False with Error() set.
    bool Load(const QString& path, IDRHost* host, const QString* langFolder = nullptr, int32_t lcid = 1040);
    void Unload();

    IDRDriverInterface* Driver() const { return m_driver.Get(); }
    // The library's drdSetLang, for hosts that change the language later.
    void SetLang(const QString& folder, int32_t lcid);
    const QString& Error() const { return m_error; }

    // A driver given by path, or by name ("tsdrvOrvikB" or "tsdrvOrvikB.drd") in the DRD folder
    // beside the program.
    static QString ResolveDriverPath(const QString& driver);

private:
    TModule m_module;
    TSmartRef<IDRDriverInterface> m_driver;
    TDrdSetLangFn m_setLang = nullptr;
    QString m_error;
};

// The driver's own description (IDRDriverDescription); empty when it gives none.
QString DriverDescription(IDRDriverInterface* driver);

// "0x80004005" for a result code.
QString HResultText(HRESULT hr);
// What a driver's result code means, in English words without the code ("the driver failed" for
// a code it does not know): a fixed text, which a host speaking another language takes as a key.
const char* HResultWords(HRESULT hr);
// What a driver's result code means, in words, with the code: "the driver refuses: ... (0x80080002)".
QString HResultReason(HRESULT hr);
