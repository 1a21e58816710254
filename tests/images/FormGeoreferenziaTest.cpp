// The georeferencing window: the panel's fit, zoom and conversions, couples added by clicks that
// wait for their destination, snaps to construction figures, the table's weight rules, and a
// georeferenced image painted with every couple's source pixel on its destination.

#include "transform/images/FormGeoreferenzia.h"

#include "app/core/LangSupport.h"
#include "document/DocumentImages.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/GCadView.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"
#include "tests/document/DocTestFixture.h"
#include "transform/images/GeoRefImagePanel.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <QCoreApplication>
#include <QDateTime>

#include <array>
#include <cmath>

namespace {
constexpr int kW = 200, kH = 100;

class FormGeoreferenziaTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_OldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            Boxes << text;
            return IDOK;
        });
        QImage pic(kW, kH, QImage::Format_RGB32);
        pic.fill(Qt::gray);
        imgCreateNew(pic, m_Image.Put());
        m_Params.Document = m_Doc.get();
        m_Params.CadManager = Mgr();
        m_Params.Image = m_Image.Get();
        m_Params.RotoTrasla = &m_Object;
    }
    void TearDown() override { SetMsgBoxHook(m_OldBox); }
    // A window whose panel is 400 x 300: the picture fits at half a pixel a panel pixel, from
    // (0, 50) to (400, 250).
    std::unique_ptr<TFormGeoreferenzia> Open()
    {
        auto w = std::make_unique<TFormGeoreferenzia>(nullptr, &m_Params);
        w->IMAGEPanel->setFixedSize(400, 300);
        w->show();
        w->FitImage();
        return w;
    }
    static QPoint Screen(const TFormGeoreferenzia& w, double x, double y)
    {
        const T_POINT2D s = w.ImageToScreen(x, y);
        return QPoint(int(std::lround(s.X)), int(std::lround(s.Y)));
    }
    static void Type(QLineEdit* e, const QString& text)
    {
        e->setText(text);
        emit e->textEdited(text);
    }
    static void SetCell(TFormGeoreferenzia& w, int row, int column, const QString& text)
    {
        // As typed in the cell's editor and accepted.
        ASSERT_TRUE(w.vstPoints->EditNode(row, column));
        auto* link = dynamic_cast<TVTStringEditLink*>(w.vstPoints->EditLink());
        ASSERT_NE(link, nullptr);
        link->Editor()->setText(text);
        w.vstPoints->EndEditNode();
    }

    TSmartRef<KImgMgr::ILImage> m_Image;
    CStandardRotoTraslaObj m_Object;
    TFormGeoreferenziaParams m_Params;
    QStringList Boxes;

private:
    TMsgBoxHook m_OldBox;
};
} // namespace

