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
// With mode 0 the other values keep what they were. False when the file could not be written.
bool WriteProxySettings(const TProxySettings& settings);
