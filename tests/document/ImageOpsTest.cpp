// The document's raster image operations: creation from a placement, from a solved point-pair
// transformation and by a new georeference; unlocking; the correction grid; scaling by factors.

#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "document/CommandList.h"
#include "document/DocumentImages.h"
#include "document/ImageTransform.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/cadengine/TrackSel.h"
#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/geometry/RotoTransSolver.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace {
// A 200 x 100 picture of 20 x 10 cm (1000 dots a metre).
TSmartRef<KImgMgr::ILImage> Picture(int w = 200, int h = 100)
{
    QImage pic(w, h, QImage::Format_RGB32);
    pic.fill(Qt::gray);
    pic.setDotsPerMeterX(1000);
    pic.setDotsPerMeterY(1000);
    TSmartRef<KImgMgr::ILImage> img;
    imgCreateNew(pic, img.Put());
    return img;
}

gcIMAGEPARAMS2 CentrePlacement(KImgMgr::ILImage* img, double x, double y, double scale)
{
    gcIMAGEPARAMS2 p;
    p.hImage = img->ShareHandle();
    p.Mode = 0;
    p.OriginX = x;
    p.OriginY = y;
    p.InvScaleX = p.InvScaleY = 1.0 / scale;
    return p;
}

// A solver of the kind fitted to the couples (source, destination); null when it does not solve.
class TFit {
public:
    explicit TFit(uint32_t kind) : m_Solver(CreateGfxRotoTrans()) { m_Solver->SetKind(kind); }
    void Add(double sx, double sy, double dx, double dy)
    {
        GfxRotoTransCouple c;
        c.srcX = sx, c.srcY = sy, c.dstX = dx, c.dstY = dy;
        m_Solver->AddCouple(&c);
    }
    bool Solve() { return m_Solver->Solve() == S_OK; }
    IGfxRotoTrans* Solver() const { return m_Solver.Get(); }

private:
    TSmartRef<IGfxRotoTrans> m_Solver;
};

T_POINT2D At(const CEntityImage* e, double u, double v)
{
    gcIMAGEPARAMS2 p;
    e->GetParamsEx(&p);
    T_POINT2D out{};
    EXPECT_TRUE(gcImageParamsPoint(p, u, v, out));
    return out;
}
} // namespace

class ImageOpsTest : public DocTest {
protected:
    unsigned Steps() const { return m_Doc->GetUndoList()->GetUndoCount(); }
    CEntityImage* NewImage(double x, double y, double scale = 100)
    {
        auto img = Picture();
        gcIMAGEPARAMS2 p = CentrePlacement(img.Get(), x, y, scale);
        CEntityImage* e = CreateImageEntity(m_Doc.get(), QStringLiteral("/maps/a.png"), p, 0, false);
        rasterRelease(p.hImage);
        return e;
    }
};

TEST_F(ImageOpsTest, AnImageIsPlacedByItsCentreAndScaleAndUndoneWhole)
{
    Mgr()->SetLastCode(ECodeKind::Image, QStringLiteral("IMG7"));
    CEntityImage* e = NewImage(1000, 2000, 100);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCode(), QStringLiteral("IMG8"));
    EXPECT_EQ(Mgr()->FirstEntityObj(), e); // under every other entity
    EXPECT_EQ(Steps(), 1u);
    // 20 x 10 cm at scale 100: 20 x 10 m about the centre.
    double x0, y0, x1, y1;
    ASSERT_TRUE(e->GetExtents(x0, y0, x1, y1));
    EXPECT_NEAR(x0, 990, 1e-9);
    EXPECT_NEAR(y0, 1995, 1e-9);
    EXPECT_NEAR(x1, 1010, 1e-9);
    EXPECT_NEAR(y1, 2005, 1e-9);
    m_Doc->Undo();
    EXPECT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Image), 0);
    m_Doc->Redo();
    ASSERT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Image), 1);
    auto* back = static_cast<CEntityImage*>(Mgr()->FirstEntityObjByType(EWalkClass::Image));
    EXPECT_NEAR(At(back, 0, 0).X, 990, 1e-9);
}

