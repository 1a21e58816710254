// The main window's cadastre object: made by the commands, enabling 4126 and 4127, saved with
// the project and made again on load, freed with its project or its document.

#include "tests/mainwindow/MainWindowFixture.h"

#include "CmdExecutors/CmdExecutor_MainWnd_Cadastre.h"
#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/ParcelData.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"

namespace {

// The name ties the drawing to the cadastre commands: the tests pass kDrawingProposta,
// kDrawingLibretto or kDrawingEstratto, and the commands then show, hide or recolour what they
// find. The text is read as Latin-1.
CDrawing* AddDrawing(CCadManager* m, const char* name)
{
    auto* d = new CDrawing(m, 6);
    d->AutoCreateEUID();
    d->SetName(QString::fromLatin1(name));
    return d;
}

// Corners run from the lower left, so x 20, y 0, side 10 gives (20,0), (30,0), (30,10), (20,10). A
// null d leaves the parcel in no drawing, which makes it no cadastre parcel.
CEntityPLine* Square(CCadManager* m, double x, double y, double side, CDrawing* d)
{
    auto* p = new CEntityPLine(m);
    for (const T_POINT2D& q : {T_POINT2D{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}})
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
    // The first corner is not added again, so the closed flag supplies the fourth side.
    p->SetClosed(true);
    p->AutoCreateEUID();
    p->SetDrawing(d);
    return p;
}

// Reads the flag into a fresh struct on every call, so it shows the entity's present state. The
// result of the read is not checked: for an entity without cadastre data the answer is whatever
// the struct holds afterwards.
bool Building(CCadEntity* e)
{
    SDatiParticellaCatasto d;
    GetDatiParticellaCatasto(e, &d);
    return d.FABBRICATO;
}

} // namespace

TEST_F(MainWindowTest, CadastreObjectLivesWithItsProject)
{
    TMainForm& w = Window();
    ASSERT_TRUE(w.OpenProjectFile(MakeProjectFile(QStringLiteral("cat.gpf"), 3), false, true));
    CDocument* doc = w.GetProject(false)->GetMainDocument();
    ASSERT_NE(doc, nullptr);
    // Opening a project that has no saved cadastre object must not make one.
    EXPECT_EQ(w.GetCadastreObject(), nullptr);
    ICommandSet* enabled = nullptr;
    w.GetCommandSets(&enabled, nullptr);
    w.UpdateCadastreCommandStates(enabled, nullptr, doc);
    EXPECT_FALSE(enabled->Contains(4126));
    EXPECT_FALSE(enabled->Contains(4127));

    w.CreateCadastreObject(doc);
    CCatastoObject* c = w.GetCadastreObject();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDocument(), doc);
    w.CreateCadastreObject(doc); // a second request keeps the object
    EXPECT_EQ(w.GetCadastreObject(), c);
    // The same set is passed again, so the update has to add the two ids it left out before.
    w.UpdateCadastreCommandStates(enabled, nullptr, doc);
    EXPECT_TRUE(enabled->Contains(4126));
    EXPECT_TRUE(enabled->Contains(4127));

    // Saved with the project, and made again for the main document on load.
    c->GetUserFields()->Add(QStringLiteral("campo"), std::make_unique<SUserFiledData>());
    ASSERT_TRUE(w.SaveProject(false));
    // Copied before the close, because the project it is read from does not outlast CloseProject.
    const QString file = w.GetProject(false)->GetProjectFileName();
    ASSERT_TRUE(w.CloseProject());
    // Without this check, an object that survived the close could pass for a reloaded one below.
    EXPECT_EQ(w.GetCadastreObject(), nullptr);
    ASSERT_TRUE(w.OpenProjectFile(file, false, true));
    ASSERT_NE(w.GetCadastreObject(), nullptr);
    // The main document is fetched again: doc belonged to the closed project and must not be used
    // from here on.
    EXPECT_EQ(w.GetCadastreObject()->GetDocument(), w.GetProject(false)->GetMainDocument());
    // Stored as "campo" and found as "CAMPO", so the lookup must not depend on case, and this must
    // still hold after a save and load.
    EXPECT_NE(w.GetCadastreObject()->GetUserFields()->Find(QStringLiteral("CAMPO")), nullptr);

    // A project saved without the object brings none back.
    w.FreeCadastreObject();
    ASSERT_TRUE(w.SaveProject(false));
    ASSERT_TRUE(w.CloseProject());
    ASSERT_TRUE(w.OpenProjectFile(file, false, true));
    EXPECT_EQ(w.GetCadastreObject(), nullptr);
}

