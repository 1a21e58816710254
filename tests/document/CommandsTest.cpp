/*
 * Runs undoable commands against a live document and compares the state before a step, after it,
 * after undo and after redo. The first test is a table: each entry builds its object, a command
 * and a closure that reads what the command should change, and one loop puts them all through the
 * same steps. The other tests mostly delete or replace the object between building a command and
 * running or undoing it, and pin down whether the command fails, does nothing or still counts as a
 * step. Commands given to AddCommand are left to the document; those run directly are freed by the
 * test.
 */
#include "tests/document/DocTestFixture.h"

#include "document/CmdToggles.h"
#include "document/CmdUndoProperty.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"

#include <functional>

namespace {
// Turns numbers and flags into text so that states of different types compare as one string.
// QString::number keeps six significant digits here, so 1234567 and 1234568 both read 1.23457e+06;
// pick test values that differ within six digits.
QString Num(double v)
{
    return QString::number(v);
}

// Reads by position and not through a kept vertex, so a change of order shows: inverting x 0, 1, 2
// turns the x at position 0 from 0 into 2. The result of the lookup is not checked, so i must be
// an existing position.
QString VertexText(const CEntityPLine* p, int i)
{
    SVertex v;
    p->GetVertexByPosition(i, v);
    return Num(v.X) + u',' + Num(v.Y) + u',' + Num(v.Z);
}

// One command of the table: the performer to run and a text of the state it changes.
struct TCase {
    // Goes into SCOPED_TRACE, so a failure in the shared loop names the entry it came from.
    const char* name;
    // Must assign the last argument before it returns, because the loop calls that closure at once
    // and an empty std::function throws. The closure keeps raw pointers, so the object it reads
    // has to outlive the entry's steps.
    std::function<TCommandPerformer*(DocTest&, CDocument&, CCadManager*, std::function<QString()>&)> make;
};
} // namespace

// Makes the builders callable through a plain reference: the table's lambdas receive the fixture
// as DocTest& and cast it down to this class to reach them.
class CommandTableTest : public DocTest {
public:
    using DocTest::NewPLine;
    using DocTest::NewPoint;
    using DocTest::NewText;
};

