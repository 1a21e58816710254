// cadastre_probe --grid N [--red-row R] [--elaborate] [--undo] [--excerpt] [--project OUT.gpf]
// Builds a map extract of N x N parcels of 10 m in "EstrattoDiMappa" (codes P1, P2...; their
// corners are points coded 1%, 2%...; pen 201, palette colour 3, SUP_CENS 100 each) and, with
// --red-row, a red line (palette colour 1, pen 201) in "Proposta" across the middle of row R,
// 5 m past the grid on each side. The history is cleared and every message box answered.
// Prints "map parcels=P"; after --elaborate (parcel processing)
// "elaborate faces=F parcels=P points=Q sup_cens=S undo=U" over "Proposta" (closed polylines,
// points, SUP_CENS sum; undo steps); after --undo "undo parcels=P lines=L". --project saves the
// drawing (before processing) as a project that GemraStudio opens. --excerpt prints the rows the
// map extract is confirmed with: "header TEXT", then "row 11 TEXT" for each row of block 11.
// --survey adds the survey in "Libretto": a point linked to the field book on each grid corner
// k (code "Sk", field-book UID 5000 + k), turned by -20 degrees about the origin and shifted by
// (-300, +150) (the orientation that brings them back turns by +20 degrees after the shift),
// and two red lines through them, along the middle row and the middle column of corners;
// prints "survey points=P lines=2".
#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/ParcelData.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/PropertyValue.h"
#include "platform/ui/MessageBox.h"
#include "tests/cadastre/MapGrid.h"

#include <QApplication>
#include <QRegularExpression>

#include <cstdio>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: cadastre_probe --grid N [--red-row R] [--elaborate] [--undo] [--excerpt] [--survey] [--project OUT.gpf]\n");
    return 2;
}

struct SCounts {
    int parcels = 0, lines = 0, points = 0;
    double supCens = 0;
};

SCounts CountProposal(CCadManager* m, const CDrawing* proposal)
{
    SCounts c;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e)) {
        if (e->GetDrawing() != proposal)
            continue;
        if (e->GetObjectID() == ECadObjType::Point) {
            ++c.points;
        } else if (e->GetObjectID() == ECadObjType::PLine) {
            if (static_cast<CEntityPLine*>(e)->IsClosed()) {
                ++c.parcels;
                SDatiParticellaCatasto d;
                GetDatiParticellaCatasto(e, &d);
                c.supCens += d.SUP_CENS;
            } else {
                ++c.lines;
            }
        }
    }
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int grid = 0, redRow = -1;
    bool elaborate = false, undo = false, excerpt = false, survey = false;
    QString project;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == "--grid" && i + 1 < args.size())
            grid = args[++i].toInt(&ok);
        else if (a == "--red-row" && i + 1 < args.size())
            redRow = args[++i].toInt(&ok);
        else if (a == "--project" && i + 1 < args.size())
            project = args[++i];
        else if (a == "--elaborate")
            elaborate = true;
        else if (a == "--undo")
            undo = true;
        else if (a == "--excerpt")
            excerpt = true;
        else if (a == "--survey")
            survey = true;
        else
            return Usage();
        if (!ok)
            return Usage();
    }
    if (grid < 1 || grid > 2000 || redRow >= grid || (undo && !elaborate))
        return Usage();
    LoadMessageFile(QCoreApplication::applicationDirPath() + "/../bin/Lang", 1040);
    QStringList boxes;
    SetMsgBoxHook([&boxes](const QString& text, const QString&, unsigned) {
        boxes << text;
        return IDYES;
    });

    QObject mainWindow; // the project needs a main window, not a widget
    CB3DProject prj(nullptr, nullptr, nullptr);
    prj.SetMainWindow(&mainWindow);
    SPrjToken* token = prj.New(1, QStringLiteral("Catasto"), true, false, QStringLiteral("Grafica"));
    CDocument* doc = token ? token->Document : nullptr;
    CCadManager* m = doc ? doc->GetCadManager() : nullptr;
    if (!m) {
        std::fprintf(stderr, "cadastre_probe: no drawing\n");
        return 1;
    }
    CDrawing* map = MakeCadastreDrawing(m, kDrawingEstratto);
    CDrawing* proposal = MakeCadastreDrawing(m, kDrawingProposta);
    BuildParcelGrid(m, map, grid, 0, 0, 10);
    // Across the middle of row R, 5 m past the grid on each side.
    if (redRow >= 0)
        AddRedLine(m, proposal, -5, redRow * 10 + 5, grid * 10 + 5, redRow * 10 + 5);
    if (survey) {
        const int points = AddTurnedSurvey(m, MakeCadastreDrawing(m, kDrawingLibretto), grid, 10);
        std::printf("survey points=%d lines=2\n", points);
    }
    doc->ClearUndo();
    std::printf("map parcels=%d\n", grid * grid);

    if (!project.isEmpty() && !prj.SaveProjectAs(project)) {
        std::fprintf(stderr, "cadastre_probe: cannot save %s\n", qPrintable(project));
        return 1;
    }
    if (excerpt) {
        CCatastoObject cadastre(doc);
        QString header;
        const QStringList rows = cadastre.MakeFieldBookRows(true, &header);
        std::printf("header %s\n", qPrintable(header));
        for (const QString& row : rows)
            std::printf("row 11 %s\n", qPrintable(row));
    }
    if (elaborate) {
        CCatastoObject cadastre(doc);
        boxes.clear();
        cadastre.ElaborateProposal(nullptr);
        // The closing box tells how many faces the search found.
        int faces = 0;
        const QRegularExpressionMatch number = QRegularExpression(QStringLiteral("\\d+")).match(
            boxes.isEmpty() ? QString() : boxes.last());
        if (number.hasMatch())
            faces = number.captured().toInt();
        const SCounts c = CountProposal(m, proposal);
        std::printf("elaborate faces=%d parcels=%d points=%d sup_cens=%.3f undo=%d\n", faces, c.parcels, c.points,
                    c.supCens, doc->GetUndoCount());
        if (undo) {
            doc->Undo();
            const SCounts b = CountProposal(m, proposal);
            std::printf("undo parcels=%d lines=%d\n", b.parcels, b.lines);
        }
    }
    return 0;
}
