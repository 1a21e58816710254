// tin_probe POINTS [--breaklines FILE] [--landxml OUT] [--project OUT.gpf]
// Triangulates the points (lines "x y z") and breaklines (lines "kind i j ...", 0-based point
// indexes, a closed chain repeating its first) through a CAD manager's TIN, writes the LandXML
// export and a project holding the TIN, and prints
// "tin V vertices T triangles M merged C crossings".
#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/tin/TinWriters.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Returns the exit code as well as printing the text, so main can end with "return Usage()"; 2
// marks a bad command line.
int Usage()
{
    std::fprintf(stderr, "usage: tin_probe POINTS [--breaklines FILE] [--landxml OUT] [--project OUT.gpf]\n");
    return 2;
}

// Appends to the list. False means the file could not be opened and stderr already says so; an
// empty file is a success with no lines.
bool ReadLines(const QString& path, QStringList& lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "tin_probe: cannot read %s\n", qPrintable(path));
        return false;
    }
    QTextStream in(&f);
    while (!in.atEnd())
        lines.append(in.readLine());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which loads its platform plugin while it is constructed;
    // offscreen lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString points, breaklines, landxml, project;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option needs a value after it: a trailing "--landxml" fails this test, is kept from
        // being the points file by its dashes, and ends in Usage. So does a second plain name.
        if ((a == "--breaklines" || a == "--landxml" || a == "--project") && i + 1 < args.size()) {
            (a == "--breaklines" ? breaklines : a == "--landxml" ? landxml : project) = args[++i];
        } else if (points.isEmpty() && !a.startsWith("--")) {
            points = a;
        } else {
            return Usage();
        }
    }
    if (points.isEmpty())
        return Usage();
    LoadMessageFile(QCoreApplication::applicationDirPath() + "/../bin/Lang", 1040);

    QObject mainWindow; // the project needs a main window, not a widget
    CB3DProject prj(nullptr, nullptr, nullptr);
    prj.SetMainWindow(&mainWindow);
    SPrjToken* token = prj.New(1, QStringLiteral("TIN"), true, false, QStringLiteral("Grafica"));
    if (!token || !token->Document || !token->Document->GetCadManager()) {
        std::fprintf(stderr, "tin_probe: no drawing\n");
        return 1;
    }
    CCadManager* cad = token->Document->GetCadManager();
    auto* tinEntity = new CEntityTriangles(cad, 7);
    tinEntity->AutoCreateEUID();
    tinEntity->SetName(QStringLiteral("TIN"));
    cad->SetActiveTriangles(tinEntity);
    // main and the entity share one manager, so what is added through mgr below is what the entity
    // exports.
    TSmartRef<ITrgManager> mgr;
    GetTDIObject(mgr.Put());
    tinEntity->SetTRGManagerObject(mgr.Get());

    QStringList lines;
    if (!ReadLines(points, lines))
        return 1;
    // One entry per non-blank line, 0 where the line gave no vertex, so that breakline indexes
    // stay in step with the input. For "0 0 1", a blank line, "x" and "5 5 2", index 1 is the
    // unusable "x" and index 2 the last point.
    std::vector<uint32_t> handles;
    int unread = 0, refused = 0;
    for (const QString& l : lines) {
        const QStringList f = l.simplified().split(' ', Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        // okz starts true because z may be left out; okx and oky start false, so a line with a
        // single field counts as unreadable.
        bool okx = false, oky = false, okz = true;
        STrgInputVertex v;
        if (f.size() >= 2) {
            v.x = f[0].toDouble(&okx);
            v.y = f[1].toDouble(&oky);
            v.z = f.size() >= 3 ? f[2].toDouble(&okz) : -1e100;
        }
        if (!okx || !oky || !okz) {
            ++unread;
            handles.push_back(0);
            continue;
        }
        const uint32_t h = mgr->AddVertex(&v);
        refused += h == 0;
        handles.push_back(h);
    }
    int badBreaklines = 0;
    if (!breaklines.isEmpty()) {
        QStringList bl;
        if (!ReadLines(breaklines, bl))
            return 1;
        for (const QString& l : bl) {
            const QStringList f = l.simplified().split(' ', Qt::SkipEmptyParts);
            if (f.isEmpty())
                continue;
            bool ok = false;
            STrgBreakline rec;
            rec.kind = f[0].toUInt(&ok);
            // A kind that does not parse or is refused drops the whole line and counts once,
            // however many indexes follow.
            const uint32_t b = ok ? mgr->AddBreakline(&rec) : 0;
            if (!b) {
                ++badBreaklines;
                continue;
            }
            for (int k = 1; k < f.size(); ++k) {
                const qlonglong i = f[k].toLongLong(&ok);
                // The range test has to precede the lookup in handles. A bad entry counts once and
                // the loop goes on with the rest of the chain.
                if (!ok || i < 0 || i >= qlonglong(handles.size()) || !handles[size_t(i)] ||
                    FAILED(mgr->AddBreaklineVertex(b, handles[size_t(i)])))
                    ++badBreaklines;
            }
        }
    }
    const HRESULT tri = mgr->Triangulate(nullptr, nullptr);
    STrgStats st;
    mgr->GetTriangulationStats(&st);
    std::printf("tin %u vertices %u triangles %u merged %u crossings\n", mgr->GetVertexCount(), mgr->GetTriangleCount(),
                st.merged, st.crossings);
    if (unread || refused || badBreaklines)
        std::fprintf(stderr, "tin_probe: %d lines unreadable, %d points refused, %d breakline entries not used\n",
                     unread, refused, badBreaklines);
    if (st.unresolved)
        std::fprintf(stderr, "tin_probe: %u breakline pieces could not be placed\n", st.unresolved);
    // S_FALSE is a success code to FAILED, so the result is compared with S_OK. The summary is
    // already printed by now, so exit code 3 still comes with its counts.
    int rc = tri == S_OK ? 0 : 3;
    if (tri != S_OK)
        std::fprintf(stderr, "tin_probe: nothing triangulated (%s)\n",
                     st.result == 3 ? "all points collinear" : "fewer than three distinct points");
    if (!landxml.isEmpty() && tri == S_OK) {
        tin::S3DModelExportRequest r;
        r.format = 1;
        const std::u16string path = QDir::current().absoluteFilePath(landxml).toStdU16String();
        // Checked before the copy, because std::copy does not know how long r.path is. The length
        // is in UTF-16 units, so a character outside the basic plane counts as two.
        if (path.size() > 511) {
            std::fprintf(stderr, "tin_probe: LandXML path too long\n");
            return 1;
        }
        std::copy(path.begin(), path.end(), r.path);
        // The request keeps just a pointer to these characters, so the string has to live until
        // the export returns.
        const std::u16string prjName = u"tin_probe";
        r.u.names.projectName = prjName.c_str();
        QString err;
        if (FAILED(tinEntity->I3DModel_Export(r, &err))) {
            std::fprintf(stderr, "tin_probe: LandXML not written: %s\n", qPrintable(err));
            rc = 1;
        }
    }
    // Tried even when nothing was triangulated or the LandXML failed; a failure here replaces exit
    // code 3 with 1.
    if (!project.isEmpty() && !prj.SaveProjectAs(QDir::current().absoluteFilePath(project))) {
        std::fprintf(stderr, "tin_probe: project not written\n");
        rc = 1;
    }
    return rc;
}
