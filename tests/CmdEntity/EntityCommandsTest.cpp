/*
 * Checks that points, polylines, texts and their vertices can be created and deleted by command
 * and come back exactly. Most tests set up entities directly, run a group through ExpectExactUndo
 * and then inspect what an undo or redo left. An undone delete builds a new object, so the tests
 * keep EUIDs and look the entity up again instead of using old pointers. The later tests cover
 * labels, the field book point tied to a drawing point, and groups in which one member fails.
 */
#include "tests/CmdEntity/CmdEntityFixture.h"

#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Point_Base.h"
#include "document/CmdEntity/CUCmd_Text_Base.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CommandList.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/AuxData.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"

namespace {
// Gives an entity what the engine keeps beyond the commands' own data.
void Decorate(CCadManager* m, CCadEntity* e, const QString& tag)
{
    CAttributesDB* db = e->GetAttributesDB(true);
    db->AddTextAttribute(gcEAC_ATTRIBUTES, QStringLiteral("Proprietario"), tag);
    db->AddDoubleAttribute(gcEAC_ATTRIBUTES, QStringLiteral("Quota"), 12.5);
    // Pairs with the reference taken by GetAttributesDB above; the entity keeps its attributes.
    db->__Release();
    e->GetAuxDataInt(true)->SetString(m->GetAuxDataDNS(QStringLiteral("cat"), QStringLiteral("foglio"), true), tag);
    e->SetName(QStringLiteral("nome ") + tag);
    e->SetColor(tagCOLORSTRUCT::Palette(3));
    e->SetPenThick(250);
    e->SetTag(7);
    e->SetHidden(true);
    // The test deletes the decorated entities by command with this flag on and expects the step to
    // succeed.
    e->SetNoDelete(true);
    e->SetUseInTriangulation(true);
}
} // namespace

TEST_F(CmdEntityTest, DeletedEntitiesComeBackWhole)
{
    auto* layer = new CLayer(Mgr());
    layer->SetName(QStringLiteral("Confini"));
    layer->AutoCreateEUID();
    auto* drawing = new CDrawing(Mgr());
    drawing->SetName(QStringLiteral("Estratto"));
    drawing->AutoCreateEUID();

    // The entities are made in the order first, point, pline, text, last. The two outer ones stay
    // in the drawing, so the three between them have to be put back in the middle and not at the
    // end.
    CEntityPoint* first = NewPoint(1, 2, 3, QStringLiteral("100"));
    CEntityPoint* point = NewPoint(10, 20, 30, QStringLiteral("101"));
    point->SetPCodeValue(QStringLiteral("spigolo"));
    point->SetSymbolRotation(0.5);
    point->SetSymbolSize(3000);
    point->SetPublicFlags(5);
    point->SetLayer(layer);
    point->SetDrawing(drawing);
    Decorate(Mgr(), point, QStringLiteral("P"));
    CEntityPLine* pline = NewPLine({{0, 0}, {5, 0}, {5, 5}}, true);
    pline->SetTinFlags(3);
    pline->SetDisplayFlags(1, 1);
    pline->SetDisplayFlags(3, 9);
    pline->SetGuideLine(true);
    pline->SetQuotaEstrusione(2.5);
    pline->SetTipoEstrusione(2);
    pline->SetUIDOfEntityUsedToComputeThisIsoLine(77);
    Decorate(Mgr(), pline, QStringLiteral("L"));
    CEntityText* text = NewText(QStringLiteral("[CODICE] quota"), 4, 4);
    text->SetEscapement(450);
    text->SetTextFlags(0x21);
    text->SetPublicFlags(3);
    Decorate(Mgr(), text, QStringLiteral("T"));
    CEntityPoint* last = NewPoint(7, 8, 9, QStringLiteral("102"));
    auto* group = new CEntityGroup(Mgr());
    group->AutoCreateEUID();
    // Same order as in the drawing, so the point has position 1 in the group as well.
    group->AddEntity(first);
    group->AddEntity(point);
    group->AddEntity(pline);
    group->AddEntity(text);
    group->AddEntity(last);

    // Both ids are read before the delete, as the pointer is not valid after it.
    const uint32_t pointEuid = point->GetEUID();
    const gcUNIQUEID pointUid = point->GetGCADUniqueID();
    std::vector<TCommandPerformer*> members{new CUCmd_Point_DeleteEntity(point)};
    SVertex v;
    // Vertices go from last to first and before their polyline. The undo runs the other way, so
    // the polyline is there before its vertices, and these return from first to last.
    for (bool ok = pline->LastVertex(v); ok; ok = pline->PrevVertex(v))
        members.push_back(new CUCmd_Vertex_Delete(Mgr(), v));
    members.push_back(new CUCmd_PLine_DeleteEntity(pline));
    members.push_back(new CUCmd_Text_DeleteEntity(text));
    // One point, three vertices, one polyline and one text; the next line indexes all six by hand.
    ASSERT_EQ(members.size(), 6u);
    ExpectExactUndo({members[0], members[1], members[2], members[3], members[4], members[5]});
    ASSERT_TRUE(Undo());
    auto* back = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(pointEuid));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetGCADUniqueID(), pointUid);
    // Index 1 in the drawing needs the point back directly after the first one, although two more
    // entities were restored in the same undo.
    EXPECT_EQ(back->GetDisplayOrder(), 1);
    EXPECT_EQ(back->GetEntityGroup(), group);
    EXPECT_EQ(group->GetEntityPosition(back), 1);
}