TEST_F(MainWindowTest, ClosingTheObjectsDocumentFreesIt)
{
    TMainForm& w = Window();
    ASSERT_TRUE(w.OpenProjectFile(MakeProjectFile(QStringLiteral("cat2.gpf"), 3), false, true));
    ASSERT_TRUE(w.NewEmptyDocument());
    CB3DProject* project = w.GetProject(false);
    CDocument* second = nullptr;
    // The walk ends at the first null token. It skips tokens without a document and the main
    // document, leaving the one NewEmptyDocument added.
    for (int i = 0; SPrjToken* t = project->GetToken(i, true); ++i)
        if (t->Document && t->Document != project->GetMainDocument())
            second = t->Document;
    ASSERT_NE(second, nullptr);
    w.CreateCadastreObject(second);
    ASSERT_NE(w.GetCadastreObject(), nullptr);
    // The project stays open here, so it is closing the document that frees the object. The
    // pointer second is not to be used afterwards.
    ASSERT_TRUE(w.CloseDocument(second, false));
    EXPECT_EQ(w.GetCadastreObject(), nullptr);
}

TEST_F(MainWindowTest, CadastreCommandsAnswerOrRefuse)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("cat3.gpf"), 3)), nullptr);
    ASSERT_NE(w.GetActiveDocument(), nullptr);
    CCmdExecutor_MainWnd_Cadastre executor(&w);
    // The fixed warnings make no object.
    for (int32_t id : {4123, 4124, 4125, 4128}) {
        // Emptied on each pass, so the count of one belongs to this command alone.
        boxes.clear();
        EXPECT_TRUE(executor.Execute(nullptr, id, 0));
        ASSERT_EQ(boxes.size(), 1u) << id;
        EXPECT_EQ(boxes[0].text, LoadLangString(3101));
    }
    EXPECT_EQ(w.GetCadastreObject(), nullptr);
    // Reserved ids are taken and do nothing; others pass on.
    boxes.clear();
    // 4200 and 4399 are taken while 4400 and 4099, just outside the executor's range, are passed
    // on.
    EXPECT_TRUE(executor.Execute(nullptr, 4200, 0));
    EXPECT_TRUE(executor.Execute(nullptr, 4399, 0));
    EXPECT_FALSE(executor.Execute(nullptr, 4400, 0));
    EXPECT_FALSE(executor.Execute(nullptr, 4099, 0));
    EXPECT_TRUE(boxes.empty());
    // No proposal yet (a new object of a document without one): processing and merging refuse.
    executor.Execute(nullptr, 4103, 0);
    executor.Execute(nullptr, 4104, 0);
    // The list was empty before 4103 and 4104 ran, so two boxes means one refusal from each, in
    // that order.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, LoadLangString(1331));
    EXPECT_EQ(boxes[1].text, LoadLangString(1332));
    // There was no object before these two commands, so they make one even though they then
    // refuse.
    ASSERT_NE(w.GetCadastreObject(), nullptr);
    // The view modes switch the drawings of the object's document.
    CCadManager* m = w.GetActiveDocument()->GetCadManager();
    CDrawing* proposal = AddDrawing(m, kDrawingProposta);
    CDrawing* book = AddDrawing(m, kDrawingLibretto);
    executor.Execute(nullptr, 4111, 0);
    EXPECT_TRUE(proposal->IsHidden());
    EXPECT_FALSE(book->IsHidden());
    // Starts from the state 4111 left, so 4113 has to show the proposal again as well as hide the
    // book.
    executor.Execute(nullptr, 4113, 0);
    EXPECT_FALSE(proposal->IsHidden());
    EXPECT_TRUE(book->IsHidden());
}

TEST_F(MainWindowTest, DefineBuildingTogglesEachParcelInOneStep)
{
    TMainForm& w = Window();
    ASSERT_TRUE(w.OpenProjectFile(MakeProjectFile(QStringLiteral("cat4.gpf"), 0), false, true));
    CDocument* doc = w.GetProject(false)->GetMainDocument();
    CCadManager* m = doc->GetCadManager();
    CDrawing* extract = AddDrawing(m, kDrawingEstratto);
    CEntityPLine* a = Square(m, 0, 0, 10, extract);
    CEntityPLine* b = Square(m, 20, 0, 10, extract);
    // Covers (22,2) to (24,4), inside b's (20,0) to (30,10). It is never selected, so its colour
    // can change only through b.
    CEntityPLine* inner = Square(m, 22, 2, 2, extract);
    CEntityPLine* loose = Square(m, 40, 0, 10, nullptr); // not a cadastre drawing
    SDatiParticellaCatasto d;
    d.FABBRICATO = true;
    SetDatiParticellaCatasto(b, &d, true);
    for (CEntityPLine* p : {a, b, loose})
        p->SetSelected(true, false);
    // Mode 2 flips each flag: a goes from false to true and b from true to false, while loose is
    // selected but skipped.
    w.DefineBuilding(doc, 2);
    EXPECT_TRUE(Building(a));
    EXPECT_FALSE(Building(b));
    EXPECT_FALSE(Building(loose));
    // Palette colour 2 marks a building and 3 a parcel that is not one.
    EXPECT_EQ(a->GetColor().Packed(), tagCOLORSTRUCT::Palette(2).Packed());
    EXPECT_EQ(b->GetColor().Packed(), tagCOLORSTRUCT::Palette(3).Packed());
    // The parcel inside b takes the non-building inner colour.
    EXPECT_EQ(inner->GetColor().Packed(), tagCOLORSTRUCT::Palette(7).Packed());
    doc->Undo();
    // A single Undo brings back both parcels, so the command must record them as one step. The
    // flag set on b beforehand is not part of it.
    EXPECT_FALSE(Building(a));
    EXPECT_TRUE(Building(b));
    // Mode -1 keeps each flag and puts the look back.
    w.DefineBuilding(doc, -1);
    EXPECT_FALSE(Building(a));
    EXPECT_TRUE(Building(b));
    EXPECT_EQ(b->GetColor().Packed(), tagCOLORSTRUCT::Palette(2).Packed());
    // b is a building again, so the parcel inside it takes 254 instead of 7.
    EXPECT_EQ(inner->GetColor().Packed(), tagCOLORSTRUCT::Palette(254).Packed());
}

