#include "platform/ui/ActionHook.h"

namespace {
TApplicationActionHook& Hook()
{
    static TApplicationActionHook hook;
    return hook;
}
} // namespace

void SetApplicationActionHook(TApplicationActionHook hook)
{
    Hook() = std::move(hook);
}

bool ApplicationActionHandled(QAction* action)
{
    // Copied: the hook may withdraw itself while it runs.
    const TApplicationActionHook hook = Hook();
    return action && hook && hook(action);
}
