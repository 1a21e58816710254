#include "platform/core/DebugLog.h"

#include <QDateTime>

#include <atomic>

namespace {
std::atomic<IDebugLog*> g_sink{nullptr};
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
    g_sink.store(sink);
}

IDebugLog* BrvCoreKGetDebugLog()
{
    return g_sink.load();
}

void BrvCoreKWithdrawDebugLog(IDebugLog* sink)
{
    IDebugLog* expected = sink;
    g_sink.compare_exchange_strong(expected, nullptr);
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