TEST_F(ImageOpsTest, WrongArgumentsCreateNothing)
{
    auto img = Picture();
    gcIMAGEPARAMS2 p = CentrePlacement(img.Get(), 0, 0, 1);
    EXPECT_EQ(CreateImageEntity(m_Doc.get(), QString(), p, 0, false), nullptr);
    p.Size = 139;
    EXPECT_EQ(CreateImageEntity(m_Doc.get(), QStringLiteral("a.png"), p, 0, false), nullptr);
    rasterRelease(p.hImage);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Mgr()->GetEntityCount(), 0);
}

TEST_F(ImageOpsTest, ScalingTextsTakesTheLargerFactorAndImagesBothAlongTheirSides)
{
    for (auto [f1, f2] : {std::pair{2.0, 3.0}, {3.0, 2.0}}) {
        CEntityText* t = NewText(QStringLiteral("A"), 0, 0);
        const float before = t->GetFontSize();
        ScaleTextOrImage(m_Doc.get(), t, f1, f2);
        EXPECT_FLOAT_EQ(t->GetFontSize(), before * 3);
    }
    CEntityImage* e = NewImage(0, 0, 100);
    const unsigned steps = Steps();
    ScaleTextOrImage(m_Doc.get(), e, 2, 4);
    EXPECT_EQ(Steps(), steps + 1);
    double x0, y0, x1, y1;
    ASSERT_TRUE(e->GetExtents(x0, y0, x1, y1));
    EXPECT_NEAR(x1 - x0, 40, 1e-9);
    EXPECT_NEAR(y1 - y0, 40, 1e-9);

    // An affine placement is not scaled and leaves no step.
    gcIMAGEPARAMS2 p;
    e->GetParamsEx(&p);
    p.Mode = 1;
    p.OriginX = 0.1, p.OriginY = 0, p.D28 = 0, p.D36 = 0, p.InvScaleX = 0.1, p.InvScaleY = 0;
    e->SetParamsEx(&p);
    ScaleTextOrImage(m_Doc.get(), e, 2, 2);
    EXPECT_EQ(Steps(), steps + 1);
}

// The selection tool's grips on a real document: a 1000 x 1000 pixel view, a pixel a metre, an
// image of 200 x 100 m about (500, 500).
class ImageGripsTest : public ImageOpsTest {
protected:
    void SetUp() override
    {
        ImageOpsTest::SetUp();
        view = std::make_unique<CGCadView>(Mgr(), QStringLiteral("TEST"));
        view->SetDpi(96);
        view->SetClientSize(1000, 1000);
        ASSERT_TRUE(view->SetFrame(500, 500, 96 / 0.0254));
        sel = std::make_unique<CTrackSel>(m_Doc.get(), view.get());
    }
    // Pressed at `from`, moved half way and to `to`, released there.
    void Drag(const T_POINT2D& from, const T_POINT2D& to)
    {
        auto step = [this](int kind, const T_POINT2D& r) {
            const QPoint px = view->RealToPixel(r.X, r.Y);
            if (kind == 0)
                sel->Begin(px, r, r);
            else if (kind == 1)
                sel->Continue(px, r, r);
            else
                sel->End(px, r, r);
        };
        step(0, from);
        step(1, {(from.X + to.X) / 2, (from.Y + to.Y) / 2});
        step(1, to);
        step(2, to);
    }
    CEntityImage* Selected(CEntityImage* e)
    {
        Mgr()->UnselectAllEntity();
        e->SetSelected(true, false);
        return e;
    }
    std::unique_ptr<CGCadView> view;
    std::unique_ptr<CTrackSel> sel;
};