TEST_F(FormGeoreferenziaTest, ANewWindowHasNoCouplesAndCannotBeConfirmed)
{
    auto w = Open();
    EXPECT_EQ(w->vstPoints->model()->rowCount(), 0);
    EXPECT_FALSE(w->btnOK->isEnabled());
    EXPECT_TRUE(w->lblCalcError->isHidden());
    EXPECT_EQ(w->StatusText(5), FormatLangString(730, 0, 0));
    EXPECT_EQ(w->SelectedKind(), 8); // the third method
    EXPECT_EQ(w->Mode(), TFormGeoreferenzia::ModeAdd);
    // Another method with no couples shows nothing.
    w->cbCalcMethod->setCurrentIndex(4);
    EXPECT_TRUE(w->lblCalcError->isHidden());
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(FormGeoreferenziaTest, AfterAFitTheImageCornerIsTheBottomLeftOfThePictureAndZoomKeepsThePointUnderTheCursor)
{
    auto w = Open();
    EXPECT_DOUBLE_EQ(w->Scale(), 0.5);
    EXPECT_EQ(Screen(*w, 0, 0), QPoint(0, 250));
    const T_POINT2D corner = w->ScreenToImage(0, 250);
    EXPECT_NEAR(corner.X, 0, 1e-9);
    EXPECT_NEAR(corner.Y, 0, 1e-9);
    w->SetMode(TFormGeoreferenzia::ModeZoom);
    const QPoint at(130, 170);
    const T_POINT2D under = w->ScreenToImage(at.x(), at.y());
    for (int i = 0; i < 3; ++i)
        w->PanelMouseDown(Qt::LeftButton, at, Qt::NoModifier, false);
    EXPECT_DOUBLE_EQ(w->Scale(), 0.5 / 8);
    const T_POINT2D back = w->ImageToScreen(under.X, under.Y);
    EXPECT_NEAR(back.X, at.x(), 1.0);
    EXPECT_NEAR(back.Y, at.y(), 1.0);
    w->PanelMouseDown(Qt::LeftButton, at, Qt::ShiftModifier, false); // out again
    EXPECT_DOUBLE_EQ(w->Scale(), 0.5 / 4);
    w->PanelWheel(at, -120);
    EXPECT_DOUBLE_EQ(w->Scale(), 0.5 / 4 * 1.4);
}

TEST_F(FormGeoreferenziaTest, ACoupleAddedOnTheImageWaitsForItsDestinationBeforeOk)
{
    auto w = Open();
    w->cbCalcMethod->setCurrentIndex(4); // affine: three couples at least
    w->PanelMouseDown(Qt::LeftButton, QPoint(100, 150), Qt::NoModifier, false);
    ASSERT_EQ(m_Object.GetCoupleCount(), 1);
    const SRotoTraslaCouple& c = m_Object.GetCouple(0);
    EXPECT_NEAR(c.srcX, 50, 1e-9);
    EXPECT_NEAR(c.srcY, 50, 1e-9);
    EXPECT_FALSE(IsUsableReal(c.dstX)); // not (0, 0)
    EXPECT_EQ(w->SelectedCouple(), 0);
    EXPECT_FALSE(w->btnOK->isEnabled());
    EXPECT_EQ(w->vstPoints->model()->rowCount(), 1);
    // One couple given a destination: OK is possible, the method needing more fails and says so.
    Type(w->DestX, QStringLiteral("1000"));
    Type(w->DestY, QStringLiteral("2000"));
    EXPECT_TRUE(w->btnOK->isEnabled());
    EXPECT_FALSE(w->lblCalcError->isHidden());
    w->OnOk();
    EXPECT_EQ(Boxes, QStringList{LoadLangString(52055)});
    EXPECT_EQ(w->result(), 0);
    // Deleting the last couple empties the fields.
    w->DeleteSelectedCouple();
    EXPECT_EQ(w->SelectedCouple(), -1);
    EXPECT_TRUE(w->OrigineX->text().isEmpty());
    EXPECT_TRUE(w->DestX->text().isEmpty());
    EXPECT_FALSE(w->OrigineX->isEnabled());
}

TEST_F(FormGeoreferenziaTest, NewCouplesSnapToCrossingsAndCentresWithinFiftyPanelPixels)
{
    auto w = Open();
    SGeoRefFigure h;
    h.Kind = SGeoRefFigure::Horizontal;
    h.Pt[0] = {0, 40};
    SGeoRefFigure v;
    v.Kind = SGeoRefFigure::Vertical;
    v.Pt[0] = {60, 0};
    ASSERT_TRUE(w->AddFigure(h));
    ASSERT_TRUE(w->AddFigure(v));
    struct Case {
        T_POINT2D click, want;
    };
    // 50 panel pixels are 25 image pixels here.
    for (const Case& c : {Case{{70, 50}, {60, 40}}, Case{{60, 64.5}, {60, 40}}, Case{{60, 66}, {60, 66}},
                          Case{{150, 80}, {150, 80}}}) {
        const T_POINT2D got = w->SnapImagePoint(c.click);
        EXPECT_DOUBLE_EQ(got.X, c.want.X) << c.click.X << "," << c.click.Y;
        EXPECT_DOUBLE_EQ(got.Y, c.want.Y) << c.click.X << "," << c.click.Y;
    }
    // A circle's centre.
    SGeoRefFigure circle;
    circle.Kind = SGeoRefFigure::Circle;
    circle.Pt = {T_POINT2D{130, 50}, T_POINT2D{150, 70}, T_POINT2D{170, 50}};
    ASSERT_TRUE(w->AddFigure(circle));
    T_POINT2D got = w->SnapImagePoint({155, 45});
    EXPECT_NEAR(got.X, 150, 1e-9);
    EXPECT_NEAR(got.Y, 50, 1e-9);
    // With both boxes unticked the clicked point stays.
    w->ckSNAP_INTERSEZIONE->setChecked(false);
    w->ckSNAP_CENTRO_CERCHI->setChecked(false);
    got = w->SnapImagePoint({70, 50});
    EXPECT_DOUBLE_EQ(got.X, 70);
    EXPECT_DOUBLE_EQ(got.Y, 50);
}

TEST_F(FormGeoreferenziaTest, SegmentsSnapOnlyWhereTheyCrossWithinTheFirstSegmentsRectangle)
{
    auto w = Open();
    SGeoRefFigure a;
    a.Kind = SGeoRefFigure::Segment;
    a.Pt[0] = {10, 10};
    a.Pt[1] = {30, 30};
    SGeoRefFigure b;
    b.Kind = SGeoRefFigure::Segment;
    b.Pt[0] = {50, 10};
    b.Pt[1] = {60, 0}; // its line meets a's at (30, 30) at the corner of a's rectangle
    ASSERT_TRUE(w->AddFigure(a));
    ASSERT_TRUE(w->AddFigure(b));
    T_POINT2D got = w->SnapImagePoint({32, 33});
    EXPECT_NEAR(got.X, 30, 1e-9);
    EXPECT_NEAR(got.Y, 30, 1e-9);
    // Moved so that the lines cross outside both rectangles: nothing.
    w->DeleteAllFigures();
    a.Pt[1] = {20, 20};
    ASSERT_TRUE(w->AddFigure(a));
    ASSERT_TRUE(w->AddFigure(b));
    got = w->SnapImagePoint({32, 33});
    EXPECT_DOUBLE_EQ(got.X, 32);
    EXPECT_DOUBLE_EQ(got.Y, 33);
}

TEST_F(FormGeoreferenziaTest, FiguresAreDrawnByTwoClicksAndTheHundredTwentyNinthIsRefused)
{
    auto w = Open();
    w->SetMode(TFormGeoreferenzia::ModeSegment);
    for (QPoint p : {QPoint(100, 100), QPoint(200, 200)}) {
        w->PanelMouseDown(Qt::LeftButton, p, Qt::NoModifier, false);
        w->PanelMouseMove(p + QPoint(3, 3));
        w->PanelMouseUp(Qt::LeftButton, p);
    }
    ASSERT_EQ(w->FigureCount(), 1);
    EXPECT_EQ(w->Figure(0).Kind, SGeoRefFigure::Segment);
    EXPECT_EQ(w->Mode(), TFormGeoreferenzia::ModeMove);
    EXPECT_FALSE(w->RubberShown());
    SGeoRefFigure h;
    h.Kind = SGeoRefFigure::Horizontal;
    while (w->FigureCount() < TFormGeoreferenzia::kMaxFigures)
        ASSERT_TRUE(w->AddFigure(h));
    EXPECT_FALSE(w->AddFigure(h));
    EXPECT_EQ(w->FigureCount(), TFormGeoreferenzia::kMaxFigures);
    w->DeleteLastFigure();
    EXPECT_EQ(w->FigureCount(), TFormGeoreferenzia::kMaxFigures - 1);
}

TEST_F(FormGeoreferenziaTest, TheCrossHairFollowsTheCursorWithoutDrawingThePictureAgain)
{
    auto w = Open();
    w->IMAGEPanel->grab(); // paints the panel as the screen would
    const int renders = w->PictureRenders();
    ASSERT_GT(renders, 0);
    for (int x = 10; x < 200; x += 37) {
        w->PanelMouseMove(QPoint(x, 120));
        w->IMAGEPanel->grab(); // paints the panel as the screen would
    }
    EXPECT_EQ(w->PictureRenders(), renders);
    EXPECT_EQ(w->CrossHair(), QPoint(195, 120));
    // A couple added changes the picture.
    w->PanelMouseDown(Qt::LeftButton, QPoint(100, 150), Qt::NoModifier, false);
    w->IMAGEPanel->grab(); // paints the panel as the screen would
    EXPECT_EQ(w->PictureRenders(), renders + 1);
}

TEST_F(FormGeoreferenziaTest, WeightsAreClampedKeepTheirSignAndTheUseBoxFlipsIt)
{
    SRotoTraslaCouple c;
    c.srcX = 10, c.srcY = 10, c.dstX = 100, c.dstY = 100;
    m_Object.AddCouple(c);
    auto w = Open();
    ASSERT_EQ(w->vstPoints->model()->rowCount(), 1);
    struct Case {
        const char* typed;
        double weight;
    };
    for (const Case& k : {Case{"5000", 1000}, Case{"abc", 1}, Case{"0", 0.001}, Case{"-2.5", 2.5}}) {
        SetCell(*w, 0, 1, QString::fromLatin1(k.typed));
        EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).weight, k.weight) << k.typed;
    }
    EXPECT_FALSE(w->vstPoints->EditNode(0, 0)); // the use is ticked, not typed
    EXPECT_TRUE(w->vstPoints->SetCheckState(0, Qt::Unchecked));
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).weight, -2.5);
    EXPECT_EQ(w->vstPoints->CheckState(0), Qt::Unchecked); // the row reads the couple again
    SetCell(*w, 0, 1, QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).weight, -0.001); // an unused couple stays unused
    EXPECT_TRUE(w->vstPoints->SetCheckState(0, Qt::Checked));
    EXPECT_EQ(w->vstPoints->CheckState(0), Qt::Checked);
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).weight, 0.001);
}

