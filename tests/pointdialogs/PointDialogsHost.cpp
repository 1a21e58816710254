// Opens one of the point dialogs on a small drawing, for a look under a virtual display:
// pointdialogs_host special|parallele|creapunti|impostaquota|editcoord|distance|coordex|polygon|attributes
#include "app/core/LangSupport.h"
#include "dialogs/FormCoordEx.h"
#include "dialogs/FormEditPLineAttribute.h"
#include "dialogs/FormRayRPoligon.h"
#include "document/Document.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "survey/pointdialogs/FormCreaPunti.h"
#include "survey/pointdialogs/FormEditCoord.h"
#include "survey/pointdialogs/FormImpostaQuota.h"
#include "survey/pointdialogs/FormParallele.h"
#include "survey/pointdialogs/FormSpecialNewPoint.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A second argument, whatever its text, switches the messages from 1040 to 1033.
    LoadMessageFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Lang"), argc > 2 ? 1033 : 1040);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("special");
    auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    doc->CreateCadManager(nullptr);
    CCadManager* m = doc->GetCadManager();
    // The points lie 10 apart along y and climb by 10.
    const double pts[2][3] = {{1000, 2000, 100}, {1000, 2010, 110}};
    for (int i = 0; i < 2; ++i) {
        auto* p = new CEntityPoint(m);
        p->SetXYZ(pts[i][0], pts[i][1], pts[i][2]);
        p->SetCode(QStringLiteral("P%1").arg(i + 1));
        p->AutoCreateEUID();
        // Selected, because the special point dialog takes its pole and orientation from the
        // selection.
        p->SetSelected(true);
    }
    // Declared after the document, so it is destroyed first, while the document it works on still
    // exists.
    std::unique_ptr<QDialog> dlg;
    // Mode 0 shows all five method pages instead of a single one.
    SSpecialNewPointParams sp{0, doc.get(), m, false};
    SParalleleParams pp{nullptr, m};
    SCreaPuntiParams cp;
    cp.Document = doc.get();
    cp.Layer = m->GetLayerSelected();
    SImpostaQuotaParams ip{doc.get(), m, nullptr};
    TFormCoordExParams xp;
    xp.Document = doc.get();
    xp.RefX = 1000;
    xp.RefY = 2000;
    xp.X = 1010;
    xp.Y = 2010;
    xp.DX = 10;
    xp.DY = 10;
    double x = 1000.5, y = 2000.25, z = 100, d = 12.5;
    if (which == QLatin1String("parallele")) {
        dlg = std::make_unique<TFormParallele>(nullptr, &pp);
    } else if (which == QLatin1String("creapunti")) {
        dlg = std::make_unique<TFormCreaPunti>(nullptr, &cp);
    } else if (which == QLatin1String("impostaquota")) {
        dlg = std::make_unique<TFormImpostaQuota>(nullptr, &ip);
    } else if (which == QLatin1String("editcoord") || which == QLatin1String("distance")) {
        // These two are opened by the document itself, through the ask hooks installed here.
        InstallDocumentAskDialogs();
        // The timer fires once app.exec() is running. The call returns when the dialog closes, and
        // quit() then ends the loop. Capturing by reference works because main stays in app.exec()
        // meanwhile.
        QTimer::singleShot(0, [&] {
            if (which == QLatin1String("editcoord"))
                doc->AskCoordinates(x, y, z, false);
            else
                doc->AskDistanceAndElevation(d, z);
            app.quit();
        });
        // Leaves here because dlg is empty in this branch and must not reach the show() below.
        return app.exec();
    } else if (which == QLatin1String("coordex")) {
        dlg = std::make_unique<TFormCoordEx>(nullptr, &xp);
    } else if (which == QLatin1String("polygon")) {
        // Kept as its own type for the SetValues call, then handed to dlg, which owns it from
        // there on.
        auto* p = new TFormRayRPoligon();
        p->SetValues(6, 10);
        dlg.reset(p);
    } else if (which == QLatin1String("attributes")) {
        InstallDocumentAskDialogs();
        QTimer::singleShot(0, [&] {
            tagCOLORSTRUCT c = tagCOLORSTRUCT::Palette(1);
            float t = 250;
            doc->AskPLineAttributes(c, t);
            app.quit();
        });
        return app.exec();
    } else {
        // No argument or an unknown name ends up here.
        dlg = std::make_unique<TFormSpecialNewPoint>(nullptr, &sp);
    }
    // Shown without a loop of its own; app.exec() returns once the last window is closed.
    dlg->show();
    return app.exec();
}
