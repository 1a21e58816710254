/*
 * Keeps one OpenGL list id for each kind, with 0 meaning no list. Regen compiles exactly the set
 * it is given, so a caller wanting the missing lists too passes the set through WithRequired
 * first. Render then calls whatever has an id.
 */
#include "platform/scene3d/TBrvGLDisplayLists.h"

#include "platform/scene3d/IBrvGLScene.h"

TBrvGLDisplayListsSet TBrvGLDisplayLists::WithRequired(TBrvGLDisplayListsSet set) const
{
    set |= DisplayListBit(dltAnythingElse);
    for (int k = 0; k < dltCount; ++k)
        if (ids_[k] == 0)
            set |= TBrvGLDisplayListsSet(1u << k);
    return set;
}

int TBrvGLDisplayLists::Regen(IBrvGLScene& scene, TBrvGLDisplayListsSet set, const DrawList& draw)
{
    for (int k = 0; k < dltCount; ++k) {
        if (!(set & (1u << k)))
            continue;
        // The old id is deleted and zeroed before compiling, so a failure below leaves 0. Kinds
        // already rebuilt keep their new ids, and later kinds keep their old ones.
        if (ids_[k] != 0) {
            scene.DeleteList(ids_[k]);
            ids_[k] = 0;
        }
        const std::uint32_t id = scene.NewList();
        if (id == 0)
            return kBrvGLFail;
        if (draw)
            draw(TBrvGLDisplayListType(k));
        const int r = scene.EndList(id);
        if (r != 0) {
            scene.DeleteList(id);
            return r;
        }
        // Stored only after EndList succeeds, so Render does not meet a half-compiled list.
        ids_[k] = id;
    }
    return 0;
}

int TBrvGLDisplayLists::Render(IBrvGLScene& scene) const
{
    if (scene.IsSelectionMode())
        return ids_[dltSelectable] == 0 ? 0 : scene.CallList(ids_[dltSelectable]);
    for (int k = 0; k < dltCount; ++k) {
        if (k == dltSelectable || ids_[k] == 0)
            continue;
        const int r = scene.CallList(ids_[k]);
        if (r != 0)
            return r;
    }
    return 0;
}

void TBrvGLDisplayLists::DeleteAll(IBrvGLScene& scene)
{
    for (std::uint32_t& id : ids_) {
        if (id != 0)
            scene.DeleteList(id);
        id = 0;
    }
}

void TBrvGLDisplayLists::Clear()
{
    for (std::uint32_t& id : ids_)
        id = 0;
}
