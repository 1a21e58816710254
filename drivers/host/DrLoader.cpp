/*
 * Opens a driver library, looks up its two exports and has the create export fill in the driver
 * object. Load starts by dropping whatever was loaded and, on failure, goes back to that empty
 * state with only the error text left. The free functions put result codes into words and ask a
 * driver for its description.
 */
#include "drivers/host/DrLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

bool TDRDriverLoader::Load(const QString& path, IDRHost* host, const QString* langFolder, int32_t lcid)
{
    // A loader can be used again, but the earlier driver is let go even when the new load then
    // fails.
    Unload();
    m_error.clear();
    if (!m_module.Load(path)) {
        m_error = m_module.LastError();
        return false;
    }
    auto create = m_module.Function<TCreateDriverInterfaceFn>(DRD_EXPORT_CREATE);
    m_setLang = m_module.Function<TDrdSetLangFn>(DRD_EXPORT_SETLANG);
    if (!create || !m_setLang) {
        m_error = QStringLiteral("\"%1\" is not a driver: %2").arg(path, m_module.LastError());
        m_module.Unload();
        return false;
    }
    // Set before the driver is made, so that its creation already runs under the chosen language.
    if (langFolder)
        SetLang(*langFolder, lcid);
    const HRESULT hr = create(host, m_driver.Put());
    // A success code without an object is a failure too; the message then shows that code,
    // 0x00000000 for S_OK.
    if (FAILED(hr) || !m_driver) {
        m_error = QStringLiteral("\"%1\" made no driver: %2").arg(path, HResultText(hr));
        m_driver.Reset();
        m_module.Unload();
        return false;
    }
    return true;
}

void TDRDriverLoader::SetLang(const QString& folder, int32_t lcid)
{
    if (m_setLang)
        m_setLang(QFile::encodeName(folder).constData(), lcid);
}

void TDRDriverLoader::Unload()
{
    // Releasing the driver runs code inside the library, so the module must still be loaded here.
    m_driver.Reset();
    m_setLang = nullptr;
    m_module.Unload();
}

QString TDRDriverLoader::ResolveDriverPath(const QString& driver)
{
    if (driver.contains(u'/'))
        return driver;
    // a bare name is a driver of the program's DRD folder, with or without its extension
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/DRD/");
    const QString file =
        driver.endsWith(QStringLiteral(".drd"), Qt::CaseInsensitive) ? driver : driver + QStringLiteral(".drd");
    // The DRD folder wins when both files exist and also when neither does: "abc" stays "abc" only
    // if that file exists and DRD/abc.drd does not.
    if (QFileInfo(dir + file).isFile() || !QFileInfo(driver).isFile())
        return dir + file;
    return driver;
}

QString HResultText(HRESULT hr)
{
    // Padded to eight digits, so 1 gives 0x00000001. Upper-casing also raises the x of the prefix,
    // which is then put back.
    return QStringLiteral("0x%1")
        .arg(uint32_t(hr), 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

const char* HResultWords(HRESULT hr)
{
    const char* words = "the driver failed";
    switch (hr) {
    case CO_E_SCM_ERROR:
        words = "the model refuses: it has no such operation, or not for this file";
        break;
    case E_NOTIMPL:
        words = "the model has no such operation";
        break;
    case DRD_E_NOTHING_READ:
        words = "the file holds nothing this model reads";
        break;
    case E_POINTER:
    case E_INVALIDARG:
        words = "the driver was called wrongly";
        break;
    case E_OUTOFMEMORY:
        words = "out of memory";
        break;
    case E_ABORT:
        words = "stopped";
        break;
    case STG_E_READFAULT:
        words = "the file could not be read";
        break;
    case STG_E_WRITEFAULT:
        words = "the file could not be written";
        break;
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
        words = "no such file";
        break;
    case STG_E_ACCESSDENIED:
    case E_ACCESSDENIED:
        words = "access denied";
        break;
    default:
        break;
    }
    return words;
}

QString HResultReason(HRESULT hr)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(HResultWords(hr)), HResultText(hr));
}

QString DriverDescription(IDRDriverInterface* driver)
{
    TSmartRef<IDRDriverDescription> description;
    CLWideStr text;
    // Anything but S_OK counts as no description, other success codes included.
    if (!driver || driver->QueryInterface(IDRDriverDescription::iid, description.PutVoid()) != S_OK || !description ||
        description->GetDescription(&text) != S_OK)
        return QString();
    return text.ToQString().trimmed();
}
