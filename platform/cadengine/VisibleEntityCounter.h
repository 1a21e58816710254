#pragma once
// The entities shown, counted by the place that decides whether they show (their layer and
// drawing), so that the count is answered without a walk of the drawing. An entity hidden by its
// own flag is in no place. Layers and drawings shown or hidden only make the total be summed
// again over the places, a few dozen at most.

#include <cstddef>
#include <functional>
#include <unordered_map>

class CCadEntity;
class CLayer;
class CDrawing;

class CVisibleEntityCounter {
public:
    // An entity enters its place (linked, or its layer, drawing or hidden flag just set) or
    // leaves it (about to be unlinked or changed).
    void Enter(const CCadEntity* e) { Add(e, +1); }
    void Leave(const CCadEntity* e) { Add(e, -1); }
    // A layer or drawing was shown or hidden.
    void PlacesChanged() { m_TotalValid = false; }
    // The manager's field holding drawing zero: the place of an entity without a drawing of its
    // own (CCadEntity::GetEffectiveDrawing) is read through it when the places are summed, so
    // that a drawing zero loaded, swapped in or deleted leaves no stale place behind.
    void FollowDrawingZero(const CDrawing* const* zero) { m_Zero = zero; }
    // Stops following changes until the next Rebuild: for entities whose places are written
    // without the setters (a load, a layer or drawing going away).
    void Suspend();
    bool IsLive() const { return m_Live; }
    // Counts the drawing anew from its first entity in drawing order.
    void Rebuild(const CCadEntity* first);
    // The same in steps, for a caller that walks the drawing anyway: Restart, Take each entity in
    // drawing order, Finish.
    void Restart();
    void Take(const CCadEntity* e);
    void Finish();
    // The entities shown; the counter must be live.
    int Count() const;

private:
    struct SPlace {
        const CLayer* Layer;
        const CDrawing* Drawing;
        bool operator==(const SPlace& o) const { return Layer == o.Layer && Drawing == o.Drawing; }
    };
    struct SPlaceHash {
        size_t operator()(const SPlace& p) const
        {
            return std::hash<const void*>()(p.Layer) * 31u ^ std::hash<const void*>()(p.Drawing);
        }
    };
    bool Shows(const SPlace& p) const;
    void Add(const CCadEntity* e, int delta);
    void AddRun();

    std::unordered_map<SPlace, int, SPlaceHash> m_Shown; // entities not hidden, by place
    mutable int m_Total = 0;
    mutable bool m_TotalValid = true;
    bool m_Live = true;
    const CDrawing* const* m_Zero = nullptr;
    // While rebuilding: neighbours in drawing order mostly share their place, so they are counted
    // by runs, one look-up a run.
    SPlace m_Run{nullptr, nullptr};
    int m_RunLength = 0;
};