TEST_F(ImageGripsTest, TheTurningHandleTurnsThePictureTheWayItIsDraggedAndUndoPutsItBack)
{
    CEntityImage* e = Selected(NewImage(500, 500, 1000));
    ASSERT_NE(e, nullptr);
    const unsigned steps = Steps();
    T_POINT2D centre, handle;
    ASSERT_TRUE(sel->GetTurnHandle(e, centre, handle));
    EXPECT_NEAR(handle.X, 500 + CTrackSel::kTurnHandlePixels, 1e-6);
    EXPECT_NEAR(handle.Y, 500, 1e-6);
    // A quarter turn counter-clockwise: the middle of the picture's right side goes north.
    ASSERT_NEAR(At(e, 200, 50).X, 600, 1e-9);
    Drag(handle, {500, 500 + CTrackSel::kTurnHandlePixels});
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_NEAR(At(e, 200, 50).X, 500, 1e-6);
    EXPECT_NEAR(At(e, 200, 50).Y, 600, 1e-6);
    // The handle follows the picture's own X axis.
    Selected(e);
    ASSERT_TRUE(sel->GetTurnHandle(e, centre, handle));
    EXPECT_NEAR(handle.X, 500, 1e-6);
    EXPECT_NEAR(handle.Y, 500 + CTrackSel::kTurnHandlePixels, 1e-6);
    m_Doc->Undo();
    EXPECT_NEAR(At(e, 200, 50).X, 600, 1e-6);
    EXPECT_NEAR(At(e, 200, 50).Y, 500, 1e-6);
}

// The preview of a scale grip is the box the release makes: scaled about the point the placement
// keeps (the picture's middle, a text's insertion point), a picture's dragged corner under the
// pointer.
TEST_F(ImageGripsTest, ACornerDraggedScalesAboutThePlacementPointAsThePreviewShowedAsOneStep)
{
    // Corners (400, 450), (600, 450), (600, 550), (400, 550) about (500, 500); each case drags one.
    struct SCase {
        int corner;
        T_POINT2D to;
        double width, height; // after; 0: unchanged and no step
    } cases[] = {
        {2, {800, 550}, 600, 100}, // along X only
        {0, {300, 400}, 400, 200}, // the lower-left corner, outwards
        {1, {700, 350}, 400, 300},
        {3, {450, 520}, 100, 40}, // inwards
        {2, {350, 550}, 0, 0},    // across the middle: no size to take
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.corner);
        CEntityImage* e = Selected(NewImage(500, 500, 1000));
        const unsigned steps = Steps();
        CTrackSel::SScaleGrips grips;
        ASSERT_TRUE(CTrackSel::GetScaleGrips(e, grips));
        const T_POINT2D from = grips.Corners[c.corner];
        auto step = [this](int kind, const T_POINT2D& r) {
            const QPoint px = view->RealToPixel(r.X, r.Y);
            kind == 0 ? sel->Begin(px, r, r) : (void)sel->Continue(px, r, r);
        };
        step(0, from);
        step(1, {(from.X + c.to.X) / 2, (from.Y + c.to.Y) / 2});
        step(1, c.to);
        std::vector<T_POINT2D> preview;
        if (auto* ghost = dynamic_cast<CGhostPLine*>(sel->GetGhost()))
            for (int i = 0; i < ghost->GetVertexCount(); ++i) {
                double x, y, z;
                ghost->GetVertex(i, x, y, z);
                preview.push_back({x, y});
            }
        sel->End(view->RealToPixel(c.to.X, c.to.Y), c.to, c.to);
        double x0, y0, x1, y1;
        ASSERT_TRUE(e->GetExtents(x0, y0, x1, y1));
        if (c.width == 0) {
            EXPECT_EQ(Steps(), steps);
            EXPECT_NEAR(x1 - x0, 200, 1e-6);
            continue;
        }
        ASSERT_EQ(Steps(), steps + 1);
        EXPECT_EQ(m_Doc->GetUndoCaption(), LoadLangString(3036));
        EXPECT_NEAR(x1 - x0, c.width, 1e-6);
        EXPECT_NEAR(y1 - y0, c.height, 1e-6);
        EXPECT_NEAR((x0 + x1) / 2, 500, 1e-6); // the placement point stays
        EXPECT_NEAR((y0 + y1) / 2, 500, 1e-6);
        CTrackSel::SScaleGrips after;
        ASSERT_TRUE(CTrackSel::GetScaleGrips(e, after));
        EXPECT_NEAR(after.Corners[c.corner].X, c.to.X, 1e-6); // under the pointer
        EXPECT_NEAR(after.Corners[c.corner].Y, c.to.Y, 1e-6);
        ASSERT_EQ(preview.size(), 5u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(preview[size_t(i)].X, after.Corners[i].X, 1e-6) << i;
            EXPECT_NEAR(preview[size_t(i)].Y, after.Corners[i].Y, 1e-6) << i;
        }
        m_Doc->Undo();
        ASSERT_TRUE(e->GetExtents(x0, y0, x1, y1));
        EXPECT_NEAR(x1 - x0, 200, 1e-6);
        EXPECT_NEAR(y1 - y0, 100, 1e-6);
    }
}