TEST_F(FormGeoreferenziaTest, TheTableShowsNumbersWholeWithTheProgramsDecimalsAndTheUseAsItsBoxAlone)
{
    // A source pixel picked between pixels, and the destination of a national grid.
    SRotoTraslaCouple c;
    c.srcX = 199.54751131221719, c.srcY = 150, c.dstX = 1512345.678, c.dstY = 5034567.891;
    m_Object.AddCouple(c);
    auto w = Open();
    QAbstractItemModel* model = w->vstPoints->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 2).data().toString(), _Double2StrW(c.srcX, NUM_KIND_DEFAULT));
    EXPECT_EQ(model->index(0, 3).data().toString(), _Double2StrW(c.srcY, NUM_KIND_DEFAULT));
    EXPECT_TRUE(model->index(0, 0).data().toString().isEmpty());
    EXPECT_EQ(w->vstPoints->CheckState(0), Qt::Checked);
    // No cell is cut at the table's first widths.
    for (int column = 0; column < model->columnCount(); ++column)
        EXPECT_LE(w->vstPoints->sizeHintForColumn(column), w->vstPoints->header()->sectionSize(column))
            << model->index(0, column).data().toString().toStdString();
}

TEST_F(FormGeoreferenziaTest, DestinationsComeFromCodesInAnyCaseAndTypingInTheFieldsDetachesThem)
{
    CEntityPoint* p = NewPoint(1234.5, 6789.25, 0, QStringLiteral("Pt7"));
    SRotoTraslaCouple c;
    c.srcX = 10, c.srcY = 10;
    m_Object.AddCouple(c);
    auto w = Open();
    Type(w->DestCodice, QStringLiteral("pT7"));
    EXPECT_EQ(m_Object.GetCouple(0).dstEUID, p->GetEUID());
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).dstX, 1234.5);
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).dstY, 6789.25);
    // Typed in the table the couple keeps its point.
    SetCell(*w, 0, 5, QStringLiteral("1300"));
    EXPECT_EQ(m_Object.GetCouple(0).dstEUID, p->GetEUID());
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).dstX, 1300);
    // Typed in the fields it belongs to no point.
    Type(w->DestY, QStringLiteral("7000"));
    EXPECT_EQ(m_Object.GetCouple(0).dstEUID, 0u);
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).dstY, 7000);
    // A code of no point detaches and keeps the coordinates.
    SetCell(*w, 0, 4, QStringLiteral("nothing"));
    EXPECT_EQ(m_Object.GetCouple(0).dstEUID, 0u);
    EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).dstX, 1300);
}

