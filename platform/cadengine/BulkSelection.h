#pragma once
// Selecting many entities at once: a list of a million rows selects all, unselects or inverts
// in one walk, and the manager announces it once, as a change of the whole selection, instead
// of once an entity.

#include "platform/cadengine/CadTypes.h"

#include <cstddef>

class CCadEntity;
class CCadManager;

enum class EBulkSelect { Select, Unselect, Invert };

// Each of `count` entities of `manager` (null ones skipped, and those `filter` leaves out) is
// selected, unselected or flipped, its labels with it when `withLabels`. One selection notice
// (the manager as its object) when anything changed. Returns how many entities and labels
// changed.
int SelectEntities(CCadManager* manager, CCadEntity* const* items, size_t count, EBulkSelect how,
                   EPickMask filter = EPickMask::All, bool withLabels = false);
