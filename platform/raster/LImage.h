#pragma once
// The raster library's counted image and its loading: KImgMgr::ILImage over a picture of the
// raster store, imgLoadFromFile, and the open-file dialog imgCreateOpenDlg. The dialog itself
// needs widgets: the window part of the program installs the question (imgSetOpenFileAsker);
// without it the dialog is always cancelled.

#include "platform/com/Unknown.h"

#include <QImage>
#include <QString>

#include <cstdint>

class QObject;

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

// Loads a picture file; S_OK with the image (one reference) or a failure and null for a missing,
// damaged or unknown file.
HRESULT imgLoadFromFile(const QString& path, KImgMgr::ILImage** image);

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
