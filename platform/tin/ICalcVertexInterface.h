#pragma once
// Collector of profile points, implemented by the program and filled by a TIN's section.

#include "platform/com/Unknown.h"

struct ICalcVertexInterface : IUnknown {
    GEMRA_INTERFACE_ID("{6A0D3C51-2F0E-4C1B-9B7E-3C1D5E4A7B21}");
    virtual int32_t GetCount() = 0;
    virtual HRESULT GetVertex(int32_t index, double* x, double* y, double* z) = 0;
    virtual HRESULT AddVertex(double x, double y, double z) = 0;
    virtual HRESULT InsertVertex(int32_t index, double x, double y, double z) = 0;
    virtual HRESULT RemoveVertex(int32_t index) = 0;
};
