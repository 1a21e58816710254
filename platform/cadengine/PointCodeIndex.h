#pragma once
// The drawing's points by code, compared ignoring case. Built on the first look-up and kept up to
// date from then on: entities linked since (whose kind is not known yet when they link) and
// points whose code changed wait in a pending set that the next look-up files.

#include <QStringView>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CCadEntity;
class CEntityPoint;

class CPointCodeIndex {
public:
    // A hash of the code as compared ignoring case, made without a folded copy.
    static uint64_t FoldedHash(QStringView code);

    bool IsLive() const { return m_Live; }
    void Invalidate();
    // Files every point of the drawing (first: the head of the drawing order).
    void Build(CCadEntity* first);
    // Hooks the manager calls while the index is live.
    void Linked(CCadEntity* e) { m_Pending.insert(e); }
    void Unlinked(CCadEntity* e);
    void CodeChanging(CCadEntity* e);
    // The first point in drawing order with that code; null when none.
    CEntityPoint* Find(QStringView code);
    // Every point with that code, in no order.
    void FindAll(QStringView code, std::vector<CEntityPoint*>& out);

private:
    void FlushPending();
    void Remove(CCadEntity* e);

    void Insert(CCadEntity* e);

    bool m_Live = false;
    // The first point of a hash, and the further ones (repeated codes, rare collisions) apart:
    // one small node a point instead of a list a code.
    std::unordered_map<uint64_t, CCadEntity*> m_ByHash;
    std::unordered_multimap<uint64_t, CCadEntity*> m_More;
    std::unordered_set<CCadEntity*> m_Pending;
};
