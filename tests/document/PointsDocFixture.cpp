/*
 * Gives each test a document with its own CAD manager and builds entities straight into that
 * manager. The makers set the geometry first and then assign the EUID. None of them selects
 * anything, so a test has to select what a command should work on.
 */
#include "tests/document/PointsDocFixture.h"

#include "app/core/LangSupport.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/CadManager.h"
#include "tests/support/TestEnv.h"

void PointsDocTest::SetUp()
{
    // Some tests call SetUp again inside a loop to get an empty document for each case. The
    // assignment below then replaces the earlier document.
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    m_Doc->CreateCadManager(nullptr);
}

void PointsDocTest::TearDown()
{
    // The hooks outlive the document, so they are put back to their defaults here. Otherwise
    // answers set by one test would reach the next.
    DocumentAskHooks() = TDocumentAskHooks();
    m_Doc.reset();
}

CEntityPoint* PointsDocTest::NewPoint(double x, double y, double z)
{
    auto* p = new CEntityPoint(Mgr());
    p->SetXYZ(x, y, z);
    p->AutoCreateEUID();
    return p;
}

CEntityPLine* PointsDocTest::NewPLine(const std::vector<T_POINT3D>& pts, bool closed)
{
    auto* p = new CEntityPLine(Mgr());
    for (const T_POINT3D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, q.Z);
    p->SetClosed(closed);
    p->AutoCreateEUID();
    return p;
}

CEntityArc* PointsDocTest::NewArc(double cx, double cy, double cz, double r, double a, double b, bool circle)
{
    auto* arc = new CEntityArc(Mgr());
    SVertex c;
    c.X = cx;
    c.Y = cy;
    c.Z = cz;
    arc->MakeBy_Angle(c, r, a, b, false, circle);
    arc->AutoCreateEUID();
    return arc;
}

CEntityText* PointsDocTest::NewText(const QString& text, double x, double y, double z)
{
    auto* t = new CEntityText(Mgr());
    t->SetText(text);
    t->SetXYZ(x, y, z);
    t->AutoCreateEUID();
    return t;
}

std::vector<CEntityPoint*> PointsDocTest::Points() const
{
    std::vector<CEntityPoint*> out;
    for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Point)
            out.push_back(static_cast<CEntityPoint*>(e));
    return out;
}
