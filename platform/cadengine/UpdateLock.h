#pragma once
// Holds a manager's update lock for one scope, also when the scope is left early or by an
// exception: an operation must never leave the views frozen.

#include "platform/cadengine/CadManager.h"

class TUpdateLock {
public:
    explicit TUpdateLock(CCadManager* manager) : m_Manager(manager)
    {
        if (m_Manager)
            m_Manager->LockUpdate();
    }
    ~TUpdateLock()
    {
        if (m_Manager)
            m_Manager->UnlockUpdate();
    }
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

private:
    CCadManager* m_Manager;
};
