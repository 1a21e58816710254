// The main window's image commands: an image named by the parameter is placed by its world file,
// a damaged one is refused with a message, unlocking is one undo step.

#include "tests/CmdExecutors/MainWndFixture.h"

#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "document/Document.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/raster/LImage.h"
#include "app/XMQManager.h"
#include "tests/support/PictureBomb.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QImage>

#include <cmath>

TEST_F(MainWndJobTest, AnImageWithAWorldFileLandsWhereTheFileSays)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(), nullptr);
    CCadManager* cad = Doc()->GetCadManager();
    const QString dir = QDir(TestHome()).filePath(QStringLiteral("imgcmd"));
    QDir().mkpath(dir);
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::darkGreen);
    ASSERT_TRUE(pic.save(dir + QStringLiteral("/ortho.png")));
    // Half-metre pixels, the upper-left pixel's centre at (1000.25, 2000.75).
    WriteHomeFile(QStringLiteral("imgcmd/ortho.pgw"), "0.5\n0\n0\n-0.5\n1000.25\n2000.75\n");
    const int images = cad->GetEntityCountByType(ECadObjType::Image);
    // "FitRaster:" asks nothing about the world file.
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 3209, false, Param(QStringLiteral("FitRaster:") + dir + "/ortho.png")));
    ASSERT_EQ(cad->GetEntityCountByType(ECadObjType::Image), images + 1);
    auto* e = static_cast<CEntityImage*>(cad->LastEntityObjByType(EWalkClass::Image));
    double x0, y0, x1, y1;
    ASSERT_TRUE(e->GetExtents(x0, y0, x1, y1));
    EXPECT_NEAR(x0, 1000, 1e-9);
    EXPECT_NEAR(x1, 1020, 1e-9);
    EXPECT_NEAR(y0, 1991, 1e-9);
    EXPECT_NEAR(y1, 2001, 1e-9);
    EXPECT_TRUE(BoxTexts().isEmpty());

    // A damaged file is refused with a message and adds nothing.
    WriteHomeFile(QStringLiteral("imgcmd/broken.png"), "\x89PNG\r\n\x1a\n garbage");
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 3209, false, Param(dir + QStringLiteral("/broken.png"))));
    EXPECT_EQ(cad->GetEntityCountByType(ECadObjType::Image), images + 1);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts().front().contains(QStringLiteral("broken.png")));

    // Unlocking the selected image is one undo step.
    e->SetFlags(e->GetFlags() | CEntityImage::FlagLocked);
    e->SetSelected(true, false);
    const int steps = Doc()->GetUndoCount();
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 3204, false, 0));
    EXPECT_FALSE(e->GetFlags() & CEntityImage::FlagLocked);
    EXPECT_EQ(Doc()->GetUndoCount(), steps + 1);
}

