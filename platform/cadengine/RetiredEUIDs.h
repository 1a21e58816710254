#pragma once
// The EUIDs of deleted drawing entities by their unique id, so that an entity made again (undo,
// redo) gets its EUID back. Entities made together are deleted together with unique ids and
// EUIDs in step: a deletion extends the run of the one before when it continues it, so that
// deleting a million such entities keeps a handful of runs and touches no new memory. A lookup
// scans the runs while they are few and otherwise sorts them, one entry per unique id.

#include "platform/cadengine/CadTypes.h"

#include <cstdint>
#include <utility>
#include <vector>

class CRetiredEUIDs {
public:
    // A later note for the same unique id wins.
    void Note(gcUNIQUEID uid, uint32_t euid);
    // The EUID noted last for a unique id, forgotten as it is taken; 0 when there is none.
    uint32_t Take(gcUNIQUEID uid);

private:
    // Count notes: unique ids Uid + k * UidStep with EUIDs Euid + k * EuidStep (modular).
    struct SRun {
        gcUNIQUEID Uid;
        uint32_t Euid;
        uint32_t Count;
        uint64_t UidStep;
        uint32_t EuidStep;
    };
    using TEntry = std::pair<gcUNIQUEID, uint32_t>; // an EUID of 0: taken
    void Merge();
    // The position of a unique id in a run, -1 when the run does not hold it.
    static int64_t Find(const SRun& run, gcUNIQUEID uid);

    std::vector<TEntry> m_Sorted; // by unique id, one entry each
    std::vector<SRun> m_Runs;     // in the order of the deletions, all later than m_Sorted
};
