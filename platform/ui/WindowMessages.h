#pragma once
// Window messages between the program's windows: (msg, wParam, lParam) carried by a custom
// QEvent with the numbers the program was designed with (1025, 1030, 2147 ...). A posted
// message waits in the event queue; a sent one is handled before SendMessage returns and gives
// the handler's result. A message to a window already deleted is dropped. Windows are reached as
// QObjects, so the layers below the windows post to them too.

#include <QEvent>
#include <QObject>

#include <cstdint>

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

inline constexpr unsigned WM_USER = 0x0400;

struct TMessage {
    unsigned Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(unsigned msg, WPARAM wParam, LPARAM lParam);
    static QEvent::Type EventType();
    TMessage Message;
};

// Queues the message for the window; false when there is no window.
bool PostMessage(QObject* target, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Delivers the message now and gives the handler's Result (0 when nobody handled it).
LRESULT SendMessage(QObject* target, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);

// The handler side, mixed into our form bases: a window that derives it receives its messages
// in HandleMessage. Use TMessageForm<QWidgetSubclass> to get it wired into event().
class IWindowMessageHandler {
public:
    virtual ~IWindowMessageHandler() = default;
    // Answer true when the message was handled; put the result in msg.Result.
    virtual bool HandleMessage(TMessage& msg) = 0;
};

template <class QBase> class TMessageForm : public QBase, public IWindowMessageHandler {
public:
    using QBase::QBase;
    bool HandleMessage(TMessage&) override { return false; }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == TWindowMessageEvent::EventType()) {
            auto* m = static_cast<TWindowMessageEvent*>(e);
            const bool handled = HandleMessage(m->Message);
            e->setAccepted(handled);
            return true;
        }
        return QBase::event(e);
    }
};