TEST_F(ImageGripsTest, AnImagePlacedByCoefficientsShowsNoScaleGripsAndATextTakesTheLargerFactor)
{
    // The same rectangle placed by its six coefficients (field at byte 8 is 1): no scale grips
    // painted or taken, as a scale would leave it as it is.
    CEntityImage* e = NewImage(500, 500, 1000);
    gcIMAGEPARAMS2 p;
    e->GetParamsEx(&p);
    p.Mode = 1;
    p.OriginX = 1, p.OriginY = 0, p.D28 = 400, p.D36 = 0, p.InvScaleX = 1, p.InvScaleY = 450;
    e->SetParamsEx(&p);
    Selected(e);
    CTrackSel::SScaleGrips grips;
    EXPECT_FALSE(CTrackSel::GetScaleGrips(e, grips));
    T_POINT2D c[4], sx, sy;
    ASSERT_TRUE(CTrackSel::GetScaleCorners(e, c, sx, sy)); // its box is known
    sel->SetMode(1);
    QImage shot(1000, 1000, QImage::Format_ARGB32);
    shot.fill(Qt::white);
    {
        QPainter painter(&shot);
        sel->PaintOverlay(painter);
    }
    for (const T_POINT2D& corner : c) {
        const QPoint q = view->RealToPixel(corner.X, corner.Y);
        for (int dx = -CTrackSel::kGripHalfPixels; dx <= CTrackSel::kGripHalfPixels; ++dx)
            EXPECT_EQ(shot.pixel(q + QPoint(dx, -CTrackSel::kGripHalfPixels)) | 0xFF000000u, 0xFFFFFFFFu);
    }
    const unsigned steps = Steps();
    Drag({600, 550}, {800, 650});
    EXPECT_EQ(Steps(), steps);
    EXPECT_NEAR(At(e, 200, 100).X, 600, 1e-9);

    CEntityText* t = NewText(QStringLiteral("casa"), 500, 500);
    t->SetFontSize(20000.0f); // some 20 m tall: its corners well apart on screen
    Mgr()->UnselectAllEntity();
    t->SetSelected(true, false);
    ASSERT_TRUE(CTrackSel::GetScaleGrips(t, grips));
    const float before = t->GetFontSize();
    // Twice as long, one and a half times as tall as from its first corner: one factor, the larger.
    double fx = 0, fy = 0;
    const T_POINT2D pointer{grips.Corners[0].X + 2 * grips.SideX.X + 1.5 * grips.SideY.X,
                            grips.Corners[0].Y + 2 * grips.SideX.Y + 1.5 * grips.SideY.Y};
    ASSERT_TRUE(CTrackSel::ScaleFactors(grips, 2, pointer, fx, fy));
    EXPECT_DOUBLE_EQ(fx, fy); // one factor on both axes
    T_POINT2D shown[4];
    CTrackSel::ScaledCorners(grips, fx, fy, shown);
    Drag(grips.Corners[2], pointer);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_NEAR(t->GetFontSize(), before * fx, 1e-3);
    CTrackSel::SScaleGrips after;
    ASSERT_TRUE(CTrackSel::GetScaleGrips(t, after));
    for (int i = 0; i < 4; ++i) { // the text's box where the preview showed it
        EXPECT_NEAR(after.Corners[i].X, shown[i].X, 1e-3 * std::hypot(grips.SideY.X, grips.SideY.Y)) << i;
        EXPECT_NEAR(after.Corners[i].Y, shown[i].Y, 1e-3 * std::hypot(grips.SideY.X, grips.SideY.Y)) << i;
    }
    m_Doc->Undo();
    EXPECT_FLOAT_EQ(t->GetFontSize(), before);
}

