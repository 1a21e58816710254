// The selection tool's grips, driven step by step as a panel drives them: which document slot a
// drag calls, with what, and that a click, Escape or a wider selection calls none.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/cadengine/ModifyImageParams.h"
#include "platform/cadengine/TrackSel.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>
#include <vector>

namespace {
struct TRecordingDoc : CDocumentBase {
    using CDocumentBase::CDocumentBase;
    struct SCall {
        std::string slot;
        CCadEntity* entity = nullptr;
        CCadEntity* point = nullptr;
        bool copy = false;
        double x = 0, y = 0, z = 0, angle = 0;
        gcUNIQUEID vertex = 0;
    };
    std::vector<SCall> calls;
    bool MoveVertexFromTracker(const SVertex& v, CCadEntity* point, double x, double y, double z) override
    {
        calls.push_back({"vertex", v.pOwner, point, false, x, y, z, 0, v.hVertex ? v.hVertex->UniqueID : 0});
        return true;
    }
    bool RotateTextFromTracker(CEntityText* t, bool copy, double angle) override
    {
        calls.push_back({"text", t, nullptr, copy, 0, 0, 0, angle, 0});
        return true;
    }
    bool RotateImageFromTracker(CCadEntity* image, bool copy, double angle) override
    {
        calls.push_back({"image", image, nullptr, copy, 0, 0, 0, angle, 0});
        return true;
    }
    bool ScaleTextOrImage(CCadEntity* e, double fx, double fy) override
    {
        calls.push_back({"scale", e, nullptr, false, fx, fy, 0, 0, 0});
        return true;
    }
};

// A 1000 x 1000 pixel view, a pixel a drawing unit, y upwards.
struct GripsTest : ::testing::Test {
    CCadManager mgr;
    TRecordingDoc doc{&mgr};
    CGCadView view{&mgr, QStringLiteral("V")};
    CTrackSel sel{&doc, &view};
    void SetUp() override
    {
        view.SetDpi(96);
        view.SetClientSize(1000, 1000);
        ASSERT_TRUE(view.SetFrame(500, 500, 96 / 0.0254));
        doc.SelFilter().PickAperture = 5;
    }
    QPoint Px(double x, double y) { return view.RealToPixel(x, y); }
    void Step(int kind, double x, double y, uint16_t shift = 0, CCadEntity* snap = nullptr)
    {
        const T_POINT2D r{x, y};
        sel.m_Shift = shift;
        sel.m_SnapEntity = snap;
        if (kind == 0)
            sel.Begin(Px(x, y), r, r);
        else if (kind == 1)
            sel.Continue(Px(x, y), r, r);
        else
            sel.End(Px(x, y), r, r);
    }
    void Drag(double x0, double y0, double x1, double y1, uint16_t shift = 0, CCadEntity* snap = nullptr)
    {
        Step(0, x0, y0);
        Step(1, (x0 + x1) / 2, (y0 + y1) / 2);
        Step(1, x1, y1, shift, snap);
        Step(2, x1, y1, shift, snap);
    }
    CEntityPLine* Line(std::initializer_list<T_POINT2D> pts)
    {
        auto* p = new CEntityPLine(&mgr);
        for (const T_POINT2D& q : pts)
            p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
        p->AutoCreateEUID();
        return p;
    }
};
} // namespace

TEST_F(GripsTest, AVertexDraggedCallsTheVertexSlotWithTheSnappedPoint)
{
    auto* l = Line({{400, 400}, {500, 400}, {500, 480}});
    auto* target = new CEntityPoint(&mgr);
    target->SetXYZ(560, 430, 12);
    target->AutoCreateEUID();
    l->SetSelected(true, false);
    SVertex middle;
    l->GetVertexByPosition(1, middle);
    Step(0, 500, 400);
    EXPECT_TRUE(sel.WantSNAP()); // the drag snaps
    Step(1, 530, 420);
    auto* ghost = dynamic_cast<CGhostPLine*>(sel.GetGhost());
    ASSERT_NE(ghost, nullptr);
    EXPECT_EQ(ghost->GetVertexCount(), 3); // the neighbours and the moving vertex
    Step(1, 560, 430, 0, target);
    Step(2, 560, 430, 0, target);
    ASSERT_EQ(doc.calls.size(), 1u);
    const auto& c = doc.calls[0];
    EXPECT_EQ(c.slot, "vertex");
    EXPECT_EQ(c.vertex, middle.hVertex->UniqueID);
    EXPECT_EQ(c.point, target);
    EXPECT_EQ(c.x, 560);
    EXPECT_EQ(c.y, 430);
    EXPECT_EQ(c.z, 12);
    EXPECT_EQ(ghost->GetVertexCount(), 0);
    EXPECT_FALSE(sel.WantSNAP());
    // Onto no point: no point to link, the vertex keeps its elevation.
    Drag(400, 400, 380, 390);
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_EQ(doc.calls[1].point, nullptr);
    EXPECT_EQ(doc.calls[1].z, 0);
}

