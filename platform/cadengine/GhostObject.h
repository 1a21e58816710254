#pragma once
// A tool's rubber-band geometry: what a tracker collects before it becomes entities. The data
// lives here; the CAD views paint it as an overlay over their cached drawing.

#include <cstdint>

class CViewObject;

class CGhostObject {
public:
    explicit CGhostObject(CViewObject* view = nullptr) : m_View(view) {}
    virtual ~CGhostObject() = default;
    CGhostObject(const CGhostObject&) = delete;
    CGhostObject& operator=(const CGhostObject&) = delete;

    CViewObject* GetView() const { return m_View; }
    void SetView(CViewObject* view) { m_View = view; }

    // Bumped by every change, so a view repaints its overlay only when the shape moved.
    uint64_t GetChangeCount() const { return m_Changes; }
    // Tells the ghost that its vertices changed (also called by the owner after a batch of sets).
    virtual void Update() { ++m_Changes; }

protected:
    void Touch() { ++m_Changes; }

private:
    CViewObject* m_View = nullptr;
    uint64_t m_Changes = 0;
};
