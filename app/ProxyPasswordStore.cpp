// glib's headers come first: they must not see Qt's keyword macros.
#ifdef GEMRA_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include "app/ProxyPasswordStore.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

using TKey = std::pair<QString, QString>;

// Guards the map that Memory returns; take it before every use of the map and keep it until the
// last use of an iterator into it.
std::mutex g_lock;
// The passwords of this run by (server, user). As a local static the map is built on first use and
// does not depend on the order in which globals are initialised.
std::map<TKey, QString>& Memory()
{
    static std::map<TKey, QString> passwords;
    return passwords;
}

#ifdef GEMRA_HAVE_LIBSECRET
// Names the two attributes an entry is stored under. Save, look-up and removal must pass the same
// ones, or an entry already stored is no longer found.
const SecretSchema* Schema()
{
    static const SecretSchema schema = {"org.brevant.BrevantSuite.Proxy",
                                        SECRET_SCHEMA_NONE,
                                        {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

bool ServiceSave(const QString& server, const QString& user, const QString& password)
{
    // The UTF-8 copies need names: the library gets bare pointers into them, which must stay valid
    // until the call returns.
    const QByteArray s = server.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    GError* error = nullptr;
    gboolean ok;
    // An empty password removes the entry. The clear call also returns false when there was
    // nothing to remove, so only a set error counts as a failure there.
    if (password.isEmpty())
        ok = secret_password_clear_sync(Schema(), nullptr, &error, "server", s.constData(), "user", u.constData(),
                                        nullptr) ||
             !error;
    else
        ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Brevant Suite proxy", p.constData(),
                                        nullptr, &error, "server", s.constData(), "user", u.constData(), nullptr);
    if (error)
        g_error_free(error);
    return ok;
}

QString ServiceLoad(const QString& server, const QString& user)
{
    const QByteArray s = server.toUtf8(), u = user.toUtf8();
    GError* error = nullptr;
    gchar* found =
        secret_password_lookup_sync(Schema(), nullptr, &error, "server", s.constData(), "user", u.constData(), nullptr);
    // A failed look-up is not reported: it ends as an empty password, just like an entry that does
    // not exist.
    if (error)
        g_error_free(error);
    if (!found)
        return {};
    const QString password = QString::fromUtf8(found);
    // The library allocated the text, so its own function releases it, after the copy into the
    // QString.
    secret_password_free(found);
    return password;
}
#else
bool ServiceSave(const QString&, const QString&, const QString&)
{
    return false;
}
QString ServiceLoad(const QString&, const QString&)
{
    return {};
}
#endif

} // namespace

bool TProxyPasswordStore::HasSecretServiceSupport()
{
#ifdef GEMRA_HAVE_LIBSECRET
    return true;
#else
    return false;
#endif
}

bool TProxyPasswordStore::Save(const QString& server, const QString& user, const QString& password)
{
    // Done before the lock is taken: the call waits for the service, and other threads can go on
    // reading the map meanwhile.
    const bool stored = ServiceSave(server, user, password);
    std::lock_guard lock(g_lock);
    // This run keeps what the user typed either way, so the value in use is always the last one.
    if (password.isEmpty())
        Memory().erase({server, user});
    else
        Memory()[{server, user}] = password;
    return stored;
}

QString TProxyPasswordStore::Load(const QString& server, const QString& user)
{
    {
        // The inner block ends the lock before the secret service is asked, for the same reason as
        // in Save.
        std::lock_guard lock(g_lock);
        const auto it = Memory().find({server, user});
        if (it != Memory().end())
            return it->second;
    }
    return ServiceLoad(server, user);
}

// After this, Load asks the secret service again for every pair; without a service it gives an
// empty password.
void TProxyPasswordStore::ForgetInMemory()
{
    std::lock_guard lock(g_lock);
    Memory().clear();
}
