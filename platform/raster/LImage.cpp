#include "platform/raster/LImage.h"

#include "platform/raster/RasterImage.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QImageReader>

#include <atomic>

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
    uint32_t m_Handle;
};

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
    const QImage picture = reader.read();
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
    const uint32_t handle = rasterCreate(picture, QString());
    if (!handle)
        return E_FAIL;
    *image = new CLImage(handle);
    return S_OK;
}
