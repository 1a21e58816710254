#include "platform/raster/LImage.h"

#include "platform/raster/RasterImage.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {
class CLImage final : public TComObject<KImgMgr::ILImage> {
public:
    explicit CLImage(uint32_t handle) : m_Handle(handle) {}
    ~CLImage() override { rasterRelease(m_Handle); }
    int32_t GetWidth() override { return rasterPicture(m_Handle).width(); }
    int32_t GetHeight() override { return rasterPicture(m_Handle).height(); }
    int32_t GetBitsPerPixel() override { return rasterPicture(m_Handle).depth(); }
    uint32_t ShareHandle() override { return rasterAddRef(m_Handle) ? m_Handle : 0; }
    QString GetFileName() override { return rasterFileName(m_Handle); }
    double GetPhysicalWidth() override { return imgPhysicalWidth(rasterPicture(m_Handle)); }
    double GetPhysicalHeight() override { return imgPhysicalHeight(rasterPicture(m_Handle)); }
    int32_t GetDpiX() override { return Dpi(rasterPicture(m_Handle).dotsPerMeterX()); }
    int32_t GetDpiY() override { return Dpi(rasterPicture(m_Handle).dotsPerMeterY()); }
    void Draw(QPainter* painter, const QRectF& destination, const QRectF& source) override
    {
        const QImage picture = rasterPicture(m_Handle);
        if (painter && !picture.isNull())
            painter->drawImage(destination, picture, source);
    }
    int32_t SaveToFile(const QString& path, int32_t code) override
    {
        const char* format = code == 6 ? "BMP" : code == 75 ? "JPEG" : code == 10 ? "PNG" : nullptr;
        const QImage picture = rasterPicture(m_Handle);
        if (!format || picture.isNull() || path.isEmpty())
            return int32_t(E_INVALIDARG);
        // Through a temporary file: a failed write leaves a file already there as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return int32_t(E_FAIL);
        if (!picture.save(&file, format, code == 75 ? 75 : -1)) {
            file.cancelWriting();
            return int32_t(E_FAIL);
        }
        return file.commit() ? 0 : int32_t(E_FAIL);
    }
    int32_t CopyToClipboard() override
    {
        QClipboard* clip = QGuiApplication::clipboard();
        const QImage picture = rasterPicture(m_Handle);
        if (!clip || picture.isNull())
            return int32_t(E_FAIL);
        clip->setImage(picture);
        return 0;
    }

private:
    static int32_t Dpi(int dotsPerMeter)
    {
        return int32_t(std::lround((dotsPerMeter > 0 ? dotsPerMeter : kImgDefaultDotsPerMeter) * 0.0254));
    }
    uint32_t m_Handle;
};

// The memory the machine holds, in bytes (0 when unknown).
double MachineMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? double(pages) * double(size) : 0.0;
}

double PhysicalSide(int pixels, int dotsPerMeter)
{
    return double(pixels) / (dotsPerMeter > 0 ? double(dotsPerMeter) : kImgDefaultDotsPerMeter);
}

std::atomic<TImgOpenFileAsker> g_Asker{nullptr};

class CImgOpenDlg final : public TComObject<IImgOpenDlg> {
public:
    explicit CImgOpenDlg(QObject* owner) : m_Owner(owner) {}
    bool Show() override
    {
        const TImgOpenFileAsker ask = g_Asker.load();
        m_File = ask ? ask(m_Owner) : QString();
        return !m_File.isEmpty();
    }
    QString GetFileName() override { return m_File; }

private:
    QObject* m_Owner;
    QString m_File;
};
} // namespace

HRESULT imgLoadFromFile(const QString& path, KImgMgr::ILImage** image)
{
    if (!image)
        return E_POINTER;
    *image = nullptr;
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return STG_E_FILENOTFOUND;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Maps and orthophotos are far beyond the reader's own limit: a picture may take what the
    // machine holds (four bytes a pixel once converted), and one beyond that is refused before
    // any pixel is read.
    const double memory = MachineMemory();
    const QSize size = reader.size();
    if (size.isValid() && memory > 0 && double(size.width()) * double(size.height()) * 4.0 > memory)
        return E_OUTOFMEMORY;
    QImageReader::setAllocationLimit(memory > 0 ? int(std::min(memory / 1048576.0, 2.0e9)) : 0);
    const QImage picture = imgDrawableFormat(reader.read());
    if (picture.isNull())
        return E_FAIL;
    const uint32_t handle = rasterCreate(picture, path);
    if (!handle)
        return E_FAIL;
    *image = new CLImage(handle);
    return S_OK;
}

IImgOpenDlg* imgCreateOpenDlg(QObject* owner)
{
    return new CImgOpenDlg(owner);
}

TImgOpenFileAsker imgSetOpenFileAsker(TImgOpenFileAsker asker)
{
    return g_Asker.exchange(asker);
}

HRESULT imgCreateNew(const QImage& picture, KImgMgr::ILImage** image)
{
    if (!image)
        return E_POINTER;
    *image = nullptr;
    const uint32_t handle = rasterCreate(imgDrawableFormat(picture), QString());
    if (!handle)
        return E_FAIL;
    *image = new CLImage(handle);
    return S_OK;
}

QImage imgDrawableFormat(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    const QImage::Format target =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return picture.format() == target ? picture : picture.convertToFormat(target);
}

double imgPhysicalWidth(const QImage& picture)
{
    return PhysicalSide(picture.width(), picture.dotsPerMeterX());
}

double imgPhysicalHeight(const QImage& picture)
{
    return PhysicalSide(picture.height(), picture.dotsPerMeterY());
}

HRESULT imgAttachHandle(uint32_t handle, KImgMgr::ILImage** image)
{
    if (!image) {
        rasterRelease(handle);
        return E_POINTER;
    }
    *image = nullptr;
    if (rasterPicture(handle).isNull()) {
        rasterRelease(handle);
        return E_INVALIDARG;
    }
    *image = new CLImage(handle);
    return S_OK;
}
