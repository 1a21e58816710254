#include "platform/core/AppHook.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::atomic<QCoreApplication*> g_app{nullptr};
}

void brvCoreKSetVCLApp(void* app)
{
    g_app = static_cast<QCoreApplication*>(app);
}

void brvCoreKVCLApp_CallProcessMessages(const char16_t* /*source*/, int32_t /*flags*/)
{
    QCoreApplication* app = g_app.load();
    if (!app)
        app = QCoreApplication::instance();
    // Events belong to the application's thread: a dialogue run elsewhere (a test's worker, a
    // tool without a window) only waits.
    if (!app || QThread::currentThread() != app->thread())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

uint32_t brvCoreKTickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void brvCoreKSleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
