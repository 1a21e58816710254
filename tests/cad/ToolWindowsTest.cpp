// The CAD window's tool windows on their own: tracking information, overview and CAD options.
#include "SampleDrawing.h"

#include "cad/FormAirView.h"
#include "cad/FormSnap.h"
#include "cad/FormTrackInfo.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/ui/BrvDrawPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// Exercises three tool windows through their public calls on a plain host widget. The first test
// needs only text; the two fixtures create a document, its CAD manager and a view on that manager
// before the window under test is used. Air-view tests compare grabbed pixels with a grab taken
// before marking. Snap tests type into fields or call the window's handlers by hand, then read the
// document's records or the view.
TEST(FormTrackInfo, HeightFollowsTheLineFeeds)
{
    QWidget host;
    host.resize(400, 400);
    TFormTrackInfo info(&host);
    // Six line feeds make seven text lines and give 9; four make five lines and still give 8, the
    // count for empty text too. Lone carriage returns also stay at 8.
    struct Case {
        QString text;
        int lines;
    } cases[] = {{QString(), 8},
                 {QStringLiteral("a\nb\nc\nd\ne\nf\ng"), 9},
                 {QStringLiteral("a\rb\rc"), 8},
                 {QStringLiteral("1\n2\n3\n4\n5"), 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(TFormTrackInfo::LinesFor(c.text), c.lines);
        info.SetInfoText(c.text);
        EXPECT_EQ(info.StaticText1->text(), c.text);
        const QMargins m = info.StaticText1->contentsMargins();
        EXPECT_EQ(info.height() - info.CaptionHeight(), c.lines * info.LineHeight() + m.top() + m.bottom());
    }
    // With a line height of zero, the height check above would pass for a wrong line count.
    EXPECT_GT(info.LineHeight(), 3);
}

namespace {
struct AirViewFixture : ::testing::Test {
    CDocument doc{nullptr, nullptr, nullptr, 1};
    QWidget host;
    std::unique_ptr<TFormAirView> air;
    std::unique_ptr<CGCadView> view;
    void SetUp() override
    {
        doc.CreateCadManager(nullptr);
        cadsample::Build(*doc.GetGemraCadManager());
        host.resize(600, 500);
        air = std::make_unique<TFormAirView>(&host);
        view = std::make_unique<CGCadView>(doc.GetGemraCadManager(), QStringLiteral("air"));
        air->SetView(view.get());
        host.show();
        air->show();
        QApplication::processEvents();
        air->InitView();
    }
    // Members are destroyed in reverse order, so view goes before air; detaching it here keeps the
    // window from holding a pointer to a freed view.
    void TearDown() override { air->SetView(nullptr); }
    QImage Grab() { return air->AirViewPanel()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};
} // namespace

TEST_F(AirViewFixture, MarksAreXorOverTheViewAndLeaveNoTrail)
{
    const QImage bare = Grab();
    // Corners in any order give the same filled frame.
    air->ShowFrame(600, 500, 200, 100);
    const QPoint a = air->FrameCorner1(), b = air->FrameCorner2();
    const QImage framed = Grab();
    const QPoint inside((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    EXPECT_EQ(framed.pixel(inside) & 0xFFFFFF, (bare.pixel(inside) ^ TFormAirView::kFrameRgb) & 0xFFFFFF);
    air->ShowCursorAt(100, 100);
    const QPoint c1 = air->CursorPixel();
    air->ShowCursorAt(800, 300);
    const QPoint c2 = air->CursorPixel();
    const QImage moved = Grab();
    // The old cross is gone, the new one is there.
    const QPoint oldOnly(c1.x(), (c2.y() + 40) % moved.height());
    // The probe sits on the old vertical stroke, 40 rows below the new cross, wrapped at the
    // panel's height: in 300 rows, 100 gives 140 and 280 gives 20. It proves nothing if wrapping
    // lands on the new horizontal stroke or its column lies in the frame, so those layouts are
    // left out.
    if (oldOnly.y() != c2.y() && !(oldOnly.x() >= std::min(a.x(), b.x()) && oldOnly.x() < std::max(a.x(), b.x()))) {
        EXPECT_EQ(moved.pixel(oldOnly), bare.pixel(oldOnly));
    }
    const QPoint onNew(c2.x(), 2);
    EXPECT_EQ(moved.pixel(onNew) & 0xFFFFFF, (bare.pixel(onNew) ^ 0xFFFFFF) & 0xFFFFFF);
    // Mouse input does nothing.
    QTest::mouseClick(air->AirViewPanel(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(air->CursorPixel(), c2);
}

TEST_F(AirViewFixture, WithoutAViewNothingIsMarked)
{
    air->SetView(nullptr);
    air->ShowFrame(0, 0, 10, 10);
    air->ShowCursorAt(5, 5);
    air->InitView();
    EXPECT_FALSE(air->IsFrameShown());
    EXPECT_FALSE(air->IsCursorShown());
}

namespace {
struct SnapFixture : ::testing::Test {
    CDocument doc{nullptr, nullptr, nullptr, 1};
    QWidget host;
    std::unique_ptr<CGCadView> view;
    // Declared last, so the window is destroyed before the view and the document records whose
    // addresses it was given.
    std::unique_ptr<TFormSnap> snap;
    void SetUp() override
    {
        doc.CreateCadManager(nullptr);
        view = std::make_unique<CGCadView>(doc.GetGemraCadManager(), QStringLiteral("v"));
        view->SetClientSize(400, 300);
        view->SetFrame(100, 200, 1000);
        snap = std::make_unique<TFormSnap>(&host, &host, &doc.SnapData(), &doc.SelFilter(), view.get(), nullptr);
        host.show();
        snap->show();
    }
    QLineEdit* Field(const char* name) { return snap->Control<QLineEdit>(QLatin1String(name)); }
    QCheckBox* Box(const char* name) { return snap->Control<QCheckBox>(QLatin1String(name)); }
    void Type(const char* field, const QString& text)
    {
        QLineEdit* e = Field(field);
        e->setFocus();
        // Typing then replaces the whole text; otherwise the new characters would mix with the old
        // value.
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
};
} // namespace

TEST_F(SnapFixture, TypedScaleSetsBothAndZeroIsRefused)
{
    snap->ShowPage(2);
    Type("ScalaX", QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(view->GetScale(), 2.0);
    EXPECT_DOUBLE_EQ(view->GetFrameParams().Scale_Y, 2.0);
    Type("ScalaX", QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(view->GetScale(), 2.0);
    EXPECT_EQ(Field("ScalaX")->text().toDouble(), 2.0) << "the field shows the kept value";
    Type("ScalaX", QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(view->GetScale(), 2.0);
}

TEST_F(SnapFixture, LeavingAFieldUntouchedChangesNothing)
{
    doc.SnapData().GridX = 5;
    // The record changed behind the window's back; the field still shows the old value.
    doc.SnapData().GridX = 7;
    // Called as when the focus leaves. Nothing was typed, so the record's 7 must survive instead
    // of being overwritten from the field.
    snap->EditGrigliaExit();
    snap->InquadramentoExit();
    EXPECT_EQ(doc.SnapData().GridX, 7);
    EXPECT_DOUBLE_EQ(view->GetCenterX(), 100);
}

TEST_F(SnapFixture, InvertButtonAndFilterRecord)
{
    doc.SelFilter().ElevationRange = true;
    snap->Refresh();
    Box("CKB_PLine")->setChecked(false);
    snap->SelFilterCHG();
    EXPECT_FALSE(doc.SelFilter().Switches[1]);
    // Inversion shows both ways: switch 0 goes off and switch 1, just cleared through its box,
    // comes on, while ElevationRange keeps its value.
    snap->sbInvertiClick();
    EXPECT_FALSE(doc.SelFilter().Switches[0]);
    EXPECT_TRUE(doc.SelFilter().Switches[1]);
    EXPECT_TRUE(doc.SelFilter().ElevationRange);
    EXPECT_FALSE(doc.SelFilter().Switches[11]);
    // No handler is called by hand here: checking the button must itself write the record.
    snap->Control<QRadioButton>(QStringLiteral("RBDistRidotta"))->setChecked(true);
    EXPECT_EQ(doc.SelFilter().SelectionDistance, 1);
}

// Index -1 is Qt's empty selection. Setting 3 afterwards shows that an unknown value leaves the
// list usable.
TEST_F(SnapFixture, CursorTypeOutsideTheListSelectsNothing)
{
    doc.SnapData().GraphicCursorType = 9;
    snap->Refresh();
    EXPECT_EQ(snap->Control<QComboBox>(QStringLiteral("CursorType"))->currentIndex(), -1);
    doc.SnapData().GraphicCursorType = 3;
    snap->Refresh();
    EXPECT_EQ(snap->Control<QComboBox>(QStringLiteral("CursorType"))->currentText(), QStringLiteral("C-Mirino"));
}
