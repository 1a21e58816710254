#include "app/ProxySettings.h"

#include "app/BrevantIni.h"
#include "app/ProxyPasswordStore.h"

namespace {
const QString kSection = QStringLiteral("ProxySettings");
}

TProxySettings ReadProxySettings()
{
    TProxySettings s;
    TBrevantIni ini;
    const TIniFile* f = ini.GetIniFile(BREVANTINI_ALLUSERS);
    if (!f)
        return s;
    s.Mode = f->ReadInteger(kSection, QStringLiteral("Mode"), 0) != 0 ? 1 : 0;
    s.AddressHTTP = f->ReadString(kSection, QStringLiteral("ProxyAddressHTTP"));
    s.PortHTTP = f->ReadInteger(kSection, QStringLiteral("ProxyPortHTTP"), 80);
    s.UserID = f->ReadString(kSection, QStringLiteral("ProxyUserID"));
    s.Password = TProxyPasswordStore::Load(s.AddressHTTP, s.UserID);
    return s;
}

bool WriteProxySettings(const TProxySettings& s)
{
    TBrevantIni ini;
    TIniFile* f = ini.GetIniFile(BREVANTINI_ALLUSERS);
    if (!f)
        return false;
    const int mode = s.Mode != 0 ? 1 : 0;
    f->BeginUpdate();
    f->WriteInteger(kSection, QStringLiteral("Mode"), mode);
    if (mode == 1) {
        f->WriteString(kSection, QStringLiteral("ProxyAddressHTTP"), s.AddressHTTP);
        f->WriteInteger(kSection, QStringLiteral("ProxyPortHTTP"), s.PortHTTP);
        f->WriteString(kSection, QStringLiteral("ProxyUserID"), s.UserID);
        // A password an older version wrote into the file does not stay there.
        f->EraseKey(kSection, QStringLiteral("ProxyPassword"));
    }
    const bool ok = f->EndUpdate();
    if (mode == 1)
        TProxyPasswordStore::Save(s.AddressHTTP, s.UserID, s.Password);
    return ok;
}
