#pragma once
// The raster library's counted image and its loading: KImgMgr::ILImage over a picture of the
// raster store, imgLoadFromFile, and the open-file dialog imgCreateOpenDlg. The dialog itself
// needs widgets: the window part of the program installs the question (imgSetOpenFileAsker);
// without it the dialog is always cancelled.

#include "platform/com/Unknown.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>

class QObject;
class QPainter;

namespace KImgMgr {
struct ILImage : IUnknown {
    GEMRA_INTERFACE_ID("{9F87F491-6AEF-4FEA-A790-A1EEB918C433}");
    virtual int32_t GetWidth() = 0;
    virtual int32_t GetHeight() = 0;
    virtual int32_t GetBitsPerPixel() = 0;
    // The picture's handle in the raster store (RasterImage.h), with one more reference for the
    // caller; 0 when none.
    virtual uint32_t ShareHandle() = 0;
    virtual QString GetFileName() = 0;
    // Size on paper in metres: pixels divided by the resolution the file gives (96 DPI when it
    // gives none).
    virtual double GetPhysicalWidth() = 0;
    virtual double GetPhysicalHeight() = 0;
    // Resolution in dots per inch, rounded.
    virtual int32_t GetDpiX() = 0;
    virtual int32_t GetDpiY() = 0;
    // Draws the source rectangle of the picture (pixels, rows down) into the destination
    // rectangle of the painter (without smoothing unless the painter asks for it).
    virtual void Draw(QPainter* painter, const QRectF& destination, const QRectF& source) = 0;
    // Writes the picture: code 6 BMP, 75 JPEG (quality 75), 10 PNG. 0 on success; on a failure
    // an existing file keeps its old content.
    virtual int32_t SaveToFile(const QString& path, int32_t code) = 0;
    // Puts the picture on the clipboard; 0 on success.
    virtual int32_t CopyToClipboard() = 0;

protected:
    ~ILImage() = default;
};
} // namespace KImgMgr

// A new image over a picture (one reference for the caller); a failure for a null picture.
HRESULT imgCreateNew(const QImage& picture, KImgMgr::ILImage** image);

// An image over a picture of the raster store, taking over the one reference the caller holds
// on the handle (given back on failure); a failure and null for 0 or a handle naming nothing.
HRESULT imgAttachHandle(uint32_t handle, KImgMgr::ILImage** image);

// Loads a picture file (PNG, JPEG, BMP, TIFF, ...); S_OK with the image (one reference) or a
// failure and null: STG_E_FILENOTFOUND for a missing file, E_OUTOFMEMORY for a picture whose
// pixels would take more than a quarter of the memory available now, E_FAIL for a damaged or
// unknown file. The picture is converted once to a format the painter samples directly.
HRESULT imgLoadFromFile(const QString& path, KImgMgr::ILImage** image);
// The memory the program may still take, in bytes (0 when unknown): what the system reports
// available (free and reclaimable), and no more than the process's control group still allows.
double imgAvailableMemory();

// Resolution assumed for a picture whose file gives none.
constexpr double kImgDefaultDotsPerMeter = 96.0 / 0.0254;
// The picture converted to the format the painter samples without a conversion of its own.
QImage imgDrawableFormat(const QImage& picture);
// Size on paper in metres of a picture (its resolution, or the default one).
double imgPhysicalWidth(const QImage& picture);
double imgPhysicalHeight(const QImage& picture);

struct IImgOpenDlg : IUnknown {
    // Asks for a file; true when one was picked.
    virtual bool Show() = 0;
    virtual QString GetFileName() = 0;

protected:
    ~IImgOpenDlg() = default;
};

// A new open-file dialog for pictures with one reference; owner: the window it belongs to.
IImgOpenDlg* imgCreateOpenDlg(QObject* owner);
// What asks for the file: answers the chosen path, or an empty text when cancelled.
using TImgOpenFileAsker = QString (*)(QObject* owner);
TImgOpenFileAsker imgSetOpenFileAsker(TImgOpenFileAsker asker);