TEST_F(GripsTest, ClicksEscapeAndWiderSelectionsCallNoSlot)
{
    auto* l = Line({{400, 400}, {500, 400}});
    auto* other = Line({{100, 100}, {200, 100}});
    l->SetSelected(true, false);
    // A click on the vertex without dragging selects as usual.
    Step(0, 400, 400);
    Step(2, 400, 400);
    EXPECT_TRUE(doc.calls.empty());
    EXPECT_TRUE(l->ISSelected());
    // Escape during the drag drops it: the release is an ordinary one.
    Step(0, 400, 400);
    Step(1, 450, 450);
    EXPECT_TRUE(sel.KeyPress(TRK_KEY_ESCAPE));
    Step(2, 450, 450);
    EXPECT_TRUE(doc.calls.empty());
    EXPECT_FALSE(sel.KeyPress(TRK_KEY_ESCAPE)); // nothing to drop
    // Two entities selected: a drag from a vertex is a selection box.
    l->SetSelected(true, false);
    other->SetSelected(true, false);
    Drag(400, 400, 600, 300);
    EXPECT_TRUE(doc.calls.empty());
}

TEST_F(GripsTest, TheTurningHandleOfATextAndAnImageWithCtrlAsCopy)
{
    auto* t = new CEntityText(&mgr);
    t->SetText(QStringLiteral("casa"));
    t->SetXYZ(500, 500, 0);
    t->AutoCreateEUID();
    t->SetSelected(true, false);
    T_POINT2D centre, handle;
    ASSERT_TRUE(sel.GetTurnHandle(t, centre, handle));
    EXPECT_NEAR(handle.X, 500 + CTrackSel::kTurnHandlePixels, 1e-6);
    Drag(handle.X, handle.Y, 500, 560);
    ASSERT_EQ(doc.calls.size(), 1u);
    EXPECT_EQ(doc.calls[0].slot, "text");
    EXPECT_EQ(doc.calls[0].entity, t);
    EXPECT_NEAR(doc.calls[0].angle, M_PI / 2, 1e-9);
    EXPECT_FALSE(doc.calls[0].copy);
    Drag(handle.X, handle.Y, 440, 500, TRK_CTRL);
    ASSERT_EQ(doc.calls.size(), 2u);
    EXPECT_TRUE(doc.calls[1].copy);
    EXPECT_NEAR(doc.calls[1].angle, M_PI, 1e-9);

    mgr.UnselectAllEntity();
    auto* img = new CEntityImage(&mgr);
    gcIMAGEPARAMS2 p;
    p.OriginX = 300;
    p.OriginY = 300;
    img->SetParamsEx(&p);
    img->AutoCreateEUID();
    img->SetSelected(true, false);
    if (sel.GetTurnHandle(img, centre, handle)) {
        Drag(handle.X, handle.Y, centre.X, centre.Y - 50, TRK_CTRL);
        ASSERT_EQ(doc.calls.size(), 3u);
        EXPECT_EQ(doc.calls[2].slot, "image");
        EXPECT_TRUE(doc.calls[2].copy);
        // A quarter turn clockwise: the placement's rotation field, minus the turn, grows by it.
        EXPECT_NEAR(doc.calls[2].angle, M_PI / 2, 1e-9);
    }
}

TEST_F(GripsTest, TheCornersOfATextOrImageScaleItAlongItsOwnAxes)
{
    // A picture of 200 x 100 pixels, 1 mm each at scale 1000, turned a quarter left about
    // (500, 500): its own X axis points north.
    auto* img = new CEntityImage(&mgr);
    img->SetPixelSize(200, 100);
    gcIMAGEPARAMS2 p;
    p.OriginX = 500;
    p.OriginY = 500;
    p.InvScaleX = p.InvScaleY = 0.001;
    p.NegRotation = -M_PI / 2;
    gcIMAGESIZE z = gcImageParamsGetSize(p);
    z.PaperWidth = 0.2, z.PaperHeight = 0.1, z.PixWidth = 200, z.PixHeight = 100;
    gcImageParamsSetSize(p, z);
    img->SetParamsEx(&p);
    img->AutoCreateEUID();
    img->SetSelected(true, false);
    T_POINT2D c[4], sx, sy;
    ASSERT_TRUE(CTrackSel::GetScaleCorners(img, c, sx, sy));
    EXPECT_NEAR(c[0].X, 550, 1e-6); // the picture's lower-left corner, turned
    EXPECT_NEAR(c[0].Y, 400, 1e-6);
    EXPECT_NEAR(sx.Y, 200, 1e-6);
    T_POINT2D centre, handle;
    ASSERT_TRUE(sel.GetTurnHandle(img, centre, handle));
    EXPECT_NEAR(handle.X, 500, 1e-6); // the handle too points north
    EXPECT_NEAR(handle.Y, 500 + CTrackSel::kTurnHandlePixels, 1e-6);
    // About the picture's middle (500, 500), the point its placement keeps.
    struct SCase {
        int corner;
        T_POINT2D to;
        double fx, fy; // 0: no call
    } cases[] = {
        {2, {450, 650}, 1.5, 1.0}, // further north: the picture's X
        {2, {350, 600}, 1.0, 3.0}, // further west: its Y
        {0, {525, 350}, 1.5, 0.5}, // the first corner
        {2, {560, 600}, 0, 0},     // across the middle
    };
    for (const SCase& k : cases) {
        doc.calls.clear();
        Step(0, c[k.corner].X, c[k.corner].Y);
        Step(1, (c[k.corner].X + k.to.X) / 2, (c[k.corner].Y + k.to.Y) / 2);
        Step(1, k.to.X, k.to.Y);
        // The preview: the picture's box as the release makes it, its dragged corner under the
        // pointer.
        auto* ghost = dynamic_cast<CGhostPLine*>(sel.GetGhost());
        ASSERT_NE(ghost, nullptr);
        if (k.fx != 0) {
            ASSERT_EQ(ghost->GetVertexCount(), 5);
            double x, y, z;
            ghost->GetVertex(k.corner, x, y, z);
            EXPECT_NEAR(x, k.to.X, 1e-9);
            EXPECT_NEAR(y, k.to.Y, 1e-9);
        }
        Step(2, k.to.X, k.to.Y);
        if (k.fx == 0) {
            EXPECT_TRUE(doc.calls.empty());
            continue;
        }
        ASSERT_EQ(doc.calls.size(), 1u) << k.to.X;
        EXPECT_EQ(doc.calls[0].slot, "scale");
        EXPECT_EQ(doc.calls[0].entity, img);
        EXPECT_NEAR(doc.calls[0].x, k.fx, 1e-9) << k.to.X;
        EXPECT_NEAR(doc.calls[0].y, k.fy, 1e-9) << k.to.X;
    }
}

