// A document driven exactly as an add-on module drives it, through IRav3OMain and the interfaces
// it hands out alone: points and polylines from the builders, a contour line, rules, tags,
// extents and a text file. Each step undoes in one go, and the drawing it leaves opens again
// from the saved project.

#include "document/ICDLManager.h"
#include "document/ICDLObject.h"
#include "document/IFileManager.h"
#include "document/IPLineBuilder.h"
#include "document/IPointBuilder.h"
#include "document/Rav3OMain.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/ICadManager.h"
#include "platform/com/SmartRef.h"
#include "tests/document/ProjectFixture.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <cstdio>

namespace {
CDocument* Doc(CB3DProject* p)
{
    SPrjToken* t = p->GetToken(0, true);
    return t ? t->Document : nullptr;
}

// The module's side: it knows the document only as IRav3OMain.
struct TModule {
    IRav3OMain* doc;

    // Reads "code,x,y,z" rows and places a point for each; tag 500 on all of them.
    int ImportPoints(const QString& path)
    {
        TSmartRef<IFileManager> f;
        const std::u16string p = path.toStdU16String();
        if (doc->OpenTextFile(p.c_str(), 1, f.Put()) != S_OK || !f)
            return -1;
        TSmartRef<IPointBuilder> b;
        doc->GetPointBuilder(b.Put());
        char line[256];
        int32_t eof = 0, made = 0;
        while (f->IsEOF(&eof) == S_OK && !eof) {
            if (f->ReadLine(line, sizeof line) != S_OK)
                return -1;
            char code[64];
            double x, y, z;
            if (std::sscanf(line, "%63[^,],%lf,%lf,%lf", code, &x, &y, &z) != 4)
                continue;
            b->SetX(x);
            b->SetY(y);
            b->SetZ(z);
            uint32_t euid = 0;
            if (b->Create(0, 500, u"import", &euid) == S_FALSE && euid)
                ++made;
        }
        return made;
    }
};
} // namespace

TEST_F(ProjectTest, AModuleDrivesADocumentAndItsDrawingReopens)
{
    ASSERT_TRUE(AddDocument(1, QStringLiteral("Rilievo"), 0));
    CDocument* cdoc = Doc(Project());
    ASSERT_NE(cdoc, nullptr);
    TModule module{cdoc};
    IRav3OMain* d = module.doc;

    const QString rows = Path(QStringLiteral("punti.txt"));
    {
        QFile f(rows);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("100,0,0,10\r\n101,10,0,11\r\n\r\nbad row\n102,10,10,12\n");
    }
    ASSERT_EQ(module.ImportPoints(rows), 3);
    EXPECT_EQ(cdoc->GetUndoCount(), 3); // one step a point

    TSmartRef<IPLineBuilder> lb;
    d->GetPLineBuilder(lb.Put());
    lb->AddVertex(0, 0, 10, 0);
    lb->AddVertex(10, 0, 11, 0);
    lb->AddVertex(10, 10, 12, 0);
    uint32_t line = 0;
    ASSERT_EQ(lb->Create(0, 600, u"confine", &line), S_FALSE);
    ASSERT_NE(line, 0u);

    CCadManager* m = cdoc->GetCadManager();
    auto* tin = new CEntityTriangles(m, 7);
    tin->AutoCreateEUID();
    tin->SetName(QStringLiteral("Terreno"));
    m->SetActiveTriangles(tin);
    TSmartRef<ICDLManager> cdl;
    ASSERT_EQ(d->GetContourLineManager(cdl.Put()), S_OK);
    TSmartRef<ICDLObject> c;
    cdl->CreateContourLine(1, 11.0, c.Put());
    c->AddVertex(0, 5);
    c->AddVertex(10, 5);
    ASSERT_EQ(c->Commit(), S_OK);
    const int steps = cdoc->GetUndoCount();
    EXPECT_EQ(steps, 5);

    ICadManager* face = nullptr;
    d->GetCadManager(&face);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->IGetEntityCount(1), 3);
    EXPECT_EQ(face->IGetEntityCount(4), 2);

    d->IUnselectAll();
    d->SelectByTag(500, 500);
    EXPECT_EQ(face->IGetSelEntityCount(31), 3);
    SRavRect r{};
    ASSERT_EQ(d->GetSelectionExtents(&r, 1, 0), S_OK);
    EXPECT_DOUBLE_EQ(r.MinX, 0);
    EXPECT_DOUBLE_EQ(r.MaxY, 10);
    int32_t maxTag = 0;
    d->GetMaxEntityTag(&maxTag);
    EXPECT_EQ(maxTag, 600);

    // A text file written by the module.
    const QString out = Path(QStringLiteral("report.txt"));
    {
        TSmartRef<IFileManager> w;
        const std::u16string p = out.toStdU16String();
        ASSERT_EQ(d->OpenTextFile(p.c_str(), 0, w.Put()), S_OK);
        EXPECT_EQ(w->WriteLine("punti 3"), S_OK);
    }
    EXPECT_EQ(ReadWholeFile(out), QByteArray("punti 3\r\n"));

    // Each step goes back in one undo, and comes again.
    cdoc->Undo(); // the contour line
    EXPECT_EQ(face->IGetEntityCount(4), 1);
    cdoc->Undo(); // the polyline
    EXPECT_EQ(face->IGetEntityCount(4), 0);
    cdoc->Undo(); // the last point
    EXPECT_EQ(face->IGetEntityCount(1), 2);
    cdoc->Redo();
    cdoc->Redo();
    cdoc->Redo();
    EXPECT_EQ(face->IGetEntityCount(31), 6); // 3 points, 2 polylines and the TIN

    ASSERT_TRUE(Project()->SaveProjectAs(Path(QStringLiteral("modulo.gpf"))));
    CB3DProject* p = Reopen();
    ASSERT_TRUE(p->LoadProject(Path(QStringLiteral("modulo.gpf")), false, true));
    CDocument* back = Doc(p);
    ASSERT_NE(back, nullptr);
    CCadManager* bm = back->GetCadManager();
    EXPECT_EQ(bm->GetEntityCountByType(ECadObjType::Point), 3);
    EXPECT_EQ(bm->GetEntityCountByType(ECadObjType::PLine), 2);
    auto* pl = dynamic_cast<CEntityPLine*>(bm->FindEntityByEUID(line));
    ASSERT_NE(pl, nullptr);
    EXPECT_EQ(pl->GetTag(), 600);
    EXPECT_EQ(pl->GetName(), QStringLiteral("confine"));
    int cdlCount = 0;
    for (CCadEntity* e = bm->FirstEntityObjByType(EWalkClass::PLine); e;
         e = bm->NextEntityObjByType(e, EWalkClass::PLine))
        cdlCount += static_cast<CEntityPLine*>(e)->IsCDL() ? 1 : 0;
    EXPECT_EQ(cdlCount, 1);
}
