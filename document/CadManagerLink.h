#pragma once
// A CAD manager kept by an object that may outlive it, such as a list source an add-on module
// still holds when its document closes: the link turns null when the manager goes.

#include "platform/cadengine/NotifyManager.h"

class CCadManager;

class CCadManagerLink final : public INotifyReceiver {
public:
    explicit CCadManagerLink(CCadManager* manager);
    ~CCadManagerLink() override;
    CCadManagerLink(const CCadManagerLink&) = delete;
    CCadManagerLink& operator=(const CCadManagerLink&) = delete;

    CCadManager* Get() const { return m_Manager; }

    void OnNotify(const SGCadNotice& notice) override;
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

private:
    CCadManager* m_Manager;
};
