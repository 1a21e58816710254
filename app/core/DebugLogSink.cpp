/*
 * Keeps the log writer in one atomic pointer, so it can be exchanged while other threads log.
 */
#include "app/core/DebugLogSink.h"

#include <atomic>

namespace {
std::atomic<TAppDebugLogSink> g_sink{nullptr};
}

TAppDebugLogSink SetAppDebugLogSink(TAppDebugLogSink sink)
{
    return g_sink.exchange(sink);
}

TAppDebugLogSink GetAppDebugLogSink()
{
    return g_sink.load();
}

void AppDebugLog(char level, const QString& source, const QString& text)
{
    // Loaded once: the pointer tested is the pointer called, even if the sink is removed in
    // between.
    if (TAppDebugLogSink sink = g_sink.load())
        sink(level, source, text);
}