TEST_F(MainWindowTest, ParcelLineCommandsReachTheActiveDrawingWindow)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("cat5.gpf"), 0)), nullptr);
    CDocument* doc = w.GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CCadManager* m = doc->GetCadManager();
    CEntityPLine* parcel = Square(m, 0, 0, 10, AddDrawing(m, kDrawingProposta));
    parcel->SetSelected(true, false);
    CCmdExecutor_MainWnd_Cadastre executor(&w);
    // Counted after the setup, so only steps made by the commands enter the comparisons.
    const int steps = doc->GetUndoCount();
    // Blue is palette colour 7, green 3; the line types are the pens 201 to 203.
    executor.Execute(nullptr, 4118, 0);
    EXPECT_TRUE(CMP_GC_COLOR(parcel->GetColor(), tagCOLORSTRUCT::Palette(7)));
    executor.Execute(nullptr, 4119, 0);
    EXPECT_TRUE(CMP_GC_COLOR(parcel->GetColor(), tagCOLORSTRUCT::Palette(3)));
    executor.Execute(nullptr, 4120, 0);
    SPropertyValue pen;
    // Property 6 gives the line type, returned as the pen's EUID.
    ASSERT_TRUE(parcel->GetProperty(6, pen));
    EXPECT_EQ(pen.EUID, 201u);
    // Three commands, three steps: each can be undone by itself.
    EXPECT_EQ(doc->GetUndoCount(), steps + 3);
    EXPECT_TRUE(boxes.empty()) << "no command of these says it is not available";
    // Annexing needs the document's own cadastre object: without one it does not start.
    executor.Execute(nullptr, 4126, 0);
    // No cadastre object was created in this test, so 4126 must leave the undo count untouched.
    EXPECT_EQ(doc->GetUndoCount(), steps + 3);
}

TEST_F(MainWindowTest, CadastreTransferCommandsRefuseOrAsk)
{
    TMainForm& w = Window();
    ASSERT_NE(OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("cat6.gpf"), 0)), nullptr);
    CDocument* doc = w.GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    CCadManager* m = doc->GetCadManager();
    CDrawing* proposal = AddDrawing(m, kDrawingProposta);
    AddDrawing(m, kDrawingEstratto);
    Square(m, 0, 0, 10, proposal)->SetCode(QStringLiteral("P$1"));
    Square(m, 20, 0, 10, proposal)->SetCode(QStringLiteral("P$2"));
    CCmdExecutor_MainWnd_Cadastre executor(&w);
    w.CreateCadastreObject(doc);
    ASSERT_NE(w.GetCadastreObject(), nullptr);
    // Set by hand after creating the object, so that 4101 meets an object that exists but is not
    // oriented.
    w.GetCadastreObject()->m_bOriented = false;
    // not oriented: no adaptation; provisional codes: no proposal rows
    boxes.clear();
    executor.Execute(nullptr, 4101, 0);
    executor.Execute(nullptr, 4109, 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, LoadLangString(1330));
    // The message is built with 2, matching the two parcels coded P$1 and P$2.
    EXPECT_EQ(boxes[1].text, LoadLangMessage(HInstance, 1316, 2));
    // No to question 1334 keeps the proposal and only shows the field book and the map extract
    boxes.clear();
    // Queues the reply before the command runs, as the question is asked inside Execute.
    answers = {IDNO};
    executor.Execute(nullptr, 4127, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangString(1334));
    EXPECT_TRUE(proposal->IsHidden());
    int left = 0;
    // Walks all the manager's entities and adds one for each that lies in the proposal, so hiding
    // the drawing does not affect the count.
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        left += e->GetDrawing() == proposal;
    EXPECT_EQ(left, 2);
    // the orientation refuses an empty map extract
    boxes.clear();
    // The map extract drawing exists but holds no parcels, since both squares went into the
    // proposal.
    executor.Execute(nullptr, 4102, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangString(1333));
}
