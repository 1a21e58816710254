/*
 * Stays registered with the manager's notifier for as long as the link holds the manager. The
 * removal notice unregisters it and clears the pointer, so the destructor then leaves the departed
 * manager alone.
 */
#include "document/CadManagerLink.h"

#include "platform/cadengine/CadManager.h"

CCadManagerLink::CCadManagerLink(CCadManager* manager) : m_Manager(manager)
{
    if (m_Manager)
        m_Manager->IGetNotifyManager()->RegisterReceiver(this);
}

CCadManagerLink::~CCadManagerLink()
{
    if (m_Manager)
        m_Manager->IGetNotifyManager()->UnregisterReceiver(this);
}

void CCadManagerLink::OnNotify(const SGCadNotice& notice)
{
    // The manager announces its own removal before anything of it goes.
    if (m_Manager && notice.Code == gcNOTIFY_OBJECT_REMOVED && notice.Object == m_Manager) {
        m_Manager->IGetNotifyManager()->UnregisterReceiver(this);
        m_Manager = nullptr;
    }
}
