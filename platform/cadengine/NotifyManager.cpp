/*
 * Keeps a list of receivers and hands each notice to them, allowing the list to change while a
 * notice is on its way. Send packs its arguments and passes them to Deliver. m_Sending counts
 * deliveries in progress; while it is above zero, UnregisterReceiver only clears slots.
 */
#include "platform/cadengine/NotifyManager.h"

#include <algorithm>

void CNotifyManager::Send(void* sender, uint32_t code, void* object, intptr_t value)
{
    Deliver(SGCadNotice{sender, code, object, value});
}

void CNotifyManager::Deliver(const SGCadNotice& notice)
{
    if (m_Receivers.empty())
        return;
    ++m_Sending;
    // Index walk: receivers unregistered meanwhile are nulled, added ones get the next notice.
    const size_t count = m_Receivers.size();
    for (size_t i = 0; i < count && i < m_Receivers.size(); ++i) {
        if (INotifyReceiver* r = m_Receivers[i])
            r->OnNotify(notice);
    }
    // Deliveries can nest, so only the outermost one compacts: an erase in an inner one would
    // shift entries under the outer loop's index.
    if (--m_Sending == 0 && m_Removed) {
        m_Receivers.erase(std::remove(m_Receivers.begin(), m_Receivers.end(), nullptr), m_Receivers.end());
        m_Removed = false;
    }
}

void CNotifyManager::RegisterReceiver(INotifyReceiver* receiver)
{
    if (receiver && std::find(m_Receivers.begin(), m_Receivers.end(), receiver) == m_Receivers.end())
        m_Receivers.push_back(receiver);
}

void CNotifyManager::UnregisterReceiver(INotifyReceiver* receiver)
{
    auto it = std::find(m_Receivers.begin(), m_Receivers.end(), receiver);
    if (it == m_Receivers.end())
        return;
    if (m_Sending) {
        *it = nullptr;
        m_Removed = true;
    } else {
        m_Receivers.erase(it);
    }
}
