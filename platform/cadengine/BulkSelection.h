#pragma once
// Selecting many entities at once: a list of a million rows selects all, unselects or inverts
// in one walk, and the manager announces it once, as a change of the whole selection, instead
// of once an entity.

#include "platform/cadengine/CadTypes.h"

#include <cstddef>
#include <utility>
#include <vector>

class CCadEntity;
class CCadManager;

enum class EBulkSelect { Select, Unselect, Invert };

// Each of `count` entities of `manager` (null ones skipped, and those `filter` leaves out) is
// selected, unselected or flipped, its labels with it when `withLabels`. One selection notice
// (the manager as its object) when anything changed. Returns how many entities and labels
// changed.
// With `selectedRuns`, it is filled with the runs [first, last] of items selected afterwards, in
// order (a null item counts as unselected): a list's rows follow without a second walk.
int SelectEntities(CCadManager* manager, CCadEntity* const* items, size_t count, EBulkSelect how,
                   EPickMask filter = EPickMask::All, bool withLabels = false,
                   std::vector<std::pair<size_t, size_t>>* selectedRuns = nullptr);