// All entries run on one document and their objects stay in it, so each closure must read its own
// object and not a count or a last entity.
TEST_F(CommandTableTest, EachCommandDoesUndoesAndRedoesThroughTheDocument)
{
    const TCase cases[] = {
        {"invert vertex order",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             // The downcast holds because the loop passes *this, which is a CommandTableTest.
             auto* p = static_cast<CommandTableTest&>(t).NewPLine({{0, 0}, {1, 0}, {2, 0}});
             state = [p] { return VertexText(p, 0); };
             return new CCmdInvertVertexOrder(m, p);
         }},
        {"layer settings",
         [](DocTest&, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* l = new CLayer(m);
             l->SetName(QStringLiteral("Strade"));
             l->AutoCreateEUID();
             // Six attributes in one text: a single one that undo fails to restore breaks the
             // comparison. For the step itself the loop only asks for a difference, so one changed
             // attribute is enough there.
             state = [l] {
                 return l->GetName() + Num(l->GetColor().Packed()) + Num(l->GetPenThick()) + Num(l->IsVisible()) +
                        Num(l->IsFrozen()) + Num(l->IsPrintable());
             };
             // The setters fill the command and must leave the layer as it is: the loop reads the
             // old state after this lambda has returned, so an early change would make before and
             // after equal.
             auto* c = new CCmdSetLayer(l, cpfDefault, "Layer");
             c->SetName(QStringLiteral("Fossi"));
             c->SetColor(tagCOLORSTRUCT::Palette(5));
             c->SetPenThick(350);
             c->SetVisible(false);
             c->SetFrozen(true);
             c->SetPrintable(false);
             return c;
         }},
        {"font settings",
         [](DocTest&, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* f = new CFont(m);
             f->SetName(QStringLiteral("Testi"));
             f->AutoCreateEUID();
             state = [f] {
                 QString face;
                 bool a, b, c;
                 // Reads all three flags although the command sets only the first and the third,
                 // so a side effect on the second that undo leaves behind would also show.
                 f->GetParams(face, a, b, c);
                 return f->GetName() + face + Num(a) + Num(b) + Num(c) + Num(f->GetScalaRef());
             };
             auto* c = new CCmdSetFont(f, cpfDefault, u"Font");
             c->SetName(QStringLiteral("Titoli"));
             c->SetFaceName(QStringLiteral("Courier"));
             c->SetFirstParamFlag(true);
             c->SetThirdParamFlag(true);
             c->SetScaleRef(500);
             return c;
         }},
        {"point position",
         [](DocTest& t, CDocument&, CCadManager*, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPoint(1, 2, 3);
             state = [p] { return Num(p->GetX()) + Num(p->GetY()) + Num(p->GetZ()); };
             return new CCmdPointSetPosition(p, 10, 20, 30);
         }},
        {"text position",
         [](DocTest& t, CDocument&, CCadManager*, std::function<QString()>& state) -> TCommandPerformer* {
             auto* x = static_cast<CommandTableTest&>(t).NewText(QStringLiteral("T"), 1, 2);
             state = [x] {
                 double a, b, c;
                 x->GetXYZ(a, b, c);
                 return Num(a) + Num(b) + Num(c);
             };
             return new CCmdTextSetPosition(x, 5, 6, 7);
         }},
        {"vertex coordinates",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPLine({{0, 0}, {1, 0}});
             state = [p] { return VertexText(p, 1); };
             // The vertex is handed to the command as an SVertex read from the polyline, so the
             // position read here must be the one the closure watches.
             SVertex v;
             p->GetVertexByPosition(1, v);
             // The null argument means there is no point to link to, so the vertex takes the
             // coordinates given and its x goes from 1 to 4.
             return new CCmdSetVertexCoord(m, v, nullptr, 4, 4, 4);
         }},
        {"vertex attributes",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPLine({{0, 0}, {1, 0}});
             CCadVertex* h = p->VertexAt(0);
             // The slash keeps the two values apart: without it 1 and 11 would read the same as 11
             // and 1.
             state = [h] { return Num(h->Data1) + u'/' + Num(h->Data2); };
             SVertex v;
             p->GetVertexByPosition(0, v);
             return new CCmdSetVertexAttribute(m, v, 11, 22);
         }},
        {"text escapement",
         [](DocTest& t, CDocument&, CCadManager*, std::function<QString()>& state) -> TCommandPerformer* {
             auto* x = static_cast<CommandTableTest&>(t).NewText(QStringLiteral("T"), 1, 2);
             // Gives undo a known value to return to: 100 before the command, 900 after it.
             x->SetEscapement(100);
             state = [x] { return Num(x->GetEscapement()); };
             return new CCmdSetTextEscapement(x, 900);
         }},
        {"correction grid point",
         [](DocTest&, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* g = new CEntityImageCorrRefGrid(m);
             // Two rows and two columns give the indexes 0 and 1, so the edited point 1,1 is the
             // far corner.
             g->SetRowCount(2);
             g->SetColCount(2);
             g->AutoCreateEUID();
             state = [g] {
                 T_POINT2D p;
                 g->GetGridPtCoordsByRC(1, 1, p);
                 return Num(p.X) + u',' + Num(p.Y);
             };
             return new CCmdImageCorrRefGridEditGridPt(m, g, 1, 1, T_POINT2D{8, 9});
         }},
        {"string property",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPoint(0, 0, 0, QStringLiteral("100"));
             state = [p] { return p->GetCode(); };
             // The new value has to differ from the one the entity starts with, here 200 against
             // 100, or the loop's check for a change fails. The same holds for each property entry
             // below.
             return MakeUndoPropertyString(m, gcPROP_CODE, p, QStringLiteral("200"));
         }},
        {"bool property",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPoint(0, 0);
             state = [p] { return Num(p->IsFrozen()); };
             return MakeUndoPropertyBool(m, gcPROP_FROZEN, p, true);
         }},
        {"long property",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPLine({{0, 0}, {1, 0}});
             state = [p] { return Num(p->GetSmoothLevel()); };
             return MakeUndoPropertyLong(m, gcPROP_PLINE_SMOOTH, p, 4);
         }},
        {"double property",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPoint(1, 1);
             state = [p] { return Num(p->GetX()); };
             return MakeUndoPropertyDouble(m, gcPROP_POINT_X, p, 12.5);
         }},
        {"float property",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPoint(1, 1);
             state = [p] { return Num(p->GetPenThick()); };
             return MakeUndoPropertyFloat(m, gcPROP_PENTHICK, p, 250.0f);
         }},
        {"colour property",
         [](DocTest& t, CDocument&, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPoint(1, 1);
             state = [p] { return Num(p->GetColor().Packed()); };
             return MakeUndoPropertyColor(m, gcPROP_COLOR, p, tagCOLORSTRUCT::Rgb(1, 2, 3));
         }},
        {"EUID property",
         [](DocTest& t, CDocument& d, CCadManager* m, std::function<QString()>& state) -> TCommandPerformer* {
             auto* p = static_cast<CommandTableTest&>(t).NewPoint(1, 1);
             // Puts the point on layer zero first, so undo has a definite layer to go back to when
             // the command has moved it to the system layer.
             p->SetLayer(m->GetLayerZero());
             state = [p] { return Num(p->GetLayer() ? p->GetLayer()->GetEUID() : 0); };
             return MakeUndoPropertyEUID(m, gcPROP_LAYER, p, d.GetSystemLayer()->GetEUID());
         }},
    };

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::function<QString()> state;
        TCommandPerformer* cmd = c.make(*this, *m_Doc, Mgr(), state);
        ASSERT_NE(cmd, nullptr);
        EXPECT_EQ(cmd->GetFlags(), cpfDefault);
        // Read after the command is built but before it runs; this is the state both undos must
        // reproduce.
        const QString before = state();
        // Runs the command as well as storing it, which is why the state is read again right
        // after. The test does not delete cmd from here on.
        m_Doc->AddCommand(cmd);
        const QString after = state();
        EXPECT_NE(after, before);
        m_Doc->Undo();
        EXPECT_EQ(state(), before);
        m_Doc->Redo();
        EXPECT_EQ(state(), after);
        // A second undo shows that redo left the command able to restore the old state once more,
        // not just the first time.
        m_Doc->Undo();
        EXPECT_EQ(state(), before);
        // Drops the entry's step, so the next command starts with an empty list.
        m_Doc->ClearUndo();
    }
}

