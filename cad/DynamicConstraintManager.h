#pragma once
// The dynamic constraints a drawing panel holds (at most eight) and the two things the panel does
// with them: acquiring or releasing an element under a resting pointer, and pulling a pointer
// position onto the construction lines of the held constraints and onto the angle steps.

#include "cad/IDynamicConstraints.h"
#include "platform/geometry/GeoTypes.h"

#include <cstdint>
#include <functional>

class CDocument;
class CDinamicConstraint;
class CGhostPLine;

class TDynamicConstraintManager : public IDynamicConstraints {
public:
    static constexpr int kMaxConstraints = 8;
    // The hover timer's period, and the least time between two acting firings (milliseconds).
    static constexpr int kHoverMs = 800;

    // Refuses (throws std::invalid_argument) a null document.
    explicit TDynamicConstraintManager(CDocument* document);
    ~TDynamicConstraintManager() override;
    TDynamicConstraintManager(const TDynamicConstraintManager&) = delete;
    TDynamicConstraintManager& operator=(const TDynamicConstraintManager&) = delete;

    int Count() const { return m_Count; }
    CDinamicConstraint* Get(int index) const;
    // Takes ownership and answers the slot; -1 when eight are held: the constraint is not
    // stored and stays the caller's to free.
    int Add(CDinamicConstraint* constraint);
    // Deletes it; the last one moves into its slot.
    void Remove(CDinamicConstraint* constraint);
    void Clear() override;
    // The first held constraint of that entity; with both points given, only one on that segment.
    CDinamicConstraint* Find(uint32_t entityId, const T_POINT2D* a = nullptr, const T_POINT2D* b = nullptr) const;
    // The crossing of two held constraints' lines nearest to p within the snap aperture (only while
    // the characteristic-points switch is on).
    bool FindIntersection(const T_POINT2D& p, T_POINT2D& result) const;

    // Pulls p by the angle constraint and the held constraints from the tool's reference point;
    // true when it moved. Nothing while ref is undefined or a cursor constraint is held.
    bool ConstrainPosition(const T_POINT2D& ref, T_POINT2D& p, bool cursorConstraintHeld);

    // What a resting pointer at q did.
    enum class EHover { Nothing, Acquired, Released };
    // One acting firing of the hover timer at q: the nearest entity the document's filter lets
    // through (within pickAperture drawing units) or, with none, a segment of the ghost within
    // ghostTolerance. A polyline segment, a text's base line or an arc is acquired; an element
    // already held is released when q is near its acquisition point.
    EHover HoverAt(const T_POINT2D& q, double pickAperture, const CGhostPLine* ghost, double ghostTolerance);

    // The hover timer's gate: a firing acts unless the last acting one was less than kHoverMs
    // before (a clock that went back acts). The clock is injectable so tests need not wait.
    bool HoverTickActs(uint64_t nowMs);
    uint64_t LastHoverTick() const { return m_LastHoverTick; }

    // ---- what the drawing panel asks ----
    // The view whose pixels Apply gives back.
    void SetView(const CGCadView* view) { m_View = view; }
    // The nearest crossing within tol (the snap aperture when tol is 0 or less).
    bool FindIntersection(T_POINT2D& p, double tol) override;
    bool Apply(const T_POINT2D& ref, T_POINT2D& p, QPoint& pixel, CCadEntity* entity) override;
    // Each held constraint: a red segment with small circles at its ends, a red cross at its
    // acquisition point.
    void Paint(QPainter& painter, const CGCadView& view) override;

    // Whether the hover timer is armed at all: one of the four construction switches is on.
    bool HoverWanted() const;

private:
    // Stores a new constraint with the capture distance of the snap aperture; a refused one is
    // freed here.
    EHover AddNew(CDinamicConstraint* c);
    EHover ReleaseIfNear(CDinamicConstraint* k, const T_POINT2D& q);
    double ApertureReal() const;

    bool FindIntersectionWithin(const T_POINT2D& p, double aperture, T_POINT2D& result) const;

    CDocument* m_Document;
    const CGCadView* m_View = nullptr;
    int m_Count = 0;
    CDinamicConstraint* m_Slots[kMaxConstraints] = {};
    uint64_t m_LastHoverTick = 0;
};
