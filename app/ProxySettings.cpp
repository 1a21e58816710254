/*
 * Moves the proxy settings between TProxySettings and two stores: mode, address, port and user
 * name in the all-users ini file, the password in TProxyPasswordStore. The password is filed under
 * address and user name, so reading needs those two first, and writing hands it over only once the
 * file has been written.
 */
#include "app/ProxySettings.h"

#include "app/BrevantIni.h"
#include "app/ProxyPasswordStore.h"
#include "document/DocumentHooks.h"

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
    // Any value other than 0 counts as the custom mode, here and when writing, so callers see only
    // 0 or 1.
    s.Mode = f->ReadInteger(kSection, QStringLiteral("Mode"), 0) != 0 ? 1 : 0;
    s.AddressHTTP = f->ReadString(kSection, QStringLiteral("ProxyAddressHTTP"));
    s.PortHTTP = f->ReadInteger(kSection, QStringLiteral("ProxyPortHTTP"), 80);
    s.UserID = f->ReadString(kSection, QStringLiteral("ProxyUserID"));
    s.Password = TProxyPasswordStore::Load(s.AddressHTTP, s.UserID);
    return s;
}

bool WriteProxySettings(const TProxySettings& s, QString* error)
{
    TBrevantIni ini;
    TIniFile* f = ini.GetIniFile(BREVANTINI_ALLUSERS);
    if (!f) {
        if (error)
            *error = QStringLiteral("no folder for the settings file");
        return false;
    }
    const int mode = s.Mode != 0 ? 1 : 0;
    f->BeginUpdate();
    bool ok = f->WriteInteger(kSection, QStringLiteral("Mode"), mode);
    // System mode writes the mode alone; address, port and user name stay in the file for a later
    // return to the custom server.
    if (mode == 1) {
        // The call stands before "&& ok" so that it runs even when an earlier write failed; the
        // same order makes sure that EndUpdate closes the BeginUpdate.
        ok = f->WriteString(kSection, QStringLiteral("ProxyAddressHTTP"), s.AddressHTTP) && ok;
        ok = f->WriteInteger(kSection, QStringLiteral("ProxyPortHTTP"), s.PortHTTP) && ok;
        ok = f->WriteString(kSection, QStringLiteral("ProxyUserID"), s.UserID) && ok;
    }
    // A password an older version wrote into the file does not stay there, whichever mode.
    f->EraseKey(kSection, QStringLiteral("ProxyPassword"));
    ok = f->EndUpdate() && ok;
    if (!ok) {
        if (error)
            *error = f->LastError();
        // What was refused must not reach the file with a later write of this object.
        f->Reload();
        return false;
    }
    // The result is not needed: a password the secret service did not take is still kept for this
    // run.
    if (mode == 1)
        TProxyPasswordStore::Save(s.AddressHTTP, s.UserID, s.Password);
    return true;
}

void InstallProxySettingsHook()
{
    // Reads the settings afresh on each call, so a change confirmed in the dialog holds from the
    // next call on.
    DocumentHooks().ReadProxySettings = [](int& mode, QString& address, int& port, QString& user, QString& password) {
        const TProxySettings s = ReadProxySettings();
        mode = s.Mode;
        address = s.AddressHTTP;
        port = s.PortHTTP;
        user = s.UserID;
        password = s.Password;
        return true;
    };
}
