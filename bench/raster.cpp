// Raster images in the CAD view, each against a floor measured in the same run. A 10,000 x
// 10,000 24-bit picture, handed to the raster layer as a load does, placed turned by 20 degrees
// and drawn into 1920 x 1080 at fit-all and at about one picture pixel a screen pixel:
// - the view's draw against QPainter::drawImage of the converted picture with the same
//   transform and no smoothing (counter vs_floor);
// - the first draw after a transparency change (a luminosity range; twenty colours) against that
//   drawImage into a scratch image, a plain loop applying the rule to its pixels and the scratch
//   drawn over the target (counter vs_floor).
#include "bench/BenchCpuTime.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/GCadView.h"
#include "platform/com/SmartRef.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/raster/TranspSettings.h"

#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {
constexpr int kW = 1920, kH = 1080;
constexpr int kSide = 10000;
constexpr double kAngle = 20.0 * M_PI / 180.0;
constexpr double kCentreX = 50000, kCentreY = 20000;

struct Scene {
    CCadManager m;
    TSmartRef<KImgMgr::ILImage> image;
    QImage converted; // the picture as the raster layer keeps it
    CEntityImage* entity = nullptr;
};

// One picture for the whole run: making it takes longer than drawing it.
Scene& TheScene()
{
    static std::unique_ptr<Scene> s;
    if (s)
        return *s;
    s = std::make_unique<Scene>();
    QImage pic(kSide, kSide, QImage::Format_RGB888);
    // Bands of colour and grey steps, so that the rules meet every kind of pixel.
    for (int y = 0; y < kSide; ++y) {
        uchar* row = pic.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            row[3 * x] = uchar(x * 7 + y);
            row[3 * x + 1] = uchar(y * 3);
            row[3 * x + 2] = uchar((x / 40) * 16);
        }
    }
    // One metre a pixel on paper: at scale 1 the picture is 10,000 units a side.
    pic.setDotsPerMeterX(1);
    pic.setDotsPerMeterY(1);
    imgCreateNew(pic, s->image.Put());
    s->converted = imgDrawableFormat(pic);
    s->entity = new CEntityImage(&s->m);
    s->entity->SetPixelSize(kSide, kSide);
    gcIMAGEPARAMS2 p;
    p.hImage = s->image->ShareHandle();
    p.Mode = 0;
    p.OriginX = kCentreX;
    p.OriginY = kCentreY;
    p.InvScaleX = p.InvScaleY = 1.0;
    p.NegRotation = -kAngle;
    s->entity->SetParamsEx(&p);
    rasterRelease(p.hImage);
    return *s;
}

// Picture pixels to screen pixels as the view places the image.
QTransform PictureToScreen(const CGCadView& view)
{
    QTransform t = QTransform::fromTranslate(-kSide / 2.0, -kSide / 2.0);
    t *= QTransform::fromScale(1, -1);
    t *= QTransform().rotateRadians(kAngle);
    t *= QTransform::fromTranslate(kCentreX, kCentreY);
    return t * view.WorldToPixel();
}

void Place(CGCadView& view, bool fitAll)
{
    view.SetClientSize(kW, kH);
    if (fitAll)
        view.FitAll(0, 0);
    else
        view.FitWindowEx({kCentreX - kW / 2.0, kCentreY - kH / 2.0, kCentreX + kW / 2.0, kCentreY + kH / 2.0});
}

void DrawFloor(const QImage& picture, const QTransform& t, QImage& target)
{
    target.fill(Qt::white);
    QPainter p(&target);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setTransform(t);
    p.drawImage(0, 0, picture);
}

void RunDraw(benchmark::State& state, bool fitAll)
{
    Scene& s = TheScene();
    s.entity->SetTransparency(QByteArray());
    CGCadView view(&s.m, "BENCH");
    Place(view, fitAll);
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    const QTransform t = PictureToScreen(view);
    // Once each before timing: the first draw of a run pays for what it meets first (the view's
    // picture and the painter's paths), whichever side comes first.
    view.RegenerateAll();
    {
        QPainter p(&img);
        view.Paint(p);
    }
    DrawFloor(s.converted, t, img);
    double engine = 0, floor = 0;
    for (auto _ : state) {
        const double t0 = CpuSeconds();
        view.RegenerateAll();
        {
            QPainter p(&img);
            view.Paint(p);
        }
        const double t1 = CpuSeconds();
        DrawFloor(s.converted, t, img);
        const double t2 = CpuSeconds();
        engine += t1 - t0;
        floor += t2 - t1;
    }
    state.counters["vs_floor"] = floor > 0 ? engine / floor : 0;
}

