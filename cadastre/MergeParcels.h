#pragma once
// Merging parcels: the selected parcels become one that follows their common outer boundary,
// with their register data summed (incomes from the most valuable one).

#include <vector>

class CCatastoObject;
class CEntityPLine;
class TCommandPerformerGroup;

// With checkOnly, whether the polylines form one connected outline (nothing changes). Otherwise
// the target takes that outline and the merged data, and the other polylines except one building
// are deleted, all in `group`. `polylines` null: every selected polyline. False, with nothing
// changed, when the outline cannot be found or the polylines do not form one connected area.
bool MergePolylinesIntoParcel(CCatastoObject* object, TCommandPerformerGroup* group, CEntityPLine* target,
                              bool checkOnly, const std::vector<CEntityPLine*>* polylines = nullptr);
