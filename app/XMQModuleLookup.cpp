/*
 * Keeps one pointer to the installed lookup and answers with a stateless local static while it is
 * null, so callers need no check.
 */
#include "app/XMQModuleLookup.h"

namespace {

class TNoModules final : public IXMQModuleLookup {
public:
    bool IsModuleLoaded(const QString&) const override { return false; }
};

IXMQModuleLookup* g_host = nullptr;

} // namespace

IXMQModuleLookup* GetXMQModuleLookup()
{
    static TNoModules none;
    return g_host ? g_host : &none;
}

void SetXMQModuleLookup(IXMQModuleLookup* host)
{
    g_host = host;
}
