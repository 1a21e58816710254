#pragma once
// Input from the user in a document's CAD window for code without a window of its own: points,
// distances, angles, chainages, entities, rectangles; the information line, zoom, the graphic
// cursor and the application folders. Not reference counted: its creator deletes it (modules:
// IRav3OMain::DeleteInOutObject). Coordinates are drawing units, angles radians; -1e100 marks a
// value not obtained. Picks answer 1 on success.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IInOutManager : IUnknown {
    GEMRA_INTERFACE_ID("{A223EEC2-3181-414C-9899-8E38B3677876}");
    // The information line: kinds note, plain, warning, error.
    virtual HRESULT ShowMessage(const char16_t* text) = 0;
    virtual HRESULT ShowPrompt(const char16_t* text) = 0;
    virtual HRESULT ShowWarning(const char16_t* text) = 0;
    virtual HRESULT ShowError(const char16_t* text) = 0;
    virtual HRESULT GetPoint(uint32_t* euid, double* x, double* y, double* z) = 0;
    virtual HRESULT GetDistance(uint32_t* euid, int32_t slope, double* distance) = 0;
    virtual HRESULT GetElevation(uint32_t* euid, double* z) = 0;
    virtual HRESULT GetAzimuth(uint32_t* euid, double* azimuth) = 0;
    virtual HRESULT GetZenithAngle(uint32_t* euid, double* angle) = 0;
    virtual HRESULT GetSlopeAngle(uint32_t* euid, double* angle) = 0;
    virtual HRESULT GetAngle(uint32_t* euid, double* angle) = 0;
    virtual HRESULT GetChainage(uint32_t* euid, double* first, double* second) = 0;
    virtual HRESULT GetEntity(uint32_t* euid) = 0;
    virtual HRESULT GetPointEntity(uint32_t* euid) = 0;
    virtual HRESULT GetSegment(uint32_t* euid) = 0;
    virtual HRESULT GetPolyline(uint32_t* euid) = 0;
    virtual HRESULT GetArc(uint32_t* euid) = 0;
    virtual HRESULT GetText(uint32_t* euid) = 0;
    virtual HRESULT GetRectangle(double* x1, double* y1, double* x2, double* y2) = 0;
    virtual HRESULT SelectParcels() = 0;
    virtual HRESULT ActivateCadWindow() = 0;
    // point: X then Y.
    virtual HRESULT ShowGraphicCursor(const double* point, int32_t centre) = 0;
    virtual HRESULT Zoom(double factor) = 0;
    // capacity: the buffer's size in characters, the terminating zero included. A path that does
    // not fit (like an unknown folder) leaves the buffer empty and answers E_INVALIDARG.
    virtual HRESULT GetFolder(int32_t folderId, char16_t* buffer, int32_t capacity) = 0;
    virtual HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, char16_t* buffer, int32_t capacity) = 0;

protected:
    ~IInOutManager() = default;
};
