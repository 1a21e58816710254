#include "platform/core/DebugLog.h"

#include <QDateTime>

#include <atomic>
#include <mutex>

namespace {
// Guards the slot and every call made through it, so a sink withdrawn by its owner is never
// called once the withdrawal has returned. Recursive: a sink may log while it writes.
std::recursive_mutex& SinkLock()
{
    static std::recursive_mutex lock;
    return lock;
}
IDebugLog* g_sink = nullptr;
std::atomic<TNgDebugLogCallback> g_geodCallback{nullptr};
} // namespace

void DbgLogFreeEntry(DbgLogEntryEx* entry)
{
    if (!entry)
        return;
    if (entry->Release)
        entry->Release(entry);
    else
        delete entry;
}

CLWideStr DbgLogTimeText()
{
    return CLWideStr(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")));
}

DbgLogEntryEx* DbgLogNewEntry(int32_t level, const CLWideStr& source, const CLWideStr& text)
{
    auto* e = new DbgLogEntryEx;
    e->Level = level;
    e->Source = source;
    e->Text = text;
    e->Time = DbgLogTimeText();
    return e;
}

void BrvCoreKSetDebugLog(IDebugLog* sink)
{
    std::lock_guard lock(SinkLock());
    g_sink = sink;
}

IDebugLog* BrvCoreKGetDebugLog()
{
    std::lock_guard lock(SinkLock());
    return g_sink;
}

void BrvCoreKWithdrawDebugLog(IDebugLog* sink)
{
    std::lock_guard lock(SinkLock());
    if (g_sink == sink)
        g_sink = nullptr;
}

HRESULT BrvCoreKPostDebugLog(DbgLogEntryEx* entry)
{
    std::lock_guard lock(SinkLock());
    return g_sink ? g_sink->PostEntry(entry) : E_NOINTERFACE;
}

void ng_SetDebugLogCallback(TNgDebugLogCallback callback, void*)
{
    g_geodCallback.store(callback);
}

void ng_DebugLog(char16_t level, const char16_t* source, const char16_t* text)
{
    if (TNgDebugLogCallback cb = g_geodCallback.load())
        cb(level, source, text);
}
