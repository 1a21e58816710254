#pragma once
// Change notices of a CAD manager: receivers (views, entity lists) register and get every
// notice in registration order, on the GUI thread, from inside the manager's operations.

#include "platform/com/Unknown.h"

#include <cstdint>
#include <vector>

struct SGCadNotice {
    void* Sender = nullptr;
    uint32_t Code = 0;
    void* Object = nullptr; // an entity, or the manager itself
    intptr_t Value = 1;
    // Where the vertex was, for a vertex removed from a polyline (1026).
    double X = 0;
    double Y = 0;
    double Z = 0;
};

// Slot order: OnNotify, destructor, QueryInterface, AddRef, Release.
struct INotifyReceiver {
    virtual void OnNotify(const SGCadNotice& notice) = 0;
    virtual ~INotifyReceiver() = default;
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};

class INotifyManager {
public:
    virtual ~INotifyManager() = default;
    virtual void Send(void* sender, uint32_t code, void* object, intptr_t value) = 0;
    // A receiver registered twice is kept once; receivers are not owned.
    virtual void RegisterReceiver(INotifyReceiver* receiver) = 0;
    virtual void UnregisterReceiver(INotifyReceiver* receiver) = 0;
};

class CNotifyManager final : public INotifyManager {
public:
    void Send(void* sender, uint32_t code, void* object, intptr_t value) override;
    // As Send, with a whole notice.
    void Deliver(const SGCadNotice& notice);
    void RegisterReceiver(INotifyReceiver* receiver) override;
    void UnregisterReceiver(INotifyReceiver* receiver) override;
    size_t ReceiverCount() const { return m_Receivers.size(); }

private:
    // A receiver may unregister (itself or another) while a notice is delivered.
    std::vector<INotifyReceiver*> m_Receivers;
    uint32_t m_Sending = 0;
    bool m_Removed = false;
};
