#pragma once
// The interface an add-on module implements to follow an external view of a drawing: the
// drawing colours and four refresh notices, in this slot order after IUnknown's three.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IExternalViewSink : IUnknown {
    GEMRA_INTERFACE_ID("{6B3F2A71-0C5E-4D8B-9A27-3E1F5C7D9B40}");
    virtual int32_t SetBackgroundColor(uint8_t r, uint8_t g, uint8_t b) = 0;
    virtual int32_t SetForegroundColor(uint8_t r, uint8_t g, uint8_t b) = 0;
    virtual int32_t SetColorTolerance(uint32_t tolerance) = 0;
    virtual int32_t RefreshFirst() = 0;
    virtual int32_t RefreshSecond() = 0;
    virtual void RefreshThird() = 0;
    virtual int32_t RefreshFourth() = 0;

protected:
    ~IExternalViewSink() = default;
};