TEST_F(ImageOpsTest, TheCorrectionGridTakesTheGhostCornersInOrder)
{
    CGhostPLine three;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}})
        three.AddVertex(x, y, 0);
    CreateImageCorrRefGrid(m_Doc.get(), &three); // another count makes nothing, and no crash
    EXPECT_EQ(Mgr()->GetEntityCountByType(ECadObjType::ImageCorrRefGrid), 0);

    CGhostPLine ghost;
    const T_POINT2D corners[4] = {{0, 0}, {30, 0}, {30, 60}, {0, 60}};
    for (const T_POINT2D& c : corners)
        ghost.AddVertex(c.X, c.Y, 0);
    CreateImageCorrRefGrid(m_Doc.get(), &ghost);
    auto* g = static_cast<CEntityImageCorrRefGrid*>(Mgr()->FirstEntityObjByType(EWalkClass::ImageCorrRefGrid));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetRowCount(), 4);
    ASSERT_EQ(g->GetColCount(), 4);
    const int rc[4][2] = {{0, 0}, {0, 3}, {3, 3}, {3, 0}};
    for (int i = 0; i < 4; ++i) {
        T_POINT2D p{};
        ASSERT_TRUE(g->GetGridPtCoordsByRC(rc[i][0], rc[i][1], p));
        EXPECT_DOUBLE_EQ(p.X, corners[i].X) << i;
        EXPECT_DOUBLE_EQ(p.Y, corners[i].Y) << i;
    }
    T_POINT2D inner{};
    ASSERT_TRUE(g->GetGridPtCoordsByRC(1, 1, inner));
    EXPECT_NEAR(inner.X, 10, 1e-9);
    EXPECT_NEAR(inner.Y, 20, 1e-9);
    EXPECT_EQ(Steps(), 1u);
}

// Each calculation kind of the georeferencing window places the picture so that every couple's
// source pixel lands on its destination within a pixel.
TEST_F(ImageOpsTest, GeoreferencedImagesPutEachCoupleOnItsDestination)
{
    auto img = Picture();
    // A rotated, scaled picture of the couples: source (u, v) -> destination.
    const double ang = 0.3, k = 0.5;
    auto dest = [&](double u, double v) {
        return T_POINT2D{5000 + k * (std::cos(ang) * u - std::sin(ang) * v),
                         8000 + k * (std::sin(ang) * u + std::cos(ang) * v)};
    };
    const T_POINT2D src[4] = {{10, 10}, {190, 15}, {185, 90}, {20, 85}};
    for (uint32_t kind : {15u, 16u, 8u, 20u, 17u}) {
        SCOPED_TRACE(kind);
        TFit t(kind);
        for (const T_POINT2D& s : src) {
            const T_POINT2D d = dest(s.X, s.Y);
            t.Add(s.X, s.Y, d.X, d.Y);
        }
        ASSERT_TRUE(t.Solve());
        const int before = Mgr()->GetEntityCountByType(ECadObjType::Image);
        CreateGeoreferencedImage(m_Doc.get(), QStringLiteral("/maps/g.tif"), img.Get(), 0, t.Solver());
        ASSERT_EQ(Mgr()->GetEntityCountByType(ECadObjType::Image), before + 1);
        // The new image, under the others, is the one selected.
        auto* e = static_cast<CEntityImage*>(Mgr()->FirstSelectEntityObjByType(EWalkClass::Image));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e, Mgr()->FirstEntityObjByType(EWalkClass::Image));
        gcIMAGEPARAMS2 p;
        e->GetParamsEx(&p);
        EXPECT_EQ(p.Mode, kind == 17u ? 1u : 0u);
        for (const T_POINT2D& s : src) {
            const T_POINT2D got = At(e, s.X, s.Y), want = dest(s.X, s.Y);
            EXPECT_NEAR(got.X, want.X, k) << s.X;
            EXPECT_NEAR(got.Y, want.Y, k) << s.Y;
        }
        m_Doc->UnselectAll();
    }
}

