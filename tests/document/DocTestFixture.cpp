/*
 * Gives each test a new document with its own CAD manager, and builds ready-made entities on that
 * manager. SetUp must run first, because the makers reach the manager through m_Doc.
 */
#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "tests/support/TestEnv.h"

void UseBuildMessageFiles()
{
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
}

void DocTest::SetUp()
{
    UseBuildMessageFiles();
    m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    m_Doc->CreateCadManager(nullptr);
}

CEntityPoint* DocTest::NewPoint(double x, double y, double z, const QString& code)
{
    auto* p = new CEntityPoint(Mgr());
    p->SetXYZ(x, y, z);
    p->SetCode(code);
    p->AutoCreateEUID();
    return p;
}

CEntityPLine* DocTest::NewPLine(std::initializer_list<T_POINT2D> pts, bool closed, const QString& code)
{
    auto* p = new CEntityPLine(Mgr());
    // Vertices are appended in list order, all at elevation 0; an empty list leaves the polyline
    // without any added here.
    for (const T_POINT2D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
    p->SetClosed(closed);
    p->SetCode(code);
    p->AutoCreateEUID();
    return p;
}

CEntityText* DocTest::NewText(const QString& text, double x, double y)
{
    auto* t = new CEntityText(Mgr());
    t->SetText(text);
    t->SetXYZ(x, y, 0);
    t->AutoCreateEUID();
    return t;
}