TEST_F(CmdEntityTest, EveryPointOfASelectionReturnsToItsPlace)
{
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < 8; ++i)
        points.push_back(NewPoint(i, i, i, QString::number(i)));
    // Takes the first, the last and two neighbours. As the deletes run in turn, these points lie
    // at indices 0, 2, 2 and 4, so each must go back in reverse order for the indices to fit. The
    // array behind the list lives as long as this named variable, so it can be passed on in a
    // later statement.
    std::initializer_list<TCommandPerformer*> members = {
        new CUCmd_Point_DeleteEntity(points[0]), new CUCmd_Point_DeleteEntity(points[3]),
        new CUCmd_Point_DeleteEntity(points[4]), new CUCmd_Point_DeleteEntity(points[7])};
    ExpectExactUndo(members);
    EXPECT_EQ(Mgr()->GetEntityCount(), 4);
}

TEST_F(CmdEntityTest, CreateCommandsBuildWhatTheirRecordsSay)
{
    auto* layer = new CLayer(Mgr());
    layer->AutoCreateEUID();
    CUCmd_Point_CreateEntity_Params pp;
    pp.CadManager = Mgr();
    pp.Code = QStringLiteral("200");
    pp.Name = QStringLiteral("vertice");
    pp.X = 100.25;
    pp.Y = 200.5;
    pp.Z = 3;
    pp.Layer = layer->GetEUID();
    pp.PointSymbol = gcEUID_POINTSYMBOL;
    pp.Select = true;
    pp.UserValue = 4;
    auto* pointCmd = new CUCmd_Point_CreateEntity(pp);
    CUCmd_Text_CreateEntity_Params tp;
    tp.CadManager = Mgr();
    // The label is tied to the command because the point does not exist yet, and each redo builds
    // the point as a new object that the label has to find.
    tp.ParentCommand = pointCmd;
    tp.Text = QStringLiteral("[CODICE]");
    tp.X = 101;
    tp.Y = 201;
    tp.TextFlags = 2;
    CUCmd_PLine_CreateEntity_Params lp;
    lp.CadManager = Mgr();
    lp.Closed = true;
    lp.Layer = 999999; // names nothing: the engine's default stays
    // The point's command must stand before the text's, which asks it for its entity when it runs.
    ExpectExactUndo({pointCmd, new CUCmd_Text_CreateEntity(tp), new CUCmd_PLine_CreateEntity(lp)});

    auto* p = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(pointCmd->GetEntity()));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetX(), 100.25);
    EXPECT_EQ(p->GetLayer(), layer);
    // The record's UserValue ends up as the entity's tag.
    EXPECT_EQ(p->GetTag(), 4);
    EXPECT_EQ(EuidOrZero(p->GetSymbol()), gcEUID_POINTSYMBOL);
    // Selected by the first build only.
    EXPECT_FALSE(p->ISSelected());
    // The label was attached again although the point was built anew before it.
    CEntityText* label = p->GetFirstLabel();
    ASSERT_NE(label, nullptr);
    // The text [CODICE] is replaced by the code of the point it hangs on, so the value 200 also
    // shows that the label has the right parent.
    EXPECT_EQ(label->GetParsedText(), QStringLiteral("200"));
    EXPECT_EQ(label->GetTextFlags(), 2u);
    // A new point takes part in terrain models unless its record says otherwise; an undo and a
    // redo keep what it was given.
    EXPECT_TRUE(p->GetUseInTriangulation());
    // The record is used a second time with two fields changed; the others keep the values set
    // above.
    pp.Code = QStringLiteral("201");
    pp.UseInTriangulation = false;
    auto* off = new CUCmd_Point_CreateEntity(pp);
    ExpectExactUndo({off});
    auto* q = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(off->GetEntity()));
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->GetUseInTriangulation());
}

