#include "document/PendingCommandGroup.h"

#include "document/Document.h"

TPendingCommandGroup::TPendingCommandGroup(CDocument* document, bool runAtOnce, const QString& name)
    : m_Document(document), m_Exceptions(std::uncaught_exceptions())
{
    if (m_Document)
        m_Document->BeginCommandGroup(runAtOnce, name);
}

TPendingCommandGroup::~TPendingCommandGroup()
{
    if (!m_Document)
        return;
    if (std::uncaught_exceptions() > m_Exceptions)
        m_Document->AbandonCommandGroup();
    else
        m_Document->EndCommandGroup();
}
