/*
 * Loads, saves, draws and measures pictures that live in the raster store, wrapping each in a
 * counted object that holds just its handle. Loading checks the announced size against the
 * available memory, decodes, converts to a paintable format, registers the result with
 * rasterCreate and hands the handle to a CLImage, which releases it on destruction. The accessors
 * fetch the picture from the store on each call. The open dialog has no window of its own: it
 * calls a process-wide function, which must be installed before Show can pick a file.
 */
#include "platform/raster/LImage.h"

#include "platform/raster/RasterImage.h"

#include <QClipboard>
#include <QFile>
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
    // Takes over the reference its creator holds, as rasterCreate gives it, without adding
    // another; the destructor gives it back.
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
        // One fetch serves both the test and the drawing, so the store is locked once; the copy
        // shares the pixels.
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
        // Files store whole dots per metre, so the product must be rounded: 11811 * 0.0254 =
        // 299.9994 gives 300, where truncation would give 299.
        return int32_t(std::lround((dotsPerMeter > 0 ? dotsPerMeter : kImgDefaultDotsPerMeter) * 0.0254));
    }
    uint32_t m_Handle;
};

// The share of the available memory one picture may take: the drawing, its views and the other
// pictures need the rest.
constexpr double kPictureMemoryShare = 0.25;

// A resolution of 0 or less counts as missing: 960 pixels then measure 960 / 3779.53 = 0.254 m.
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
        // Read once, so a swap between the test and the call cannot turn the pointer null.
        const TImgOpenFileAsker ask = g_Asker.load();
        // Each Show replaces the earlier choice, so a cancelled one empties it.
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
    // The content decides the format, so a JPEG named .png still loads.
    reader.setDecideFormatFromContent(true);
    // Maps and orthophotos are far beyond the reader's own limit, so the limit is what memory can
    // spare: the decoded pixels and, when they are in another format, their copy at four bytes a
    // pixel together, within a share of the memory available now. A picture beyond it (a few
    // hundred kilobytes of PNG may announce gigabytes) is refused before any pixel is read.
    const double budget = imgAvailableMemory() * kPictureMemoryShare;
    const QSize size = reader.size();
    const QImage::Format decoded = reader.imageFormat();
    if (size.isValid() && budget > 0) {
        const double pixels = double(size.width()) * double(size.height());
        // Bytes per pixel: 4 for the converted picture, plus the decoded one when a conversion is
        // needed. A 10000 x 10000 picture decoded at 24 bits takes 4 + 3 = 7 bytes, 700 MB in all,
        // and so needs 2.8 GB available; an unknown format is counted at 8.
        double perPixel = 4.0;
        if (decoded == QImage::Format_Invalid)
            perPixel += 4.0;
        else if (decoded != QImage::Format_RGB32 && decoded != QImage::Format_ARGB32_Premultiplied)
            perPixel += QImage::toPixelFormat(decoded).bitsPerPixel() / 8.0;
        if (pixels * perPixel > budget)
            return E_OUTOFMEMORY;
    }
    // Formats that tell no size before decoding meet the same budget in the reader.
    QImageReader::setAllocationLimit(budget > 0 ? int(std::clamp(budget / 1048576.0, 1.0, 2.0e9)) : 0);
    // A failed read gives a null picture, which imgDrawableFormat passes through, so one test
    // covers decoding and conversion.
    const QImage picture = imgDrawableFormat(reader.read());
    if (picture.isNull())
        return E_FAIL;
    const uint32_t handle = rasterCreate(picture, path);
    if (!handle)
        return E_FAIL;
    *image = new CLImage(handle);
    return S_OK;
}

double imgAvailableMemory()
{
    double available = 0;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly))
        for (const QByteArray& line : meminfo.readAll().split('\n'))
            if (line.startsWith("MemAvailable:")) {
                // Folding the padding into single blanks puts the number in part 1.
                const QList<QByteArray> parts = line.simplified().split(' ');
                if (parts.size() >= 2)
                    available = parts[1].toDouble() * 1024.0; // kB
            }
    if (!(available > 0)) {
        const long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
        available = pages > 0 && size > 0 ? double(pages) * double(size) : 0.0;
    }
    auto number = [](const QString& path) {
        QFile f(path);
        bool ok = false;
        const double v = f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toDouble(&ok) : 0.0;
        return ok ? v : -1.0; // "max" (no limit) reads as none
    };
    const double limit = number(QStringLiteral("/sys/fs/cgroup/memory.max"));
    const double used = number(QStringLiteral("/sys/fs/cgroup/memory.current"));
    if (limit > 0 && used >= 0)
        available = available > 0 ? std::min(available, std::max(0.0, limit - used)) : std::max(0.0, limit - used);
    return available;
}

IImgOpenDlg* imgCreateOpenDlg(QObject* owner)
{
    return new CImgOpenDlg(owner);
}

// Answers the asker it replaced, so a caller can put that one back later.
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

// A picture already in its target format is returned sharing its pixels. The alpha channel picks
// the target, so transparency survives and opaque pictures become RGB32, which
// imgApplyTransparency reads without converting.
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

// The reference is consumed on every path, a null image pointer included, so the caller must not
// release the handle afterwards.
HRESULT imgAttachHandle(uint32_t handle, KImgMgr::ILImage** image)
{
    if (!image) {
        rasterRelease(handle);
        return E_POINTER;
    }
    *image = nullptr;
    // The store takes in no null picture, so a null one here means an unknown handle, for which
    // the release does nothing.
    if (rasterPicture(handle).isNull()) {
        rasterRelease(handle);
        return E_INVALIDARG;
    }
    *image = new CLImage(handle);
    return S_OK;
}