TEST_F(ImageOpsTest, ReplacingBySimilarityLocksAndUndoRestoresPlacementAndLock)
{
    CEntityImage* first = NewImage(0, 0);
    CEntityImage* second = NewImage(500, 500);
    gcIMAGEPARAMS2 old1, old2;
    first->GetParamsEx(&old1);
    second->GetParamsEx(&old2);
    first->SetSelected(true, false);
    second->SetSelected(true, false);
    TFit t(15);
    const T_POINT2D src[3] = {{0, 0}, {200, 0}, {0, 100}};
    for (const T_POINT2D& s : src)
        t.Add(s.X, s.Y, 100 + s.X * 0.1, 300 + s.Y * 0.1);
    ASSERT_TRUE(t.Solve());
    const unsigned steps = Steps();
    GeoreferenceSelectedImage(m_Doc.get(), t.Solver());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_TRUE(first->GetFlags() & CEntityImage::FlagLocked);
    EXPECT_NEAR(At(first, 200, 100).X, 120, 0.1);
    EXPECT_NEAR(At(first, 200, 100).Y, 310, 0.1);
    // Only the first of the selection moves.
    gcIMAGEPARAMS2 now2;
    second->GetParamsEx(&now2);
    EXPECT_EQ(double(now2.OriginX), double(old2.OriginX)); // packed record: compared by value
    m_Doc->Undo();
    EXPECT_FALSE(first->GetFlags() & CEntityImage::FlagLocked);
    gcIMAGEPARAMS2 back;
    first->GetParamsEx(&back);
    EXPECT_EQ(uint32_t(back.Mode), uint32_t(old1.Mode));
    EXPECT_EQ(double(back.OriginX), double(old1.OriginX));
    EXPECT_EQ(double(back.InvScaleX), double(old1.InvScaleX));

    // The affine kind keeps the lock as it was (unlocked here).
    TFit affine(17);
    for (const T_POINT2D& s : src)
        affine.Add(s.X, s.Y, 100 + s.X * 0.1, 300 + s.Y * 0.2);
    affine.Add(200, 100, 120, 320);
    ASSERT_TRUE(affine.Solve());
    GeoreferenceSelectedImage(m_Doc.get(), affine.Solver());
    EXPECT_FALSE(first->GetFlags() & CEntityImage::FlagLocked);
    EXPECT_NEAR(At(first, 200, 100).Y, 320, 1e-6);
}

TEST_F(ImageOpsTest, UnlockingRecordsAStepOnlyForLockedImages)
{
    CEntityImage* e = NewImage(0, 0);
    e->SetSelected(true, false);
    const unsigned steps = Steps();
    UnlockSelectedImages(m_Doc.get());
    EXPECT_EQ(Steps(), steps);
    e->SetFlags(e->GetFlags() | CEntityImage::FlagLocked);
    UnlockSelectedImages(m_Doc.get());
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_FALSE(e->GetFlags() & CEntityImage::FlagLocked);
    m_Doc->Undo();
    EXPECT_TRUE(e->GetFlags() & CEntityImage::FlagLocked);
}

TEST(ImageTransform, DefaultsStayWithoutImageOrTransformAndFactorsAreReciprocalScales)
{
    T_POINT2D c{1, 1};
    double rot = 1, fy = 1, fx = 1;
    ComputeImageTransformFromRotoTrasla(nullptr, nullptr, c, rot, fy, fx);
    EXPECT_EQ(c.X, 0);
    EXPECT_EQ(rot, 0);
    EXPECT_EQ(fx, 100);
    EXPECT_EQ(fy, 100);

    auto img = Picture();
    TFit t(15);
    // Scale 100 (a pixel of 1 mm becomes 0.1 m), turned a quarter left.
    for (auto [u, v] : {std::pair{0.0, 0.0}, {200.0, 0.0}, {0.0, 100.0}})
        t.Add(u, v, -v * 0.1, u * 0.1);
    ASSERT_TRUE(t.Solve());
    ComputeImageTransformFromRotoTrasla(img.Get(), t.Solver(), c, rot, fy, fx);
    EXPECT_NEAR(c.X, -5, 1e-9);
    EXPECT_NEAR(c.Y, 10, 1e-9);
    EXPECT_NEAR(rot, M_PI / 2, 1e-9);
    EXPECT_NEAR(fx, 0.01, 1e-12);
    EXPECT_NEAR(fy, 0.01, 1e-12);
}