TEST_F(CmdEntityTest, LabelsGoBackToTheirPlaceAmongTheParentsLabels)
{
    CEntityPoint* p = NewPoint(0, 0, 0, QStringLiteral("1"));
    CEntityText* a = p->AddLabel(QStringLiteral("a"));
    CEntityText* b = p->AddLabel(QStringLiteral("b"));
    p->AddLabel(QStringLiteral("c"));
    // Removes the first two of three labels, leaving c. On undo b returns before a, and both must
    // end up in front of c.
    ExpectExactUndo({new CUCmd_Text_DeleteEntity(a), new CUCmd_Text_DeleteEntity(b)});
    ASSERT_TRUE(Undo());

    // The text flags come back as they were when the command was made.
    b = static_cast<CEntityText*>(p->GetNextLabel(p->GetFirstLabel()));
    ASSERT_NE(b, nullptr);
    b->SetTextFlags(0x40);
    // The constructor records the flags as 0x40; the change to 0 on the next line comes too late
    // to be seen. Add is called directly here because the undo gives 0x40 and not the 0 from just
    // before the step, so it is not an exact undo.
    auto* cmd = new CUCmd_Text_DeleteEntity(b);
    b->SetTextFlags(0);
    ASSERT_TRUE(m_Doc->GetUndoList()->Add(cmd));
    ASSERT_TRUE(Undo());
    EXPECT_EQ(static_cast<CEntityText*>(Mgr()->FindEntityByEUID(cmd->GetEntity()))->GetTextFlags(), 0x40u);
}

TEST_F(CmdEntityTest, FieldBookPointFollowsTheDrawingPoint)
{
    // Ties the drawing to field book document 900 and, below, the point to book point 42. Both
    // ties are needed for the commands to find the book's point.
    Mgr()->SetFieldBookDocUID(900);
    TSmartRef<IFBDocument> doc = fbCreateDocument(900);
    // The smart reference keeps the object alive, so its deleted mark can be read while the
    // drawing point comes and goes.
    TSmartRef<IFBPoint> fb = fbCreatePoint(42);
    CEntityPoint* p = NewPoint(1, 1, 1, QStringLiteral("5"));
    p->SetFieldBookUID(42);

    // While the step can still be undone, the book's point is only marked as deleted, and the undo
    // takes the mark off again.
    ExpectExactUndo({new CUCmd_Point_DeleteEntity(p)});
    EXPECT_TRUE(fb->IsDeleted());
    ASSERT_TRUE(Undo());
    EXPECT_FALSE(fb->IsDeleted());
    ASSERT_TRUE(Redo());
    EXPECT_TRUE(fb->IsDeleted());
    // Discarded while the point is deleted: the book's point goes for good.
    m_Doc->GetUndoList()->Clear();
    EXPECT_FALSE(fbPointFromUID(42));

    // A create command discarded while its point exists leaves the book alone.
    TSmartRef<IFBPoint> fb2 = fbCreatePoint(43);
    CEntityPoint* q = NewPoint(2, 2, 2, QStringLiteral("6"));
    q->SetFieldBookUID(43);
    const uint32_t qEuid = q->GetEUID();
    auto* del = new CUCmd_Point_DeleteEntity(q);
    ExpectExactUndo({del});
    // The delete is undone before the list is cleared, so the command is discarded while the
    // drawing point exists and must leave book point 43 in place.
    ASSERT_TRUE(Undo());
    m_Doc->GetUndoList()->Clear();
    EXPECT_TRUE(fbPointFromUID(43));
    EXPECT_NE(Mgr()->FindEntityByEUID(qEuid), nullptr);
}

