#pragma once
// The seven display lists of a 3D view and the rules for rebuilding and calling them: a list
// without an id is always rebuilt, the "anything else" list on every update, and a list that
// fails to compile keeps id 0 so the next update tries again.

#include "platform/scene3d/Scene3DTypes.h"

#include <cstdint>
#include <functional>

class IBrvGLScene;

class TBrvGLDisplayLists {
public:
    using DrawList = std::function<void(TBrvGLDisplayListType)>;

    std::uint32_t Id(TBrvGLDisplayListType kind) const { return kind < dltCount ? ids_[kind] : 0; }
    // The set an update rebuilds: the one asked for, plus dltAnythingElse and every list without id.
    TBrvGLDisplayListsSet WithRequired(TBrvGLDisplayListsSet set) const;
    // Rebuilds the lists of the set in ascending order; stops at the first failed compile and
    // returns its error (the list keeps id 0), else 0.
    int Regen(IBrvGLScene& scene, TBrvGLDisplayListsSet set, const DrawList& draw);
    // Calls the lists: in selection mode only dltSelectable, otherwise every other list in order,
    // lists without id skipped; the first error is returned.
    int Render(IBrvGLScene& scene) const;
    void DeleteAll(IBrvGLScene& scene);
    // Forgets every id without deleting (the lists died with their context).
    void Clear();

private:
    std::uint32_t ids_[dltCount] = {};
};