TEST_F(FormGeoreferenziaTest, AGeoreferencedImageIsPaintedWithEachCouplesSourcePixelOnItsDestination)
{
    // A grey picture with a marker of its own colour, 3 x 3 pixels, about each couple's pixel.
    const QPoint pixels[4] = {{20, 15}, {180, 12}, {170, 85}, {30, 80}}; // column, row (rows down)
    const QRgb colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    QImage pic(kW, kH, QImage::Format_RGB32);
    pic.fill(0xFF808080);
    for (int i = 0; i < 4; ++i)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                pic.setPixel(pixels[i] + QPoint(dx, dy), colours[i]);
    TSmartRef<KImgMgr::ILImage> image;
    ASSERT_EQ(imgCreateNew(pic, image.Put()), S_OK);
    m_Params.Image = image.Get();
    // Destinations: the picture turned by 0.4 rad, 0.5 units a pixel, about (5000, 8000).
    const double ang = 0.4, k = 0.5;
    auto dest = [&](double u, double v) {
        return T_POINT2D{5000 + k * (std::cos(ang) * u - std::sin(ang) * v),
                         8000 + k * (std::sin(ang) * u + std::cos(ang) * v)};
    };
    for (int method = 0; method < 5; ++method) {
        SCOPED_TRACE(method);
        m_Object.Clear();
        auto w = Open();
        w->ckSNAP_INTERSEZIONE->setChecked(false);
        // Each couple clicked at its pixel's centre (image Y up from the bottom edge).
        std::vector<T_POINT2D> sources;
        for (const QPoint& px : pixels) {
            const T_POINT2D centre{px.x() + 0.5, kH - px.y() - 0.5};
            w->SetMode(TFormGeoreferenzia::ModeAdd);
            w->PanelMouseDown(Qt::LeftButton, Screen(*w, centre.X, centre.Y), Qt::NoModifier, false);
            const SRotoTraslaCouple& c = m_Object.GetCouple(m_Object.GetCoupleCount() - 1);
            sources.push_back({c.srcX, c.srcY});
            const T_POINT2D d = dest(c.srcX, c.srcY);
            Type(w->DestX, QString::number(d.X, 'f', 4));
            Type(w->DestY, QString::number(d.Y, 'f', 4));
        }
        w->cbCalcMethod->setCurrentIndex(method);
        w->OnOk();
        ASSERT_EQ(w->result(), TFormGeoreferenzia::ResultOk);
        w.reset();
        CreateGeoreferencedImage(m_Doc.get(), QStringLiteral("/maps/g.png"), image.Get(), 0, m_Object.Solver());
        auto* e = static_cast<CEntityImage*>(Mgr()->FirstSelectEntityObjByType(EWalkClass::Image));
        ASSERT_NE(e, nullptr);
        // Painted whole at about three screen pixels an image pixel: each marker's colour lies at
        // its destination.
        CGCadView view(Mgr(), "TEST");
        view.SetClientSize(600, 600);
        double x0, y0, x1, y1;
        ASSERT_TRUE(e->GetExtents(x0, y0, x1, y1));
        view.FitWindowEx({x0, y0, x1, y1});
        QImage shot(600, 600, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::black);
        {
            QPainter p(&shot);
            view.Paint(p);
        }
        for (int i = 0; i < 4; ++i) {
            const T_POINT2D d = dest(sources[size_t(i)].X, sources[size_t(i)].Y);
            const QPoint at = view.RealToPixel(d.X, d.Y);
            ASSERT_TRUE(shot.rect().contains(at)) << i;
            EXPECT_EQ(shot.pixel(at) | 0xFF000000u, colours[i]) << i;
        }
        m_Doc->ClearUndo();
        delete e;
    }
}