// Follows one vertex through three states: linked to the anchor at x 3, free at x 5, and linked to
// the target at x 9. Undo must bring back the link as well as the coordinates.
TEST_F(DocTest, VertexLinkedToAPointIsMovedAndLinkedBackOnUndo)
{
    CEntityPoint* anchor = NewPoint(3, 3);
    CEntityPoint* target = NewPoint(9, 9);
    auto* p = new CEntityPLine(Mgr());
    p->AddVertex(gcVERTEXPOS_LAST, 0.0, 0.0, 0.0);
    // Appends a vertex from a point instead of coordinates, which is what links it; position 1
    // then takes its x of 3 from the anchor.
    p->AddVertex(gcVERTEXPOS_LAST, anchor);
    p->AutoCreateEUID();
    SVertex v;
    p->GetVertexByPosition(1, v);
    ASSERT_EQ(v.pPoint, anchor);

    // A text is no point: the vertex moves and stays free.
    CEntityText* notAPoint = NewText(QStringLiteral("x"), 0, 0);
    m_Doc->AddCommand(new CCmdSetVertexCoord(Mgr(), v, notAPoint, 5, 5, 0));
    EXPECT_EQ(p->VertexAt(1)->Point, nullptr);
    EXPECT_DOUBLE_EQ(p->VertexAt(1)->GetX(), 5);
    m_Doc->Undo();
    EXPECT_EQ(p->VertexAt(1)->Point, anchor);
    EXPECT_DOUBLE_EQ(p->VertexAt(1)->GetX(), 3);

    // A point to link takes the vertex over.
    p->GetVertexByPosition(1, v);
    m_Doc->AddCommand(new CCmdSetVertexCoord(Mgr(), v, target, 5, 5, 0));
    EXPECT_EQ(p->VertexAt(1)->Point, target);
    // The linked point decides the place: x becomes the target's 9, and the 5 passed to the
    // command is not used.
    EXPECT_DOUBLE_EQ(p->VertexAt(1)->GetX(), 9);
    m_Doc->Undo();
    EXPECT_EQ(p->VertexAt(1)->Point, anchor);
}

TEST_F(DocTest, VertexCommandsRefuseAVertexWhosePolylineIsGone)
{
    CEntityPLine* p = NewPLine({{0, 0}, {1, 0}});
    SVertex v;
    p->GetVertexByPosition(0, v);
    // Both commands are built while the polyline still exists, so it is the later run that has to
    // notice the loss.
    auto* move = new CCmdSetVertexCoord(Mgr(), v, nullptr, 5, 5, 5);
    auto* attr = new CCmdSetVertexAttribute(Mgr(), v, 1, 2);
    delete p;
    m_Doc->AddCommand(move);
    m_Doc->AddCommand(attr);
    // A command that fails when it is added leaves no step behind, so the user cannot undo
    // something that did not happen.
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
}