namespace {
// How many pixels of the selection colour the grips leave on a white 1000 x 1000 image, and
// whether the one at the given pixel is of that colour.
struct SGripShot {
    QImage img{1000, 1000, QImage::Format_ARGB32};
    int Count(QRgb ink) const
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += (img.pixel(x, y) | 0xFF000000) == (ink | 0xFF000000);
        return n;
    }
};
SGripShot Shoot(const CTrackSel& sel)
{
    SGripShot s;
    s.img.fill(Qt::white);
    QPainter p(&s.img);
    sel.PaintOverlay(p);
    return s;
}
} // namespace

TEST_F(GripsTest, GripsArePaintedOnTheVerticesOfTheOneSelectedPolylineAndBesideATextOnly)
{
    const QRgb ink = mgr.GetViewColors().Selection;
    auto* l = Line({{400, 400}, {500, 400}, {500, 480}});
    auto* other = Line({{100, 100}, {200, 100}});
    EXPECT_EQ(Shoot(sel).Count(ink), 0); // nothing selected
    l->SetSelected(true, false);
    const SGripShot one = Shoot(sel);
    for (const T_POINT2D& v : {T_POINT2D{400, 400}, T_POINT2D{500, 400}, T_POINT2D{500, 480}}) {
        const QPoint q = Px(v.X, v.Y);
        EXPECT_EQ(one.img.pixel(q) | 0xFF000000, ink | 0xFF000000) << v.X << "," << v.Y;
    }
    const int side = 2 * CTrackSel::kGripHalfPixels + 1; // three squares, nothing else
    EXPECT_GE(one.Count(ink), 3 * 9);
    EXPECT_LE(one.Count(ink), 3 * side * side);
    EXPECT_NE(one.img.pixel(Px(450, 400)) | 0xFF000000, ink | 0xFF000000); // between vertices: none
    // Two selected, or another mode: no grips, as no grip can be dragged then.
    other->SetSelected(true, false);
    EXPECT_EQ(Shoot(sel).Count(ink), 0);
    other->SetSelected(false, false);
    sel.SetMode(2);
    EXPECT_EQ(Shoot(sel).Count(ink), 0);
    sel.SetMode(1);
    // A text: the handle where the drag takes it.
    mgr.UnselectAllEntity();
    auto* t = new CEntityText(&mgr);
    t->SetText(QStringLiteral("casa"));
    t->SetXYZ(300, 700, 0);
    t->AutoCreateEUID();
    t->SetSelected(true, false);
    T_POINT2D centre, handle;
    ASSERT_TRUE(sel.GetTurnHandle(t, centre, handle));
    const SGripShot text = Shoot(sel);
    EXPECT_EQ(text.img.pixel(Px(handle.X, handle.Y)) | 0xFF000000, ink | 0xFF000000);
    EXPECT_EQ(text.img.pixel(Px(centre.X, centre.Y)) | 0xFF000000, ink | 0xFF000000);
}

TEST_F(GripsTest, APolylineTooDenseOnScreenShowsNoSquares)
{
    const QRgb ink = mgr.GetViewColors().Selection;
    auto* p = new CEntityPLine(&mgr);
    for (int i = 0; i <= CTrackSel::kMaxGripSquares; ++i)
        p->AddVertex(gcVERTEXPOS_LAST, 100 + (i % 800), 100 + i / 800 * 100, 0.0);
    p->AutoCreateEUID();
    p->SetSelected(true, false);
    EXPECT_EQ(Shoot(sel).Count(ink), 0);
}
