#include "platform/cadengine/RetiredEUIDs.h"

#include <algorithm>

namespace {
// Runs searched one by one before they are sorted in.
constexpr size_t kRunScan = 64;
} // namespace

void CRetiredEUIDs::Note(gcUNIQUEID uid, uint32_t euid)
{
    if (!m_Runs.empty()) {
        SRun& r = m_Runs.back();
        if (r.Count == 1 && uid != r.Uid) {
            r.UidStep = uid - r.Uid;
            r.EuidStep = euid - r.Euid;
            r.Count = 2;
            return;
        }
        if (r.Count >= 2 && r.Count < UINT32_MAX && uid == r.Uid + r.Count * r.UidStep &&
            euid == r.Euid + r.Count * r.EuidStep) {
            ++r.Count;
            return;
        }
    }
    m_Runs.push_back({uid, euid, 1, 0, 0});
}

int64_t CRetiredEUIDs::Find(const SRun& run, gcUNIQUEID uid)
{
    if (run.Count == 1)
        return uid == run.Uid ? 0 : -1;
    const uint64_t d = uid - run.Uid;
    // Steps either way: a step beyond half the range is a step back.
    const bool back = run.UidStep > UINT64_MAX / 2;
    const uint64_t step = back ? 0 - run.UidStep : run.UidStep;
    const uint64_t dist = back ? 0 - d : d;
    if (step == 1) // consecutive ids, the usual run: no division
        return dist < run.Count ? int64_t(dist) : -1;
    if (dist % step != 0 || dist / step >= run.Count)
        return -1;
    return int64_t(dist / step);
}

uint32_t CRetiredEUIDs::Take(gcUNIQUEID uid)
{
    if (m_Runs.size() > kRunScan)
        Merge();
    uint32_t euid = 0;
    // The latest note wins: the runs, newest first, then the sorted entries. A taken note is
    // cut out of its run.
    for (size_t i = m_Runs.size(); i-- > 0;) {
        const int64_t k = Find(m_Runs[i], uid);
        if (k < 0)
            continue;
        const SRun r = m_Runs[i];
        if (!euid)
            euid = r.Euid + uint32_t(k) * r.EuidStep;
        SRun before = r, after = r;
        before.Count = uint32_t(k);
        after.Uid = r.Uid + uint64_t(k + 1) * r.UidStep;
        after.Euid = r.Euid + uint32_t(k + 1) * r.EuidStep;
        after.Count = r.Count - uint32_t(k) - 1;
        m_Runs.erase(m_Runs.begin() + ptrdiff_t(i));
        if (after.Count)
            m_Runs.insert(m_Runs.begin() + ptrdiff_t(i), after);
        if (before.Count)
            m_Runs.insert(m_Runs.begin() + ptrdiff_t(i), before);
    }
    const auto byUid = [](const TEntry& a, gcUNIQUEID b) { return a.first < b; };
    auto sorted = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), uid, byUid);
    if (sorted != m_Sorted.end() && sorted->first == uid) {
        if (!euid)
            euid = sorted->second;
        sorted->second = 0;
    }
    return euid;
}

void CRetiredEUIDs::Merge()
{
    std::vector<TEntry> recent;
    for (const SRun& r : m_Runs)
        for (uint32_t k = 0; k < r.Count; ++k)
            recent.emplace_back(r.Uid + k * r.UidStep, r.Euid + k * r.EuidStep);
    m_Runs.clear();
    // Newest last among equal ids, so that it is the one kept.
    std::stable_sort(recent.begin(), recent.end(), [](const TEntry& a, const TEntry& b) { return a.first < b.first; });
    std::vector<TEntry> merged;
    merged.reserve(m_Sorted.size() + recent.size());
    const auto keep = [&merged](const TEntry& e) {
        if (!merged.empty() && merged.back().first == e.first)
            merged.back() = e; // the later one
        else
            merged.push_back(e);
    };
    auto s = m_Sorted.begin();
    auto r = recent.begin();
    while (s != m_Sorted.end() || r != recent.end()) {
        if (r == recent.end() || (s != m_Sorted.end() && s->first <= r->first))
            keep(*s++);
        else
            keep(*r++);
    }
    merged.erase(std::remove_if(merged.begin(), merged.end(), [](const TEntry& e) { return e.second == 0; }),
                 merged.end());
    m_Sorted.swap(merged);
}
