// The CAD window base and its drawing panel, offscreen.
#include "SampleDrawing.h"

#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/GCadView.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {
// The message texts are there before any document is made.
struct MessagesLoaded {
    // Being a base class of the fixture, this runs before the fixture's members are constructed,
    // and so before its document.
    MessagesLoaded() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
};

struct CadWindowFixture : ::testing::Test, MessagesLoaded {
    CDocument doc{nullptr, nullptr, nullptr, 1};
    void SetUp() override { doc.CreateCadManager(nullptr); }
    std::unique_ptr<TCadWindowBase> Open(int w = 500, int h = 300)
    {
        SCadWindowParams params{&doc, QStringLiteral("GEMRA_MAIN_VIEW")};
        auto win = std::make_unique<TCadWindowBase>(nullptr, &params);
        // The unique_ptr owns the window. If closing deleted it too, it would be destroyed twice.
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->resize(w, h);
        win->show();
        // Lets the show and resize events arrive, so the panel has its size before a test measures
        // or grabs it.
        QApplication::processEvents();
        return win;
    }
    // RGB32 makes the pixel values comparable as 0xFFrrggbb, whatever format the grab had.
    static QImage Grab(TGCADPanel* p) { return p->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static void Wait(int ms)
    {
        // A local event loop keeps timers and repaints running during the wait; a plain sleep
        // would also hold up the timer that ends the wheel zoom.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }
};
} // namespace

TEST_F(CadWindowFixture, RefusesADocumentWithoutItsDrawing)
{
    CDocument bare(nullptr, nullptr, nullptr, 2);
    SCadWindowParams params{&bare, QStringLiteral("GEMRA_VIEW")};
    EXPECT_THROW(TCadWindowBase(nullptr, &params), std::invalid_argument);
    SCadWindowParams none{nullptr, QStringLiteral("GEMRA_VIEW")};
    EXPECT_THROW(TCadWindowBase(nullptr, &none), std::invalid_argument);
    // A constructor that throws must not leave the window registered with the document.
    EXPECT_EQ(bare.GetWindowCount(), 0);
}

TEST_F(CadWindowFixture, RegistersOnceAndTheNextWindowOpensOnTheLastFrame)
{
    cadsample::Build(*doc.GetGemraCadManager());
    auto win = Open();
    EXPECT_EQ(doc.GetWindowCount(), 1);
    TGCADPanel* panel = win->GetMainCADPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetView(), nullptr);
    // The view was opened as GEMRA_MAIN_VIEW, so this lookup shows that case does not matter in
    // view names.
    EXPECT_EQ(doc.GetGemraCadManager()->GetViewByName("gemra_main_view"), panel->GetView());
    panel->ZoomAt(2.0, QPoint(100, 100));
    // Copied by value, because the view is destroyed with the window on the next line.
    const SFrameParams frame = panel->GetView()->GetFrameParams();
    win.reset();
    EXPECT_EQ(doc.GetWindowCount(), 0);
    EXPECT_EQ(doc.GetGemraCadManager()->GetViewCount(), 0);
    // No view is left at this point, so the frame can only come from what outlived the window.
    auto again = Open();
    EXPECT_EQ(again->GetMainCADPanel()->GetView()->GetFrameParams().Center_X, frame.Center_X);
    EXPECT_EQ(again->GetMainCADPanel()->GetView()->GetFrameParams().Scale_X, frame.Scale_X);
}

TEST_F(CadWindowFixture, PanelShowsTheSampleDrawing)
{
    cadsample::Build(*doc.GetGemraCadManager());
    auto win = Open();
    TGCADPanel* panel = win->GetMainCADPanel();
    CGCadView* view = panel->GetView();
    ASSERT_TRUE(view->FitAll(10, 10));
    const QImage img = Grab(panel);
    const QPoint inHatch = view->RealToPixel((cadsample::kHatchX0 + cadsample::kHatchX1) / 2,
                                             (cadsample::kHatchY0 + cadsample::kHatchY1) / 2);
    EXPECT_EQ(img.pixel(inHatch), 0xFFFF0000u);
    // The frame of the extents is drawn in the foreground colour on the paper.
    const QPoint onFrame = view->RealToPixel(500, 0);
    // The frame line may fall just below the image: with a height of 300, row 300 is read as row
    // 299. The mask fixes the alpha bits, so only the colour counts.
    EXPECT_EQ(img.pixel(onFrame.x(), std::min(onFrame.y(), img.height() - 1)) | 0xFF000000u, 0xFF000000u);
    EXPECT_EQ(img.pixel(view->RealToPixel(950, 50)), 0xFFFFFFFFu);
}