// Not a check: shows the window with couples and figures for a look (run it under xvfb-run with
// --gtest_also_run_disabled_tests; GEMRA_SHOT names the picture written).
TEST_F(FormGeoreferenziaTest, DISABLED_ShowTheWindowForALook)
{
    QImage pic(kW, kH, QImage::Format_RGB32);
    QPainter painter(&pic);
    painter.fillRect(pic.rect(), QColor(235, 225, 200));
    painter.setPen(QPen(Qt::darkBlue, 2));
    painter.drawRect(20, 15, 160, 70);
    painter.drawLine(20, 15, 180, 85);
    painter.end();
    TSmartRef<KImgMgr::ILImage> image;
    imgCreateNew(pic, image.Put());
    m_Params.Image = image.Get();
    NewPoint(1000, 2000, 0, QStringLiteral("P1"));
    for (auto [u, v, x, y] : {std::array<double, 4>{20, 85, 1000, 2000}, {180, 85, 1160, 2000}, {180, 15, 1160, 1930}}) {
        SRotoTraslaCouple c;
        c.srcX = u, c.srcY = v, c.dstX = x, c.dstY = y;
        m_Object.AddCouple(c);
    }
    TFormGeoreferenzia w(nullptr, &m_Params);
    w.resize(1000, 720);
    w.show();
    SGeoRefFigure h;
    h.Kind = SGeoRefFigure::Horizontal;
    h.Pt[0] = {0, 15};
    w.AddFigure(h);
    SGeoRefFigure c;
    c.Kind = SGeoRefFigure::Circle;
    c.Pt = {T_POINT2D{90, 30}, T_POINT2D{110, 50}, T_POINT2D{130, 30}};
    w.AddFigure(c);
    w.Recalculate(true);
    w.SelectCouple(1);
    w.PanelMouseMove(QPoint(300, 200));
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 4000;
    while (QDateTime::currentMSecsSinceEpoch() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    w.grab().save(qEnvironmentVariable("GEMRA_SHOT", QStringLiteral("/tmp/georef.png")));
}