// A vertex removed and another added in its place (the allocator hands out the same memory at
// once) is not the command's vertex: undo must leave the newcomer alone.
TEST_F(DocTest, VertexCommandsDoNotTouchANewVertexInAFreedVertexsPlace)
{
    // The coordinate and the attribute command are separate classes, so each gets its own pass
    // with a fresh polyline.
    for (bool attribute : {false, true}) {
        SCOPED_TRACE(attribute);
        CEntityPLine* p = NewPLine({{0, 0}, {1, 0}, {2, 0}});
        SVertex v;
        p->GetVertexByPosition(1, v);
        if (attribute)
            m_Doc->AddCommand(new CCmdSetVertexAttribute(Mgr(), v, 11, 22));
        else
            m_Doc->AddCommand(new CCmdSetVertexCoord(Mgr(), v, nullptr, 5, 5, 5));
        ASSERT_EQ(m_Doc->GetUndoCount(), 1);
        // Removes the vertex directly and not through a command, so the undo list still holds only
        // the step for the old vertex.
        p->RemoveVertex(p->VertexAt(1));
        CCadVertex* newcomer = p->AddVertex(1, 7.0, 7.0, 7.0);
        m_Doc->Undo();
        // An undo that went by address or position would write the old x of 1 here; the newcomer
        // must keep its 7.
        EXPECT_DOUBLE_EQ(newcomer->GetX(), 7);
        EXPECT_EQ(newcomer->Data1, 0u);
        EXPECT_EQ(newcomer->Data2, 0u);
        m_Doc->ClearUndo();
    }
}

// Layers and fonts are held by EUID too: a step run after its object went does nothing.
TEST_F(DocTest, LayerAndFontCommandsOfAGoneObjectFail)
{
    auto* l = new CLayer(Mgr());
    l->AutoCreateEUID();
    auto* f = new CFont(Mgr());
    f->AutoCreateEUID();
    // Run directly and without the document, so the test owns both commands and can look at what
    // Execute returns.
    std::unique_ptr<CCmdSetLayer> layerCmd(new CCmdSetLayer(l, cpfDefault, "Layer"));
    std::unique_ptr<CCmdSetFont> fontCmd(new CCmdSetFont(f, cpfDefault, u"Font"));
    delete l;
    delete f;
    EXPECT_FALSE(layerCmd->Execute());
    EXPECT_FALSE(fontCmd->Execute());
}

TEST_F(DocTest, PropertyCommandOfADeletedEntityFailsAndChangesNothing)
{
    CEntityPoint* p = NewPoint(1, 1);
    auto* cmd = MakeUndoPropertyDouble(Mgr(), gcPROP_POINT_X, p, 5);
    delete p;
    EXPECT_FALSE(cmd->Execute());
    delete cmd;
    // Without an entity the builder makes no command at all, so its callers have to expect a null
    // result.
    EXPECT_EQ(MakeUndoPropertyLong(Mgr(), gcPROP_PLINE_SMOOTH, nullptr, 1), nullptr);
}

TEST(PropertyCommands, FloatBuilderHoldsTheWidenedValueAndOtherKindsGiveNeutralValues)
{
    // Declared before the commands, which hold its address, so that they are destroyed first.
    CCadManager m;
    auto* p = new CEntityPoint(&m);
    p->AutoCreateEUID();
    std::unique_ptr<CCmdUndoProperty_Double> d(MakeUndoPropertyFloat(&m, gcPROP_PENTHICK, p, 0.5f));
    // The exact comparison works because 0.5 has the same value as float and double; 0.1f widened
    // to double would not equal 0.1.
    EXPECT_EQ(d->GetValue(), 0.5);
    EXPECT_EQ(d->GetEntity(), p->GetEUID());
    // Stores a value of the wrong kind. The getter does not convert the 3 but answers its type's
    // neutral value: 0.0 here, a packed 0 for colours and an empty text for strings.
    d->SetStoredValue(SPropertyValue::FromInt(3));
    EXPECT_EQ(d->GetValue(), 0.0);
    std::unique_ptr<CCmdUndoProperty_Color> c(MakeUndoPropertyColor(&m, gcPROP_COLOR, p, tagCOLORSTRUCT::Palette(2)));
    c->SetStoredValue(SPropertyValue::FromString(QStringLiteral("x")));
    EXPECT_EQ(c->GetValue().Packed(), 0u);
    std::unique_ptr<CCmdUndoProperty_String> s(MakeUndoPropertyString(&m, gcPROP_NAME, p, QStringLiteral("a")));
    s->SetStoredValue(SPropertyValue::FromBool(true));
    EXPECT_TRUE(s->GetValue().isEmpty());
}

// Unlike the vertex, layer and property commands above, this one reports success when its object
// is gone. It therefore takes a place in the undo list, and undo moves it on to redo.
TEST_F(DocTest, GridPointCommandOfADeletedGridStillSucceeds)
{
    auto* g = new CEntityImageCorrRefGrid(Mgr());
    g->SetRowCount(2);
    g->SetColCount(2);
    g->AutoCreateEUID();
    auto* cmd = new CCmdImageCorrRefGridEditGridPt(Mgr(), g, 0, 0, T_POINT2D{1, 1});
    delete g;
    m_Doc->AddCommand(cmd);
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
    m_Doc->Undo();
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    EXPECT_FALSE(m_Doc->IsRedoEmpty());
}
