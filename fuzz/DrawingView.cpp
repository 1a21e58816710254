// A drawing stream shown as its window shows it: loaded, fitted, painted, all selected (a
// selected group draws its members) and painted again. Loading alone never walks the groups and
// references that painting and fitting walk.

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/storage/Stream.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Texts need the fonts of a GUI application; no window is made.
    static int argc = 1;
    static char name[] = "fuzz_drawing_view";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
    auto stream = CreateMemoryStream(std::vector<uint8_t>(data, data + size));
    CCadManager m;
    if (m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, stream.Get()) != gcLOAD_OK)
        return 0;
    constexpr int kSide = 256;
    CGCadView view(&m, "FUZZ");
    view.SetClientSize(kSide, kSide);
    view.FitAll();
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    auto paint = [&] {
        image.fill(Qt::black);
        QPainter p(&image);
        view.Paint(p);
    };
    paint();
    m.SelectAllEntity();
    paint();
    return 0;
}