TEST_F(CmdEntityTest, CommandsOnMissingOrForeignEntitiesFailWithoutChange)
{
    // Only the EUID is kept, since the point becomes a new object each time its delete is taken
    // back. The polyline is not deleted in any case, so its pointer holds for the whole loop.
    const uint32_t pointEuid = NewPoint(1, 1, 1)->GetEUID();
    CEntityPLine* l = NewPLine({{0, 0}, {1, 1}});
    const QString before = Print();
    // Each case's commands are made on the point as it is then: a delete taken back brings the
    // point back as a new object, so a pointer kept from before would be left dangling.
    using TMake = TCommandPerformer* (*)(CEntityPoint*, CEntityPLine*);
    struct TCase {
        const char* name;
        TMake make;
    };
    // The lambdas capture nothing and so convert to the plain function pointer TMake. The written
    // return type is needed for that, because a deduced one would be the concrete command's
    // pointer type and would not convert.
    const TCase cases[] = {
        {"null point",
         [](CEntityPoint*, CEntityPLine*) -> TCommandPerformer* { return new CUCmd_Point_DeleteEntity(nullptr); }},
        {"null polyline",
         [](CEntityPoint*, CEntityPLine*) -> TCommandPerformer* { return new CUCmd_PLine_DeleteEntity(nullptr); }},
        {"null text",
         [](CEntityPoint*, CEntityPLine*) -> TCommandPerformer* { return new CUCmd_Text_DeleteEntity(nullptr); }},
        {"point command on a polyline",
         [](CEntityPoint*, CEntityPLine* l) -> TCommandPerformer* { return new CUCmd_Point_DeleteEntity(l); }},
        {"text command on a point",
         [](CEntityPoint* p, CEntityPLine*) -> TCommandPerformer* { return new CUCmd_Text_DeleteEntity(p); }},
        {"polyline command on a point",
         [](CEntityPoint* p, CEntityPLine*) -> TCommandPerformer* { return new CUCmd_PLine_DeleteEntity(p); }},
    };
    for (const TCase& c : cases) {
        // Finds the point as the previous case's rollback left it, which also shows that it did
        // come back.
        auto* p = dynamic_cast<CEntityPoint*>(Mgr()->FindEntityByEUID(pointEuid));
        ASSERT_NE(p, nullptr) << c.name;
        auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("x"));
        group->Add(new CUCmd_Point_DeleteEntity(p)); // runs, then is taken back
        group->Add(c.make(p, l));
        // The first member succeeds and the second fails, so Add has to undo the first before it
        // returns false. The print would otherwise lack the point.
        EXPECT_FALSE(m_Doc->GetUndoList()->Add(group)) << c.name;
        EXPECT_EQ(before, Print()) << c.name;
    }
    // A create command without a manager fails too.
    EXPECT_FALSE(m_Doc->GetUndoList()->Add(new CUCmd_Point_CreateEntity(CUCmd_Point_CreateEntity_Params{})));
    EXPECT_EQ(before, Print());
}
