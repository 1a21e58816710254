// Groups walked and emptied member by member, entity nodes (kept in the drawing, absent from
// older ones), references that map the node onto their position, and symbols from the selection.
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/SymbolStepCount.h"
#include "platform/cadengine/SymbolSteps.h"
#include "platform/storage/Stream.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {
CEntityPoint* Pt(CCadManager& m, double x, double y)
{
    auto* p = new CEntityPoint(&m);
    p->SetXYZ(x, y, 0);
    p->AutoCreateEUID();
    return p;
}

CEntityPLine* Line(CCadManager& m, std::initializer_list<T_POINT2D> pts, bool closed = false)
{
    auto* p = new CEntityPLine(&m);
    for (const T_POINT2D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
    p->SetClosed(closed);
    p->AutoCreateEUID();
    return p;
}

std::vector<CCadEntity*> Members(const CEntityGroup* g)
{
    std::vector<CCadEntity*> out;
    for (CCadEntity* e = g->FirstEntity(); e; e = g->NextEntity(e))
        out.push_back(e);
    return out;
}

std::vector<uint8_t> Save(CCadManager& m)
{
    auto s = CreateMemoryStream();
    m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
    return *MemoryStreamBytes(s.Get());
}

int32_t Load(CCadManager& m, const std::vector<uint8_t>& bytes)
{
    auto s = CreateMemoryStream(bytes);
    return m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
}
} // namespace

TEST(GroupWalk, KeepsOrderThroughRemovalsInsertionsAndDeletes)
{
    CCadManager m;
    auto* g = new CEntityGroup(&m);
    std::vector<CEntityPoint*> p;
    for (int i = 0; i < 5; ++i)
        p.push_back(Pt(m, i, 0));
    for (auto* e : p)
        EXPECT_TRUE(g->AddEntity(e));
    EXPECT_FALSE(g->AddEntity(p[2])); // already a member
    EXPECT_FALSE(g->AddEntity(g));
    EXPECT_EQ(g->GetEntityCount(), 5);
    // Removing the first, a middle and the last member keeps the others in order.
    EXPECT_TRUE(g->DelEntity(p[0]));
    EXPECT_TRUE(g->DelEntity(p[2]));
    EXPECT_TRUE(g->DelEntity(p[4]));
    EXPECT_FALSE(g->DelEntity(p[4]));
    EXPECT_EQ(Members(g), (std::vector<CCadEntity*>{p[1], p[3]}));
    EXPECT_EQ(g->NextEntity(p[0]), nullptr); // not a member any more
    EXPECT_EQ(p[0]->GetEntityGroup(), nullptr);
    // Back at a place, past the end, and at the front.
    EXPECT_TRUE(g->InsertEntity(1, p[2]));
    EXPECT_TRUE(g->InsertEntity(99, p[4]));
    EXPECT_TRUE(g->InsertEntity(0, p[0]));
    EXPECT_EQ(Members(g), (std::vector<CCadEntity*>{p[0], p[1], p[2], p[3], p[4]}));
    EXPECT_EQ(g->GetEntityPosition(p[3]), 3);
    // A member destroyed leaves the group.
    delete p[2];
    EXPECT_EQ(Members(g), (std::vector<CCadEntity*>{p[0], p[1], p[3], p[4]}));
    // A group in another group is walked as one member; a destroyed group frees its members.
    auto* outer = new CEntityGroup(&m);
    EXPECT_TRUE(outer->AddEntity(g));
    EXPECT_FALSE(outer->AddEntity(p[1]));
    delete g;
    EXPECT_EQ(outer->GetEntityCount(), 0);
    EXPECT_EQ(p[1]->GetEntityGroup(), nullptr);
    EXPECT_TRUE(outer->AddEntity(p[1]));
}

