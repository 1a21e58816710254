#include "drivers/host/DrLoader.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

bool TDRDriverLoader::Load(const QString& path, IDRHost* host, const QString* langFolder, int32_t lcid)
{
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
    if (langFolder)
        SetLang(*langFolder, lcid);
    const HRESULT hr = create(host, m_driver.Put());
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
    if (QFileInfo(dir + file).isFile() || !QFileInfo(driver).isFile())
        return dir + file;
    return driver;
}

QString HResultText(HRESULT hr)
{
    return QStringLiteral("0x%1")
        .arg(uint32_t(hr), 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

QString DriverDescription(IDRDriverInterface* driver)
{
    TSmartRef<IDRDriverDescription> description;
    CLWideStr text;
    if (!driver || driver->QueryInterface(IDRDriverDescription::iid, description.PutVoid()) != S_OK || !description ||
        description->GetDescription(&text) != S_OK)
        return QString();
    return text.ToQString().trimmed();
}