// The rule of the settings for one premultiplied pixel, as a plain loop would write it.
inline bool Transparent(QRgb px, const STranspSettings& st)
{
    if (st.Mode == STranspSettings::ModeByLuminosity) {
        const int lum = imgLuminosity(px);
        const bool inside = lum >= st.LumMin && lum <= st.LumMax;
        return st.LumLogic ? inside : !inside;
    }
    const uint32_t ref = imgRgbToColorRef(px);
    bool listed = false;
    for (uint32_t i = 0; i < st.ColorCount && !listed; ++i)
        listed = st.Colors[i] == ref;
    return st.ColorLogic ? listed : !listed;
}

void RunTransparency(benchmark::State& state, bool fitAll, bool byColours)
{
    Scene& s = TheScene();
    CGCadView view(&s.m, "BENCH");
    Place(view, fitAll);
    QImage img(kW, kH, QImage::Format_ARGB32_Premultiplied);
    QImage scratch(kW, kH, QImage::Format_ARGB32_Premultiplied);
    const QTransform t = PictureToScreen(view);
    STranspSettings st;
    if (byColours) {
        st.Mode = STranspSettings::ModeByColors;
        st.ColorCount = STranspSettings::kMaxColors;
        for (int i = 0; i < STranspSettings::kMaxColors; ++i)
            st.Colors[i] = imgRgbToColorRef(qRgb(i * 7, i * 3, 16 * i));
    } else {
        st.Mode = STranspSettings::ModeByLuminosity;
        st.LumMin = 60;
        st.LumMax = 120;
    }
    // The floor: the picture sampled into a scratch image, the rule over its pixels, the scratch
    // drawn over the target.
    auto drawFloor = [&] {
        scratch.fill(Qt::transparent);
        {
            QPainter p(&scratch);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.setTransform(t);
            p.drawImage(0, 0, s.converted);
        }
        for (int y = 0; y < kH; ++y) {
            auto* row = reinterpret_cast<QRgb*>(scratch.scanLine(y));
            for (int x = 0; x < kW; ++x)
                if (qAlpha(row[x]) && Transparent(row[x], st))
                    row[x] = 0;
        }
        img.fill(Qt::white);
        {
            QPainter p(&img);
            p.drawImage(0, 0, scratch);
        }
    };
    // Both sides once before timing, with the rule, as in the plain draw: the first draw of a run
    // pays for the memory it touches first. Every timed draw then follows a change.
    s.entity->SetTransparency(st.ToBytes());
    s.m.DoRepaint();
    view.RegenerateAll();
    {
        QPainter p(&img);
        view.Paint(p);
    }
    drawFloor();
    double engine = 0, floor = 0;
    int round = 0;
    for (auto _ : state) {
        // A change each time, so that every draw is the first after one.
        if (byColours)
            st.Colors[0] = imgRgbToColorRef(qRgb(round % 256, 1, 2));
        else
            st.LumMax = uint8_t(120 + round % 2);
        ++round;
        const double t0 = CpuSeconds();
        s.entity->SetTransparency(st.ToBytes());
        s.m.DoRepaint();
        view.RegenerateAll();
        {
            QPainter p(&img);
            view.Paint(p);
        }
        const double t1 = CpuSeconds();
        drawFloor();
        const double t2 = CpuSeconds();
        engine += t1 - t0;
        floor += t2 - t1;
    }
    s.entity->SetTransparency(QByteArray());
    state.counters["vs_floor"] = floor > 0 ? engine / floor : 0;
}

void BM_DrawFitAll(benchmark::State& s)
{
    RunDraw(s, true);
}
void BM_DrawOnePixelAPixel(benchmark::State& s)
{
    RunDraw(s, false);
}
void BM_LuminosityFitAll(benchmark::State& s)
{
    RunTransparency(s, true, false);
}
void BM_LuminosityOnePixelAPixel(benchmark::State& s)
{
    RunTransparency(s, false, false);
}
void BM_TwentyColoursFitAll(benchmark::State& s)
{
    RunTransparency(s, true, true);
}
void BM_TwentyColoursOnePixelAPixel(benchmark::State& s)
{
    RunTransparency(s, false, true);
}
} // namespace

BENCHMARK(BM_DrawFitAll)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawOnePixelAPixel)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuminosityFitAll)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuminosityOnePixelAPixel)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyColoursFitAll)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwentyColoursOnePixelAPixel)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The floors draw on one thread: so does the view.
    gcSetGlobalOption(2, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
