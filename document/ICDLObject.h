#pragma once
// One contour line being built by an add-on module (ICDLManager::CreateContourLine): vertices in
// pieces at the line's elevation, then Commit makes the polyline as one undo step. Counted.

#include "platform/com/Unknown.h"

#include <cstdint>

struct ICDLObject : IUnknown {
    GEMRA_INTERFACE_ID("{3A6BCC40-D5CE-4A91-8C20-384D95AE6817}");
    // Starts a new piece; 1, or 0x80000000 when the line holds no vertex yet.
    virtual HRESULT BeginPart() = 0;
    // 1, or 0x80000000 without ghost.
    virtual HRESULT AddVertex(double x, double y) = 0;
    virtual HRESULT IsValid() = 0;
    // 0; E_INVALIDARG with fewer than two vertices; E_FAIL without document or ghost.
    virtual HRESULT Commit() = 0;
    virtual HRESULT SetClosed(int32_t closed) = 0;

protected:
    ~ICDLObject() = default;
};
