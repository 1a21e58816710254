/*
 * Supplies the default behaviour of a linked chain of command executors. Calls start at the head
 * and follow m_pNext; a command stops at the first executor that answers true, and running off the
 * end gives false.
 */
#include "CmdExecutors/CmdExecutorBase.h"

CCmdExecutorBase::~CCmdExecutorBase() = default;

void CCmdExecutorBase::Release()
{
    // Read before the delete, because no member may be touched once this object has destroyed
    // itself.
    CCmdExecutorBase* next = m_pNext;
    if (m_bAutoDelete)
        delete this;
    else
        m_pNext = nullptr; // the rest is going away; do not keep pointing at it
    if (next)
        next->Release();
}

void CCmdExecutorBase::UpdateCommandSets(ICommandSet* enabled, ICommandSet* checked)
{
    if (m_pNext)
        m_pNext->UpdateCommandSets(enabled, checked);
}

bool CCmdExecutorBase::Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    return m_pNext && m_pNext->Execute(path, id, parameter);
}

bool CCmdExecutorBase::ExecuteByName(TCommandInvokePath* path, const QString& name, intptr_t parameter)
{
    return m_pNext && m_pNext->ExecuteByName(path, name, parameter);
}

void CCmdExecutorBase::AddToChain(CCmdExecutorBase*& head, CCmdExecutorBase* executor, bool autoDelete)
{
    if (!executor)
        return;
    executor->m_bAutoDelete = autoDelete;
    executor->m_pNext = head;
    head = executor;
}

void CCmdExecutorBase::ReleaseChain(CCmdExecutorBase*& head)
{
    // The head is cleared first, so code run during the release finds an empty chain.
    if (CCmdExecutorBase* h = head) {
        head = nullptr;
        h->Release();
    }
}

QString CommandParameterText(intptr_t parameter)
{
    return parameter ? QString::fromUtf16(reinterpret_cast<const char16_t*>(parameter)) : QString();
}
