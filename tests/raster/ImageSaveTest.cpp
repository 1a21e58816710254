// Writing an image in the three formats of the 3D view's snapshots, and a failed write leaving
// the file that was there whole.

#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {
// An opaque picture in one colour, so a pixel from the middle stands for all of it. The sides
// differ to show up a swap.
QImage Picture()
{
    QImage img(16, 12, QImage::Format_RGB888);
    img.fill(QColor(200, 40, 10));
    return img;
}
} // namespace

TEST(ImageSaveTest, TheThreeCodesWriteFilesThatReadBack)
{
    TSmartRef<KImgMgr::ILImage> img;
    ASSERT_EQ(imgCreateNew(Picture(), img.Put()), S_OK);
    struct Case {
        int code;
        const char* file;
        QByteArray format;
    } cases[] = {{6, "a.bmp", "bmp"}, {75, "a.jpg", "jpeg"}, {10, "a.png", "png"}};
    for (const Case& c : cases) {
        const QString path = TestHome() + "/" + c.file;
        ASSERT_EQ(img->SaveToFile(path, c.code), 0) << c.code;
        // The format is asked before reading, since QImageReader does not promise a useful answer
        // after read().
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.format) << c.code;
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << c.code;
        EXPECT_EQ(back.size(), QSize(16, 12));
        // The margin of 6 is for JPEG, which does not keep colours exactly.
        EXPECT_NEAR(back.pixelColor(8, 6).red(), 200, 6) << c.code;
    }
}

TEST(ImageSaveTest, AFailedSaveSaysSoAndLeavesTheOldFileWhole)
{
    TSmartRef<KImgMgr::ILImage> img;
    ASSERT_EQ(imgCreateNew(Picture(), img.Put()), S_OK);
    const QString old = WriteHomeFile("old.png", "the old content");
    // Zero means success. The two failures differ: an unknown code aimed at the existing file,
    // then a valid code, 10 for PNG, aimed at a folder that does not exist.
    EXPECT_NE(img->SaveToFile(old, 99), 0); // no such format
    EXPECT_NE(img->SaveToFile(TestHome() + "/no/such/folder/x.png", 10), 0);
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("the old content"));
    KImgMgr::ILImage* none = nullptr;
    // A null picture is refused and the out pointer stays null.
    EXPECT_NE(imgCreateNew(QImage(), &none), S_OK);
    EXPECT_EQ(none, nullptr);
}