// Crafted files meet the image command: a picture that announces more pixels than memory can
// spare, world files that would put the picture where no view reaches. Each is refused with the
// message that says why and adds nothing (the placement dialog that follows is cancelled).
TEST_F(MainWndJobTest, CraftedPicturesAndWorldFilesAreRefusedWithTheirMessage)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(), nullptr);
    CCadManager* cad = Doc()->GetCadManager();
    const QString dir = QDir(TestHome()).filePath(QStringLiteral("imgbomb"));
    QDir().mkpath(dir);
    // Eight-bit RGB announced at half the memory available now, without a pixel.
    const auto side = quint32(std::sqrt(imgAvailableMemory() * 0.5 / 4.0));
    WriteHomeFile(QStringLiteral("imgbomb/bomb.png"), PngAnnouncing(side, side));
    QImage wide(2000, 2, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    ASSERT_TRUE(wide.save(dir + QStringLiteral("/far.png")));
    ASSERT_TRUE(wide.save(dir + QStringLiteral("/huge.png")));
    WriteHomeFile(QStringLiteral("imgbomb/far.pgw"), "0.5\n0\n0\n-0.5\n1e308\n-1e308\n");
    // Every value within range, but 2000 pixels of 1e35 reach past it.
    WriteHomeFile(QStringLiteral("imgbomb/huge.pgw"), "1e35\n0\n0\n-0.5\n0\n0\n");
    const struct {
        const char* file;
        int message;
        bool asked; // the world file's question comes first
    } cases[] = {{"bomb.png", 1309, false}, {"far.png", 1306, true}, {"huge.png", 1306, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        boxes.clear();
        answers = {IDYES};
        const QString file = dir + QLatin1Char('/') + QLatin1String(c.file);
        const int images = cad->GetEntityCountByType(ECadObjType::Image);
        QTimer closer; // the placement dialog, when it opens, is cancelled
        closer.setSingleShot(true);
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(0);
        EXPECT_TRUE(w.ExecuteLocal(nullptr, 3209, false, Param(file)));
        EXPECT_EQ(cad->GetEntityCountByType(ECadObjType::Image), images);
        const QString placeOf = c.message == 1306 ? QString(file).replace(QStringLiteral(".png"), QStringLiteral(".pgw"))
                                                  : file;
        const QStringList texts = BoxTexts();
        ASSERT_EQ(texts.size(), c.asked ? 2 : 1) << texts.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(texts.back().toStdString(), FormatLangString(c.message, QDir::toNativeSeparators(placeOf)).toStdString());
    }
}

TEST_F(MainWndJobTest, TheImagesManagerAndTheGridSizeOpenTheirDialogs)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenJob(), nullptr);
    CCadManager* cad = Doc()->GetCadManager();
    auto* grid = new CEntityImageCorrRefGrid(cad);
    grid->SetRowCount(4);
    grid->SetColCount(4);
    grid->AutoCreateEUID();
    grid->SetSelected(true, false);
    EXPECT_EQ(ClosedModal(w, 3207), QStringLiteral("DlgImagesMgr"));
    // Without the correction-grid module the grid size opens nothing and is off.
    ASSERT_NE(w.GetModuleManager(), nullptr);
    EXPECT_FALSE(w.IsCmdEnabledImgGridSize(Doc()));
    {
        QObject guard; // the look for a window ends with this block
        bool opened = false;
        QTimer::singleShot(0, &guard, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        EXPECT_TRUE(w.ExecuteLocal(nullptr, 2042, false, 0));
        EXPECT_FALSE(opened);
    }
    // With the module named as the list's correction-grid module loaded, it opens.
    const QString modules = QDir(TestHome()).filePath(QStringLiteral("modules"));
    QDir().mkpath(modules);
    ASSERT_TRUE(QFile::copy(QStringLiteral(XMQ_VARIANT_DIR "/XmqVariant4.xmq"), modules + "/Grid.xmq"));
    WriteHomeFile(QStringLiteral("modules/XmqList.ini"), "[Modules]\n1=Grid.xmq\n[Roles]\nCorrectionGrid=grid.XMQ\n");
    w.GetModuleManager()->LoadModules(modules);
    EXPECT_TRUE(w.IsCmdEnabledImgGridSize(Doc()));
    EXPECT_EQ(ClosedModal(w, 2042), QStringLiteral("EditImgCorrRefGridDialog"));
    w.GetModuleManager()->UnloadAll();
    EXPECT_FALSE(w.IsCmdEnabledImgGridSize(Doc()));
    EXPECT_EQ(grid->GetColCount(), 4); // closing is cancelling
    EXPECT_TRUE(BoxTexts().isEmpty());

    // The georeferencing window on the selected image; closed, the image stays as it was.
    const QString dir = QDir(TestHome()).filePath(QStringLiteral("imggeo"));
    QDir().mkpath(dir);
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::darkGreen);
    ASSERT_TRUE(pic.save(dir + QStringLiteral("/scan.png")));
    WriteHomeFile(QStringLiteral("imggeo/scan.pgw"), "1\n0\n0\n-1\n0.5\n19.5\n");
    EXPECT_TRUE(w.ExecuteLocal(nullptr, 3209, false, Param(QStringLiteral("FitRaster:") + dir + "/scan.png")));
    auto* image = static_cast<CEntityImage*>(cad->LastEntityObjByType(EWalkClass::Image));
    ASSERT_NE(image, nullptr);
    cad->UnselectAllEntity();
    image->SetSelected(true, false);
    const int steps = Doc()->GetUndoCount();
    EXPECT_EQ(ClosedModal(w, 3202), QStringLiteral("FormGeoreferenzia"));
    EXPECT_EQ(Doc()->GetUndoCount(), steps);
    EXPECT_TRUE(BoxTexts().isEmpty());
}
