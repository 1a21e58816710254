#include "document/CommandPerformerGroup.h"

#include <QDebug>
#include <QStringList>

namespace {
bool HasRun(const TCommandPerformer& p)
{
    return p.GetState() == TCommandPerformer::csDone || p.GetState() == TCommandPerformer::csRedone;
}
} // namespace

TCommandPerformerGroup::~TCommandPerformerGroup() = default;

bool TCommandPerformerGroup::Add(TCommandPerformer* child)
{
    if (!child)
        return false;
    child->SetOwnerList(GetOwnerList());
    m_children.emplace_back(child);
    if (!(GetFlags() & cpfExecuteOnAdd))
        return true;
    if (m_childFailed)
        return false;
    if (child->Execute())
        return true;
    m_childFailed = true;
    RollBack();
    return false;
}

void TCommandPerformerGroup::Abandon()
{
    m_childFailed = true;
    RollBack();
    OnDiscard();
    m_children.clear();
}

QString TCommandPerformerGroup::GetName() const
{
    const QString own = TCommandPerformer::GetName();
    if (!own.isEmpty())
        return own;
    QStringList names;
    for (const auto& c : m_children) {
        const QString n = c->GetName();
        if (!n.isEmpty())
            names << n;
    }
    return names.join(QStringLiteral(", "));
}

bool TCommandPerformerGroup::DoExecute()
{
    // Children that ran when they were added counted nothing then (the group had no list), so
    // they get the list only once the group has succeeded: a roll-back must not count them down.
    bool ranBefore = false;
    for (auto& c : m_children) {
        if (HasRun(*c)) {
            ranBefore = true;
            continue;
        }
        if (!c->GetOwnerList())
            c->SetOwnerList(GetOwnerList());
        if (!c->Execute()) {
            m_childFailed = true;
            RollBack();
            return false;
        }
    }
    // The others have the list by now (or there is none to give): a step of a hundred thousand
    // children is not walked a second time for nothing.
    if (ranBefore && GetOwnerList()) {
        for (auto& c : m_children) {
            if (!c->GetOwnerList())
                c->SetOwnerList(GetOwnerList());
        }
    }
    return true;
}

bool TCommandPerformerGroup::RollBack()
{
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        TCommandPerformer& c = **it;
        if (!HasRun(c))
            continue;
        if (!c.Undo()) {
            m_rollbackFailed = true;
            qWarning("Undo group \"%s\": the step \"%s\" could not be taken back after a failure; the drawing "
                     "keeps part of the change",
                     qUtf8Printable(GetName()), qUtf8Printable(c.GetName()));
            return false;
        }
    }
    return true;
}

bool TCommandPerformerGroup::DoUndo()
{
    bool ok = true;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        ok = (*it)->Undo() && ok;
    return ok;
}

bool TCommandPerformerGroup::DoRedo()
{
    bool ok = true;
    for (auto& c : m_children)
        ok = c->Redo() && ok;
    return ok;
}

bool TCommandPerformerGroup::OnChanged()
{
    return true;
}

bool TCommandPerformerGroup::OnDiscard()
{
    bool ok = true;
    if (GetState() == csDone || GetState() == csRedone) {
        for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
            ok = (*it)->OnDiscard() && ok;
    } else {
        for (auto& c : m_children)
            ok = c->OnDiscard() && ok;
    }
    return ok;
}

bool TCommandPerformerGroup::IsVoid() const
{
    return m_children.empty();
}
