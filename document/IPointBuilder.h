#pragma once
// Points made by add-on modules (IRav3OMain::GetPointBuilder): set X, Y and Z, then Create; each
// point is one undo step and takes the next incremental code. Counted. The reserved operations
// accept their arguments and answer 0.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IPointBuilder : IUnknown {
    GEMRA_INTERFACE_ID("{6D7E80A1-0387-4599-9BA1-5DFD3F718E54}");
    virtual HRESULT Reserved01(intptr_t a) = 0;
    virtual HRESULT Reserved02(intptr_t a, intptr_t b, intptr_t c, intptr_t d) = 0;
    virtual HRESULT Reserved03() = 0;
    virtual HRESULT Reserved04() = 0;
    virtual HRESULT Reserved05(intptr_t a) = 0;
    virtual HRESULT Reserved06(intptr_t a, intptr_t b) = 0;
    virtual HRESULT Reserved07(intptr_t a) = 0;
    virtual HRESULT SetX(double x) = 0;
    virtual HRESULT SetY(double y) = 0;
    virtual HRESULT SetZ(double z) = 0;
    // Makes the point at X, Y, Z (kept for the next one) with the tag and tag text as its
    // creation tag; euid receives its EUID (0 when none). 1; 0x80000000 without document.
    virtual HRESULT Create(int32_t reserved) = 0;
    virtual HRESULT Create(int32_t reserved, int32_t tag) = 0;
    virtual HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText) = 0;
    virtual HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText, uint32_t* euid) = 0;

protected:
    ~IPointBuilder() = default;
};
