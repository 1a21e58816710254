/*
 * Gives each test a fresh document with a CAD manager and builds surfaces and polylines in it on
 * request. Message boxes are answered with OK by a hook that keeps their texts in m_Boxes.
 * TiltedTin goes through GridTin, and Pad through NewPLine.
 */
#include "tests/earthworks/PadFixture.h"

#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"
#include "platform/tin/TrgRecords.h"

void PadTest::SetUp()
{
    m_OldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
        m_Boxes << text;
        return IDOK;
    });
    m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    m_Doc->CreateCadManager(nullptr);
}

void PadTest::TearDown()
{
    // The document goes while the hook is still in place, so a box raised during its destruction
    // would not open for real.
    m_Doc.reset();
    SetMsgBoxHook(m_OldBox);
}

CEntityTriangles* PadTest::TiltedTin()
{
    // Under the pad square the ground runs from 104 at x = 40 to 106 at x = 60, above a pad at
    // 100.
    return GridTin(QStringLiteral("Terreno"), [](double x, double) { return 100 + 0.1 * x; });
}

CEntityTriangles* PadTest::GridTin(const QString& name, const std::function<double(double, double)>& z)
{
    auto* t = new CEntityTriangles(Mgr(), 7);
    t->AutoCreateEUID();
    t->SetName(name);
    TSmartRef<ITrgManager> m;
    GetTDIObject(m.Put());
    // Both loops include 20, so 21 x 21 = 441 vertices reach the edge at 100.
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            STrgInputVertex v;
            v.x = i * 5.0, v.y = j * 5.0, v.z = z(v.x, v.y);
            m->AddVertex(&v);
        }
    m->Triangulate(nullptr, nullptr);
    t->SetTRGManagerObject(m.Get());
    return t;
}

CEntityPLine* PadTest::NewPLine(const std::vector<T_POINT3D>& pts, bool closed, int32_t tag)
{
    auto* p = new CEntityPLine(Mgr());
    for (const T_POINT3D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, q.Z);
    p->SetClosed(closed);
    p->SetTag(tag);
    p->AutoCreateEUID();
    return p;
}

CEntityPLine* PadTest::Pad(double z, bool clockwise)
{
    std::vector<T_POINT3D> pts{{40, 40, z}, {40, 60, z}, {60, 60, z}, {60, 40, z}};
    if (!clockwise)
        std::reverse(pts.begin(), pts.end());
    return NewPLine(pts, true);
}

std::vector<CEntityPLine*> PadTest::PLines() const
{
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = Mgr()->FirstEntityObjByType(EWalkClass::PLine); e;
         e = Mgr()->NextEntityObjByType(e, EWalkClass::PLine))
        out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}
