#pragma once
// Where the proxy user's password is kept: never in an ini file. With the desktop's secret
// service (libsecret) it is stored there under the proxy server and user name; without the
// library or without an answering service it is kept for the running program only, and the
// user types it again in the next run.

#include <QString>

class TProxyPasswordStore {
public:
    // Stores the password of (server, user); an empty password removes it. True when it went
    // to the secret service, false when it is kept in memory only.
    static bool Save(const QString& server, const QString& user, const QString& password);
    // The password of (server, user): this run's value first, then the secret service; empty
    // when neither has one.
    static QString Load(const QString& server, const QString& user);
    // Forgets this run's passwords (the secret service keeps its own).
    static void ForgetInMemory();
    // Whether this build can use a secret service at all.
    static bool HasSecretServiceSupport();
};
