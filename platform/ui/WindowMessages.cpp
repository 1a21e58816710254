/*
 * Carries a window message inside a QEvent: a posted one is handed to Qt's queue, which then owns
 * it, while a sent one lives on the stack so its Result can be read on return.
 */
#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>

TWindowMessageEvent::TWindowMessageEvent(unsigned msg, WPARAM wParam, LPARAM lParam) : QEvent(EventType())
{
    Message.Msg = msg;
    Message.WParam = wParam;
    Message.LParam = lParam;
}

QEvent::Type TWindowMessageEvent::EventType()
{
    // Registered on the first call, then reused, so senders and handlers compare one number.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* target, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return false;
    // Qt removes the events queued for an object when it is destroyed.
    QCoreApplication::postEvent(target, new TWindowMessageEvent(msg, wParam, lParam));
    return true;
}

LRESULT SendMessage(QObject* target, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    TWindowMessageEvent e(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &e);
    return e.Message.Result;
}
