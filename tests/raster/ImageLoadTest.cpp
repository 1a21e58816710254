// Loading pictures into the raster store: real files of several formats, damaged and foreign
// files, and the open dialog with and without the window part's question.

#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/TestEnv.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The picture is encoded in memory first, so the format argument alone settles what the bytes are
// and the name can carry any extension. The sides differ, 7 by 5, so a loader that swapped width
// and height would be noticed. Returns the path of the file written, which the tests hand to the
// loader.
QString WritePicture(const QString& name, const char* format)
{
    QImage img(7, 5, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return WriteHomeFile(name, bytes);
}
} // namespace

TEST(ImageLoadTest, PicturesOfKnownFormatsLoadIntoCountedImages)
{
    for (const char* format : {"PNG", "BMP", "JPG"}) {
        SCOPED_TRACE(format);
        // The content decides, not the extension.
        const QString path = WritePicture(QStringLiteral("pic.dat"), format);
        // Declared inside the loop, so each format starts from an empty reference although all
        // three write to the same file name.
        TSmartRef<KImgMgr::ILImage> img;
        ASSERT_EQ(imgLoadFromFile(path, img.Put()), S_OK);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->GetWidth(), 7);
        EXPECT_EQ(img->GetHeight(), 5);
        EXPECT_EQ(img->GetFileName(), path);
        const uint32_t h = img->ShareHandle();
        ASSERT_NE(h, 0u);
        // Two holders now: the image object itself and the handle just taken from it.
        EXPECT_EQ(rasterRefCount(h), 2);
        img.Reset();
        EXPECT_EQ(rasterRefCount(h), 1); // the shared handle keeps the picture
        // A shared handle is not tied to the image's lifetime, so whoever took it has to release
        // it. The picture goes with this last reference: 2, then 1 after the reset, then 0.
        rasterRelease(h);
        EXPECT_EQ(rasterRefCount(h), 0);
    }
}

