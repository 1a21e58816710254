#pragma once
// The contour-line parameters of a document's active 3D model, handed to add-on modules by
// IRav3OMain::GetContourLineManager; makes the contour lines. Counted.

#include "platform/com/Unknown.h"

#include <cstdint>

struct ICDLObject;

struct ICDLManager : IUnknown {
    GEMRA_INTERFACE_ID("{7E49966B-CE6D-4020-92C4-24F49A020083}");
    // The options dialog; 1 when the user confirmed, 0 otherwise.
    virtual HRESULT ShowOptions() = 0;
    virtual HRESULT GetMinElevation(double* value) = 0;
    virtual HRESULT GetMaxElevation(double* value) = 0;
    virtual HRESULT GetOrdinaryStep(double* value) = 0;
    virtual HRESULT GetIndexStep(double* value) = 0;
    virtual HRESULT SetMinElevation(double value) = 0;
    virtual HRESULT SetMaxElevation(double value) = 0;
    virtual HRESULT SetOrdinaryStep(double value) = 0;
    virtual HRESULT SetIndexStep(double value) = 0;
    // kind 1 ordinary, any other an index line; the new line comes with one reference.
    virtual HRESULT CreateContourLine(int32_t kind, double elevation, ICDLObject** line) = 0;
    virtual HRESULT GetMinLength(double* value) = 0;
    virtual HRESULT SetMinLength(double value) = 0;
    virtual HRESULT GetMinArea(double* value) = 0;
    virtual HRESULT SetMinArea(double value) = 0;
    virtual HRESULT GetFillGaps(int32_t* fill) = 0;
    virtual HRESULT SetFillGaps(int32_t fill) = 0;

protected:
    ~ICDLManager() = default;
};
