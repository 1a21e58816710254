/*
 * Keeps a node's links as a plain list of its own, so a joined pair holds one entry on each side.
 * Look-ups scan that list in the order the links were added, and the first match answers.
 */
#include "survey/geometry/NodeObject.h"

#include <cmath>

CNodeObject::CNodeObject(const QString& name, int id, double x, double y, double z)
    : m_name(name), m_id(id), m_x(x), m_y(y), m_z(z)
{
}

bool CNodeObject::LinkTo(CNodeObject* other, uint32_t attr1, uint32_t attr2)
{
    if (!other)
        return false;
    // Each direction is tested by itself, so a half that already exists keeps its old attributes
    // and only the missing half takes the new ones.
    const bool here = HasLinkTo(other);
    const bool there = other->HasLinkTo(this);
    if (!here)
        AppendLink({other, attr1, attr2});
    if (!there)
        other->AppendLink({this, attr1, attr2});
    return true;
}

bool CNodeObject::HasLinkTo(const CNodeObject* other) const
{
    for (const SNodeLinkData& l : m_links)
        if (l.Node == other)
            return true;
    return false;
}

bool CNodeObject::RemoveLink(const CNodeObject* other)
{
    // Only this node's half goes; the entry in the other node stays until it is removed there too.
    for (auto it = m_links.begin(); it != m_links.end(); ++it)
        if (it->Node == other) {
            m_links.erase(it);
            return true;
        }
    return false;
}

bool CNodeObject::GetLinkData(const CNodeObject* other, uint32_t& attr1, uint32_t& attr2) const
{
    if (other == this)
        return false;
    for (const SNodeLinkData& l : m_links)
        if (l.Node == other) {
            attr1 = l.Attr1;
            attr2 = l.Attr2;
            return true;
        }
    return false;
}

CNodeObject* CNodeObject::GetLinkedNode(int i) const
{
    return i >= 0 && i < GetLinkCount() ? m_links[size_t(i)].Node : nullptr;
}

CNodeObject* CNodeObject::NextAvailableNeighbour(int& cursor, const CNodeObject* excluded) const
{
    for (; cursor < GetLinkCount(); ++cursor) {
        CNodeObject* n = m_links[size_t(cursor)].Node;
        if (n && n != this && n != excluded && n->IsAvailable()) {
            // Stepping past the hit lets the next call resume behind it: a hit at index 2 leaves
            // the cursor at 3.
            ++cursor;
            return n;
        }
    }
    cursor = GetLinkCount();
    return nullptr;
}

bool CNodeObject::IsAt(double x, double y) const
{
    return std::fabs(m_x - x) < 0.03 && std::fabs(m_y - y) < 0.03;
}
