#pragma once
// Polylines made by add-on modules (IRav3OMain::GetPLineBuilder): vertices collected, then one
// polyline per Create, each one undo step. Counted. The table keeps its designed places: the
// reserved operations accept their arguments and answer as noted.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IPLineBuilder : IUnknown {
    GEMRA_INTERFACE_ID("{F0583000-21E5-4997-BA7A-A957919D58B3}");
    // Reserved, 0.
    virtual HRESULT Reserved01(intptr_t a) = 0;
    virtual HRESULT Reserved02(intptr_t a, intptr_t b, intptr_t c, intptr_t d) = 0;
    virtual HRESULT Reserved03() = 0;
    virtual HRESULT Reserved04() = 0;
    virtual HRESULT Reserved05(intptr_t a) = 0;
    // The option word handed to the polyline creation.
    virtual HRESULT SetOption(uint32_t option) = 0;
    // Reserved, 0.
    virtual HRESULT Reserved06(intptr_t a) = 0;
    virtual HRESULT Reserved07(intptr_t a) = 0;
    virtual HRESULT Reserved08() = 0;
    virtual HRESULT Reserved09() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11(intptr_t a, intptr_t b) = 0;
    virtual HRESULT Reserved12(intptr_t a, intptr_t b) = 0;
    virtual HRESULT Reserved13(intptr_t a, intptr_t b) = 0;
    virtual HRESULT Reserved14(intptr_t a, intptr_t b) = 0;
    virtual HRESULT Reserved15(intptr_t a) = 0;
    virtual HRESULT Reserved16(intptr_t a) = 0;
    virtual HRESULT Reserved17(intptr_t a) = 0;
    virtual HRESULT Reserved18(intptr_t a) = 0;
    virtual HRESULT Reserved19(intptr_t a) = 0;
    virtual HRESULT Reserved20(intptr_t a) = 0;
    // pointRef: the EUID of the point the vertex stands on (0 none). 1, or 0x80000000.
    virtual HRESULT AddVertex(double x, double y, double z, uint32_t pointRef) = 0;
    // Reserved, 0x80000000.
    virtual HRESULT Reserved21(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) = 0;
    virtual HRESULT Reserved22(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f, int32_t g) = 0;
    // Makes the polyline from the collected vertices with the tag and tag text as its creation
    // tag; euid receives its EUID (0 when none was made). 1 also when nothing was made;
    // 0x80000000 without document. The collected vertices are dropped.
    virtual HRESULT Create(int32_t reserved) = 0;
    virtual HRESULT Create(int32_t reserved, int32_t tag) = 0;
    virtual HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText) = 0;
    virtual HRESULT Create(int32_t reserved, int32_t tag, const char16_t* tagText, uint32_t* euid) = 0;

protected:
    ~IPLineBuilder() = default;
};