// Each notch drags the dynamic zoom up by (zoom so far) x sensitivity pixels, truncated; 100
// pixels double the scale. Sensitivity 8 by default, kept within 1 to 32.
TEST_F(CadWindowFixture, WheelZoomsAtThePointerOnceItRests)
{
    cadsample::Build(*doc.GetGemraCadManager());
    // The sensitivity is read from the settings file: without one the panel only sees the default.
    TIniManager* ini = GetIniManager();
    const QString keptFile = ini->FileName();
    ini->SetFileName(TestHome() + QStringLiteral("/wheel.ini"));
    struct {
        int sensitivity; // 0: not set
        int pixels;      // dragged by the two notches: each notch the same, 4 per unit of sensitivity
    } cases[] = {
        {0, 32 + 32},    // the default 8
        {40, 128 + 128}, // clamped to 32
        {-5, 4 + 4},     // clamped to 1
    };
    // The case without a setting has to run first, since the others leave their value in the file.
    for (const auto& c : cases) {
        if (c.sensitivity)
            GetIniManager()->SetIniInteger(QStringLiteral("WheelSettings"), QStringLiteral("WheelSensivity"),
                                           c.sensitivity);
        auto win = Open();
        TGCADPanel* panel = win->GetMainCADPanel();
        CGCadView* view = panel->GetView();
        const double scale = view->GetScale();
        // Away from the window's centre, so a zoom around the centre would shift the point under
        // the pointer and fail the last two checks.
        const QPointF at(120, 80);
        double x0, y0;
        view->PixelToReal(at.x(), at.y(), x0, y0);
        for (int i = 0; i < 2; ++i) {
            QWheelEvent wheel(at, panel->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // sendEvent delivers at once, so both notches arrive before the event loop can end the
            // zoom between them.
            QApplication::sendEvent(panel, &wheel);
        }
        EXPECT_TRUE(panel->IsWheelZooming());
        EXPECT_EQ(panel->GetCursorId(), 14);
        EXPECT_EQ(view->GetScale(), scale); // the preview scales the image only
        Wait(TGCADPanel::kWheelSettleMs + 200);
        EXPECT_FALSE(panel->IsWheelZooming());
        // GetScale shrinks as the drawing grows. By default 32 + 32 = 64 pixels divide it by
        // 2^0.64, about 1.56; the clamped 256 pixels divide it by 2^2.56, about 5.9.
        EXPECT_NEAR(view->GetScale(), scale / std::pow(2.0, c.pixels / 100.0), scale * 1e-9) << c.sensitivity;
        double x1, y1;
        view->PixelToReal(at.x(), at.y(), x1, y1);
        EXPECT_NEAR(x1, x0, 1e-6);
        EXPECT_NEAR(y1, y0, 1e-6);
    }
    // Written while the test's file is still set, so the kept file is not touched. If there was no
    // earlier file name, the manager stays on this file, now with the default value.
    ini->SetIniInteger(QStringLiteral("WheelSettings"), QStringLiteral("WheelSensivity"), 8);
    if (!keptFile.isEmpty())
        ini->SetFileName(keptFile);
}

TEST_F(CadWindowFixture, DocumentNoticesRedrawTheWindow)
{
    auto win = Open();
    CGCadView* view = win->GetMainCADPanel()->GetView();
    // Gets the first drawing done before the count is read, so it cannot pass for the redraw that
    // the notice causes.
    Grab(win->GetMainCADPanel());
    const uint64_t renders = view->GetRenderCount();
    doc.NotifyWindows(DOCCHANGED_COLORS);
    QApplication::processEvents();
    Grab(win->GetMainCADPanel());
    EXPECT_GT(view->GetRenderCount(), renders);
}