TEST(ImageLoadTest, MissingDamagedAndForeignFilesGiveNoImage)
{
    QByteArray png;
    {
        QImage img(64, 64, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    struct Case {
        const char* name;
        QString path;
    };
    // The damaged files fail at different depths. The first 40 bytes of a PNG hold the 8-byte
    // signature and the 25-byte header chunk, 33 in all, so the cut file still passes for a PNG
    // with a known size and breaks off in what follows. The zero-filled file has no signature
    // behind its extension.
    const Case cases[] = {
        {"missing", TestHome() + QStringLiteral("/none.png")},
        {"empty name", QString()},
        {"a folder", TestHome()},
        {"empty file", WriteHomeFile(QStringLiteral("empty.png"), QByteArray())},
        {"truncated png", WriteHomeFile(QStringLiteral("cut.png"), png.left(40))},
        {"text file", WriteHomeFile(QStringLiteral("text.png"), "not a picture at all\r\n")},
        {"NUL bytes", WriteHomeFile(QStringLiteral("nul.bmp"), QByteArray(300, '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A deliberately false, non-null start value: finding null afterwards proves that the
        // loader clears the out pointer on failure. It is compared, never dereferenced.
        KImgMgr::ILImage* img = reinterpret_cast<KImgMgr::ILImage*>(1);
        EXPECT_TRUE(FAILED(imgLoadFromFile(c.path, &img)));
        EXPECT_EQ(img, nullptr);
    }
    // The file does not exist either, so the exact code shows that the missing out pointer is what
    // gets reported.
    EXPECT_EQ(imgLoadFromFile(QStringLiteral("x"), nullptr), E_POINTER);
}

TEST(ImageLoadTest, OpenDialogAsksThroughTheInstalledQuestion)
{
    // The asker is shared by the whole process. The setter gives back the previous one, which the
    // last line of the test puts back so that later tests find it unchanged.
    const TImgOpenFileAsker before = imgSetOpenFileAsker(nullptr);
    IImgOpenDlg* dlg = imgCreateOpenDlg(nullptr);
    EXPECT_FALSE(dlg->Show()); // without windows nobody can pick
    EXPECT_TRUE(dlg->GetFileName().isEmpty());
    dlg->Release();
    // The file need not exist: the dialog passes on the name it was given and loads nothing here.
    imgSetOpenFileAsker([](QObject*) { return QStringLiteral("/tmp/chosen.png"); });
    dlg = imgCreateOpenDlg(nullptr);
    EXPECT_TRUE(dlg->Show());
    EXPECT_EQ(dlg->GetFileName(), QStringLiteral("/tmp/chosen.png"));
    dlg->Release();
    imgSetOpenFileAsker(before);
}

TEST(ImageLoadTest, TiffLoadsWithItsSizeOnPaperInAFormatDrawnDirectly)
{
    // With two palette entries, filling with index 1 gives a white picture.
    QImage pic(300, 150, QImage::Format_Indexed8);
    pic.setColorCount(2);
    pic.setColor(0, qRgb(0, 0, 0));
    pic.setColor(1, qRgb(255, 255, 255));
    pic.fill(1);
    // The two densities differ on purpose: 300 / 3000 and 150 / 1500 both give 0.1 m, while
    // swapped axes would give 0.2 m and 0.05 m. Across, 3000 dots per metre times 0.0254 is 76.2,
    // reported as 76.
    pic.setDotsPerMeterX(3000); // about 76 DPI
    pic.setDotsPerMeterY(1500);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Qt writes TIFF through an image plugin, so a setup without it stops here and not at a
    // misleading size check.
    ASSERT_TRUE(pic.save(&buf, "TIFF"));
    const QString path = WriteHomeFile(QStringLiteral("map.tif"), bytes);
    TSmartRef<KImgMgr::ILImage> img;
    ASSERT_EQ(imgLoadFromFile(path, img.Put()), S_OK);
    EXPECT_NEAR(img->GetPhysicalWidth(), 0.1, 1e-3);
    EXPECT_NEAR(img->GetPhysicalHeight(), 0.1, 1e-3);
    EXPECT_EQ(img->GetDpiX(), 76);
    const uint32_t h = img->ShareHandle();
    // The palette picture must have been converted on loading. The handle is still held here, as
    // the lookup needs it.
    EXPECT_EQ(rasterPicture(h).format(), QImage::Format_RGB32);
    rasterRelease(h);
}

TEST(ImageLoadTest, APictureBeyondTheMachinesMemoryIsRefusedBeforeReading)
{
    // A PNG header that announces 1,000,000 x 1,000,000 pixels (four terabytes once converted).
    const QString path = WriteHomeFile(QStringLiteral("huge.png"), PngAnnouncing(1000000, 1000000));
    TSmartRef<KImgMgr::ILImage> img;
    // The exact code matters: a plain decoding failure would also leave no image, but would not
    // show that the announced size was what stopped it.
    EXPECT_EQ(imgLoadFromFile(path, img.Put()), E_OUTOFMEMORY);
    EXPECT_FALSE(img);
}

TEST(ImageLoadTest, APictureBeyondItsShareOfTheAvailableMemoryIsRefusedBeforeReading)
{
    // Within what the machine holds, but half of what is available now: decoding it would leave
    // the drawing and everything else without memory.
    const double available = imgAvailableMemory();
    // A failed or zero reading would make the side below meaningless.
    ASSERT_GT(available, 0);
    // Four bytes a pixel, so side x side x 4 comes to half of what is available. With
    // 8,000,000,000 bytes free: 4,000,000,000 / 4 is 1,000,000,000 pixels, a side of 31622.
    const auto side = quint32(std::sqrt(available * 0.5 / 4.0));
    const QString path = WriteHomeFile(QStringLiteral("bomb.png"), PngAnnouncing(side, side));
    TSmartRef<KImgMgr::ILImage> img;
    EXPECT_EQ(imgLoadFromFile(path, img.Put()), E_OUTOFMEMORY) << side << " x " << side;
    EXPECT_FALSE(img);
    // A picture well within its share still loads.
    const QString small = WritePicture(QStringLiteral("small.png"), "PNG");
    EXPECT_EQ(imgLoadFromFile(small, img.Put()), S_OK);
}
