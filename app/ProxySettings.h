#pragma once
// The proxy settings of section "ProxySettings" in the all-users "BREVANT.INI", with the password
// from the password store. The proxy dialog edits them; the document hands them to modules.

#include <QString>

struct TProxySettings {
    int Mode = 0; // 0 the system's proxy settings, 1 the server below
    QString AddressHTTP;
    int PortHTTP = 80;
    QString UserID;
    QString Password;
};

// Missing file or keys read as their defaults (port 80).
TProxySettings ReadProxySettings();
// Writes Mode; with mode 1 also the address, port and user, and hands the password to the store.
// With mode 0 the other values keep what they were. A clear-text "ProxyPassword" left by an older
// version is removed in both modes. False, with the reason in error, when the file could not be
// written; the file then stays as it was and the password is not stored.
bool WriteProxySettings(const TProxySettings& settings, QString* error = nullptr);

// Lets the documents hand the proxy settings to add-on modules.
void InstallProxySettingsHook();