TEST(GroupWalk, MembersAndNodesSurviveSaveAndLoad)
{
    CCadManager m;
    auto* g = new CEntityGroup(&m);
    const uint32_t gid = g->AutoCreateEUID();
    auto* a = Pt(m, 1, 1);
    auto* b = Line(m, {{0, 0}, {4, 0}});
    g->AddEntity(b);
    g->AddEntity(a);
    b->SetNodeCoords(7, 8, 9);
    const uint32_t ia = a->GetEUID(), ib = b->GetEUID();
    const auto bytes = Save(m);
    CCadManager n;
    ASSERT_EQ(Load(n, bytes), gcLOAD_OK);
    auto* lg = dynamic_cast<CEntityGroup*>(n.FindEntityByEUID(gid));
    ASSERT_NE(lg, nullptr);
    ASSERT_EQ(lg->GetEntityCount(), 2);
    EXPECT_EQ(lg->FirstEntity()->GetEUID(), ib);
    EXPECT_EQ(lg->NextEntity(lg->FirstEntity())->GetEUID(), ia);
    auto* lb = dynamic_cast<CCadEntity*>(n.FindEntityByEUID(ib));
    auto* la = dynamic_cast<CCadEntity*>(n.FindEntityByEUID(ia));
    double x, y, z;
    ASSERT_TRUE(lb->HasNodeCoords());
    lb->GetNodeCoords(x, y, z);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
    // Without a node of its own an entity's node is its reference point.
    EXPECT_FALSE(la->HasNodeCoords());
    ASSERT_TRUE(la->GetNodeCoords(x, y, z));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST(Nodes, ReferencesMapTheNodeRelativeFollowsAbsoluteKeeps)
{
    CCadManager m;
    auto* l = Line(m, {{10, 10}, {12, 10}});
    l->SetNodeCoords(10, 10, 0);
    auto* rel = new CEntityReference(&m);
    rel->SetInsertionPoint(100, 100, 0);
    rel->SetReferenced(l, false);
    auto* abs = new CEntityReference(&m);
    abs->SetInsertionPoint(200, 200, 0);
    abs->SetReferenced(l, true);
    double x, y;
    rel->MapPoint(10, 10, x, y);
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_DOUBLE_EQ(y, 100);
    l->SetNodeCoords(12, 10, 0);
    rel->MapPoint(12, 10, x, y); // follows the new node
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_DOUBLE_EQ(y, 100);
    abs->MapPoint(10, 10, x, y); // keeps the node it was made with
    EXPECT_DOUBLE_EQ(x, 200);
    EXPECT_DOUBLE_EQ(y, 200);
    // The kept node goes with the drawing; a reference of a drawing without nodes maps the
    // origin, as it always did.
    const uint32_t absId = abs->GetEUID() ? abs->GetEUID() : abs->AutoCreateEUID();
    rel->AutoCreateEUID();
    CCadManager n;
    ASSERT_EQ(Load(n, Save(m)), gcLOAD_OK);
    auto* la = dynamic_cast<CEntityReference*>(n.FindEntityByEUID(absId));
    ASSERT_NE(la, nullptr);
    la->MapPoint(10, 10, x, y);
    EXPECT_DOUBLE_EQ(x, 200);
    auto* old = new CEntityReference(&m);
    old->SetInsertionPoint(5, 5, 0);
    old->SetReferenced(nullptr, false);
    old->MapPoint(1, 2, x, y);
    EXPECT_DOUBLE_EQ(x, 6);
    EXPECT_DOUBLE_EQ(y, 7);
}

TEST(Nodes, AReferenceIsPaintedWithTheNodeOnItsPosition)
{
    CCadManager m;
    auto* l = Line(m, {{10, 10}, {30, 10}});
    l->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    l->SetNodeCoords(10, 10, 0);
    auto* r = new CEntityReference(&m);
    r->SetInsertionPoint(50, 60, 0);
    r->SetReferenced(l, false);
    r->AutoCreateEUID();
    CGCadView view(&m, "TEST");
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    view.SetClientSize(200, 200);
    view.FitWindowEx({0, 0, 100, 100});
    auto paint = [&] {
        img.fill(Qt::black);
        QPainter p(&img);
        view.Paint(p);
    };
    auto red = [&](double x, double y) {
        const QPoint q = view.RealToPixel(x, y);
        return (img.pixel(q) | 0xFF000000u) == 0xFFFF0000u;
    };
    paint();
    EXPECT_TRUE(red(20, 10)); // the line itself
    EXPECT_TRUE(red(60, 60)); // its copy: (10, 10) lands on (50, 60)
    EXPECT_FALSE(red(60, 10));
    // A new node moves the relative reference.
    l->SetNodeCoords(30, 10, 0);
    r->GeometryChanged();
    m.DoRemakeDispList();
    paint();
    EXPECT_TRUE(red(40, 60));
    EXPECT_FALSE(red(60, 60));
}

TEST(SymbolSteps, TheSelectionFillsTheSquareAroundTheOrigin)
{
    CCadManager m;
    CSymbolStepCount count;
    const T_POINT2D origin{0, 0};
    EXPECT_EQ(m.MakeSymbolBySelEntity(&count, origin), 0);
    auto* line = Line(m, {{0, 0}, {10, 0}, {10, 4}});
    auto* ring = Line(m, {{2, 1}, {4, 1}, {4, 3}}, true);
    auto* point = Pt(m, 5, 2);
    for (CCadEntity* e :
         {static_cast<CCadEntity*>(line), static_cast<CCadEntity*>(ring), static_cast<CCadEntity*>(point)})
        e->SetSelected(true, false);
    EXPECT_EQ(m.MakeSymbolBySelEntity(&count, origin), 4); // two lines, one outline, one ring
    EXPECT_EQ(count.GetCount(), 4);
    auto* symbol = new CPointSymbol(&count, &m);
    EXPECT_EQ(m.MakeSymbolBySelEntity(symbol, origin), 4);
    CSymbolSteps steps;
    ASSERT_TRUE(CSymbolSteps::Parse(symbol->GetDefinition(), steps));
    ASSERT_EQ(steps.Steps().size(), 4u);
    // Extents 0..10 by 0..4 centred on (5, 2), the longer side from -1 to 1.
    const auto& first = steps.Steps()[0];
    EXPECT_EQ(first.Kind, 'L');
    EXPECT_DOUBLE_EQ(first.Values[0], -1);
    EXPECT_DOUBLE_EQ(first.Values[1], -0.4);
    EXPECT_DOUBLE_EQ(first.Values[2], 1);
    EXPECT_EQ(steps.Steps()[2].Kind, 'P');
    EXPECT_EQ(steps.Steps()[3].Kind, 'A');
    EXPECT_DOUBLE_EQ(steps.Steps()[3].Values[0], 0);
    // An empty selection leaves the definition empty: the default cross.
    m.UnselectAllEntity();
    EXPECT_EQ(m.MakeSymbolBySelEntity(symbol, origin), 0);
    EXPECT_TRUE(symbol->GetDefinition().isEmpty());
}
