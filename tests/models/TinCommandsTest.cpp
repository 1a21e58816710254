// The 3D-model commands of the main window on a real project, document and TIN engine: the ids
// they answer, deleting and rebuilding, the view switches and their states, colours by polygon,
// selecting the sources, and the TIN dialog of the main window.

#include "tests/mainwindow/MainWindowFixture.h"

#include "CmdExecutors/CmdExecutor_MainWnd_3DModels.h"
#include "app/core/LangSupport.h"
#include "cad/GCadForm.h"
#include "dialogs/FrameSelColor.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/com/SmartRef.h"
#include "terrain/models/FormTRGOptions.h"
#include "terrain/models/FormTrgColorByPLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// Answers the next modal dialog of type D once it is up.
template <class D> void AnswerDialog(std::function<void(D&)> fill, bool accept = true)
{
    // A zero timer fires only once an event loop runs, so the caller queues the answer first and
    // then runs the command, whose modal dialog spins the loop. The callback is copied into the
    // lambda, because this function has returned by the time it is used.
    QTimer::singleShot(0, [fill, accept] {
        auto* d = dynamic_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        fill(*d);
        // Ends the dialog through its accept or reject slot rather than by a click on OK; the
        // thickness test clicks the button itself, because it needs the dialog to be able to
        // refuse.
        accept ? d->accept() : d->reject();
    });
}

// A grid TIN of 10 x 10 m cells at (x0, 0) built from its own points, which are its sources.
CEntityTriangles* MakeTin(CDocument* doc, const QString& name, double x0, bool withSources = true)
{
    CCadManager* m = doc->GetCadManager();
    auto* t = new CEntityTriangles(m, 7);
    t->AutoCreateEUID();
    t->SetName(name);
    t->SetLayer(m->GetLayerZero());
    TSmartRef<ITrgManager> mgr;
    GetTDIObject(mgr.Put());
    std::vector<gcUNIQUEID> sources;
    // Four by four vertices make 3 x 3 cells and so 18 triangles, spanning x0 to x0 + 30 in x and
    // 0 to 30 in y. The height depends on i alone, so the surface is a plane rising from 100 to
    // 103.
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) {
            STrgInputVertex v;
            v.x = x0 + i * 10, v.y = j * 10, v.z = 100 + i;
            mgr->AddVertex(&v);
            // Without sources the vertices exist in the engine only: no point entities are created
            // in the document and the TIN keeps no source list.
            if (withSources) {
                auto* p = new CEntityPoint(m);
                p->SetXYZ(v.x, v.y, v.z);
                // The size is read before the push, so the codes run from 1 to 16.
                p->SetCode(QString::number(sources.size() + 1));
                p->SetUseInTriangulation(true);
                // Has to come before the id is read for the source list on the next line.
                p->AutoCreateEUID();
                sources.push_back(p->GetGCADUniqueID());
            }
        }
    // EXPECT rather than ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
    t->SetTRGManagerObject(mgr.Get());
    if (withSources)
        t->SetListOfSourceEntityIDs(sources);
    // The TIN made last is the active one, so after two calls the commands work on the second.
    m->SetActiveTriangles(t);
    return t;
}

// Draws a closed polygon at height 0 and leaves it unselected; a test that wants it as input
// selects it, and the order of those selections can matter.
CEntityPLine* Polygon(CDocument* doc, std::initializer_list<T_POINT2D> pts, tagCOLORSTRUCT color)
{
    auto* p = new CEntityPLine(doc->GetCadManager());
    for (const T_POINT2D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
    p->SetClosed(true);
    p->SetColor(color);
    p->AutoCreateEUID();
    return p;
}

// Collects the colours in the engine's own walking order, so two results can be compared element
// by element as long as the TIN is not triangulated in between.
std::vector<uint32_t> TriangleColors(CEntityTriangles* t)
{
    std::vector<uint32_t> out;
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    // Handle 0 ends the walk, so a TIN without triangles gives an empty vector.
    for (uint32_t h = mgr->FirstTriangle(); h; h = mgr->NextTriangle(h)) {
        STrgTriangle tr;
        mgr->GetTriangle(h, &tr);
        out.push_back(tr.color);
    }
    return out;
}

// Replaces the keyboard query with plain fields, so a test chooses the Shift state itself. The
// same override doubles as the place to raise an exception inside a running command.
class ShiftExecutor : public CCmdExecutor_MainWnd_3DModels {
public:
    using CCmdExecutor_MainWnd_3DModels::CCmdExecutor_MainWnd_3DModels;
    bool shift = false;
    bool fail = false;

protected:
    bool ShiftHeld() const override
    {
        // Checked before the Shift state, so fail wins whatever shift holds.
        if (fail)
            throw std::runtime_error("broken");
        return shift;
    }
};

// The tests share two lists of the base fixture: answers holds the replies to the coming message
// boxes in order, and boxes records those shown. Boxes accumulate, so a test clears them before
// counting again.
class TinCommandsTest : public MainWindowTest {
protected:
    CDocument* Open()
    {
        TGCadForm* f = OpenWithDrawingWindow(MakeProjectFile(QStringLiteral("tin.gpf"), 0));
        EXPECT_NE(f, nullptr);
        CDocument* d = Window().GetProject(false)->GetMainDocument();
        // Opening must not count as a change: the tests read IsModified to learn whether a command
        // touched the document.
        d->ClearModified();
        return d;
    }
    // Through the main window, as a ribbon button runs it: the states first.
    bool Run(int32_t id)
    {
        // The states are brought up to date before the command, not after it, so a test that reads
        // Enabled or IsCommandChecked following a run has to call Refresh again.
        Refresh();
        return Window().ExecuteCommand(nullptr, id, 0);
    }
};

} // namespace

TEST_F(TinCommandsTest, AnswersItsIdsAndPassesTheOthersOn)
{
    for (int32_t id = 3990; id <= 4030; ++id) {
        // The gaps inside the range are 4009 to 4011, 4013 and 4018; the loop also tries ten ids
        // below the first handled one and eleven above the last.
        const bool mine = (id >= 4000 && id <= 4008) || id == 4012 || (id >= 4014 && id <= 4017) || id == 4019;
        EXPECT_EQ(CCmdExecutor_MainWnd_3DModels::Handles(id), mine) << id;
    }
    // Without a document the handled ids still count as handled and nothing is asked.
    TMainForm& w = Window();
    ShiftExecutor ex(&w);
    EXPECT_TRUE(ex.Execute(nullptr, 4002, 0));
    // 4009 lies in a gap, so the executor reports it as not handled, whereas 4002 above returns
    // true although it had nothing to work on.
    EXPECT_FALSE(ex.Execute(nullptr, 4009, 0));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TinCommandsTest, DeleteAsksTwiceAndLeavesTheOtherTinActive)
{
    CDocument* doc = Open();
    CCadManager* m = doc->GetCadManager();
    CEntityTriangles* first = MakeTin(doc, QStringLiteral("Primo"), 0);
    CEntityTriangles* second = MakeTin(doc, QStringLiteral("Secondo"), 100);
    // No at the question: nothing happens.
    answers = {IDNO};
    EXPECT_TRUE(Run(4002));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, FormatLangString(1003, QStringLiteral("Secondo")));
    EXPECT_EQ(m->GetActiveTriangles(), second);
    // Yes, then No at the undo question (the history is not empty): nothing happens.
    doc->UnselectAll();
    // Only there to be deleted: the deletion leaves an undo step, which is what brings up the
    // second question.
    Polygon(doc, {{0, 0}, {1, 0}, {1, 1}}, tagCOLORSTRUCT::Palette(1))->SetSelected(true, false);
    doc->DeleteSelection(nullptr);
    ASSERT_FALSE(doc->IsUndoEmpty());
    boxes.clear();
    answers = {IDYES, IDNO};
    EXPECT_TRUE(Run(4002));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text, LoadLangString(3100));
    EXPECT_EQ(m->GetTrianglesCount(), 2);
    // A locked TIN is not deleted nor asked about.
    second->SetNoDelete(true);
    boxes.clear();
    EXPECT_TRUE(Run(4002));
    EXPECT_TRUE(boxes.empty());
    second->SetNoDelete(false);
    // Two replies again, because the refused attempts left the undo history as it was.
    answers = {IDYES, IDYES};
    EXPECT_TRUE(Run(4002));
    EXPECT_EQ(m->GetTrianglesCount(), 1);
    EXPECT_EQ(m->GetActiveTriangles(), first);
    EXPECT_TRUE(doc->IsModified());

    // Deleting the only TIN disables what needs one.
    answers = {IDYES};
    EXPECT_TRUE(Run(4002));
    EXPECT_EQ(m->GetActiveTriangles(), nullptr);
    Refresh();
    // 4001 and 4003 are left out of the list: they make a TIN and do not need an existing one.
    for (int32_t id : {4000, 4002, 4004, 4005, 4006, 4007, 4008, 4015, 4019})
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(TinCommandsTest, ViewSwitchesToggleMarkTheDocumentAndFastDrawLocksTheOthers)
{
    CDocument* doc = Open();
    CEntityTriangles* t = MakeTin(doc, QStringLiteral("T"), 0);
    struct Case {
        int32_t id;
        // Reads the switch from the TIN itself, so the checked state of the command can be
        // compared with the real value.
        std::function<bool()> flag;
    };
    // Fast draw has to come last: once it is on, the three other commands are disabled and could
    // not be toggled.
    const Case cases[] = {{4006, [t] { return t->GetHideEdges(); }},
                          {4007, [t] { return t->GetHiliteConstraints(); }},
                          {4008, [t] { return t->GetShade(); }},
                          {4005, [t] { return t->GetFastDraw(); }}};
    for (const Case& c : cases) {
        // The test compares with the value found here, so it does not depend on the defaults of a
        // new TIN.
        const bool before = c.flag();
        doc->ClearModified();
        EXPECT_TRUE(Run(c.id));
        EXPECT_NE(c.flag(), before) << c.id;
        EXPECT_TRUE(doc->IsModified()) << c.id;
        // Run refreshed the states before the toggle, so they still show the old value.
        Refresh();
        EXPECT_EQ(Window().IsCommandChecked(c.id), c.flag()) << c.id;
    }
    // Fast draw is on now, and the three others are on too: disabled and shown unchecked.
    ASSERT_TRUE(t->GetFastDraw());
    Refresh();
    EXPECT_TRUE(Enabled(4005));
    for (int32_t id : {4006, 4007, 4008}) {
        EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_FALSE(Window().IsCommandChecked(id)) << id;
    }
}

TEST_F(TinCommandsTest, ColoursByPolygonTakePaletteColoursOnlyAndTheLastPolygonWins)
{
    CDocument* doc = Open();
    CCadManager* m = doc->GetCadManager();
    CEntityTriangles* t = MakeTin(doc, QStringLiteral("T"), 0, false);
    const std::vector<uint32_t> none = TriangleColors(t);
    // Polygons by layer and RGB change nothing.
    for (tagCOLORSTRUCT c : {tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER), tagCOLORSTRUCT::Rgb(10, 20, 30)}) {
        doc->UnselectAll();
        // The square reaches one metre beyond the grid on each side, so all triangles lie inside
        // it and only the kind of colour can explain that nothing changes.
        Polygon(doc, {{-1, -1}, {31, -1}, {31, 31}, {-1, 31}}, c)->SetSelected(true, false);
        doc->ClearModified();
        AnswerDialog<TFormTrgColorByPLine>([](TFormTrgColorByPLine& d) { d.rbColorePLine->setChecked(true); });
        EXPECT_TRUE(Run(4015));
        EXPECT_EQ(TriangleColors(t), none);
        EXPECT_FALSE(doc->IsModified());
    }
    // Two palette polygons over the left part: the one selected last wins where they overlap.
    doc->UnselectAll();
    // Reaches x = 21 and so covers the first two columns of cells; the next polygon ends at 11 and
    // covers the first column again, which makes that column the overlap.
    Polygon(doc, {{-1, -1}, {21, -1}, {21, 31}, {-1, 31}}, tagCOLORSTRUCT::Palette(3))->SetSelected(true, false);
    Polygon(doc, {{-1, -1}, {11, -1}, {11, 31}, {-1, 31}}, tagCOLORSTRUCT::Palette(5))->SetSelected(true, false);
    AnswerDialog<TFormTrgColorByPLine>([](TFormTrgColorByPLine& d) { d.rbColorePLine->setChecked(true); });
    EXPECT_TRUE(Run(4015));
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    int in3 = 0, in5 = 0, outside = 0;
    for (uint32_t h = mgr->FirstTriangle(); h; h = mgr->NextTriangle(h)) {
        STrgTriangle tr;
        mgr->GetTriangle(h, &tr);
        double cx = 0;
        for (uint32_t v : tr.vertex) {
            STrgVertex rec;
            mgr->GetVertex(v, &rec);
            // Sums up to the x of the centroid. In the first column the vertices 0, 0, 10 give
            // 3.33 and 0, 10, 10 give 6.67; the second column gives 13.33 and 16.67, the third
            // 23.33 and 26.67.
            cx += rec.x / 3;
        }
        // The limits are the right edges of the two polygons. A centroid at 3.33 expects 5, one at
        // 13.33 expects 3, and one at 23.33 keeps the colour from before.
        const uint32_t want = cx < 11 ? 5u : cx < 21 ? 3u : none[0];
        EXPECT_EQ(tr.color, want) << cx;
        (want == 5u ? in5 : want == 3u ? in3 : outside)++;
    }
    // Makes sure that all three branches were met; each column holds 3 cells and so 6 triangles.
    EXPECT_GT(in3, 0);
    EXPECT_GT(in5, 0);
    EXPECT_GT(outside, 0);
    EXPECT_TRUE(doc->IsModified());
    // The fixed colour on every triangle inside; Cancel changes nothing.
    AnswerDialog<TFormTrgColorByPLine>([](TFormTrgColorByPLine& d) {
        d.rbColore->setChecked(true);
        d.TrgColor->SetColor(tagCOLORSTRUCT::Palette(7));
    });
    EXPECT_TRUE(Run(4015));
    // Both polygons are still selected, so the triangles inside them turn to 7 and the third
    // column keeps its first colour.
    for (uint32_t c : TriangleColors(t))
        EXPECT_TRUE(c == 7u || c == none[0]);
    const std::vector<uint32_t> before = TriangleColors(t);
    // Accepting this choice would bring back 3 and 5 in place of 7, so equal colours afterwards
    // show that Cancel was respected.
    AnswerDialog<TFormTrgColorByPLine>([](TFormTrgColorByPLine& d) { d.rbColorePLine->setChecked(true); }, false);
    EXPECT_TRUE(Run(4015));
    EXPECT_EQ(TriangleColors(t), before);
    (void)m;
}

TEST_F(TinCommandsTest, ResetColoursAsksWithTheModelName)
{
    CDocument* doc = Open();
    CEntityTriangles* t = MakeTin(doc, QStringLiteral("Colori"), 0, false);
    // One triangle is given a colour of its own, so that the reset has something to undo and its
    // effect can be seen.
    doc->TinSetTriangleColor(t, TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject())->FirstTriangle(), 4);
    doc->ClearModified();
    const std::vector<uint32_t> colored = TriangleColors(t);
    answers = {IDNO};
    EXPECT_TRUE(Run(4014));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, FormatLangString(904, QStringLiteral("Colori")));
    EXPECT_EQ(TriangleColors(t), colored);
    answers = {IDYES};
    EXPECT_TRUE(Run(4014));
    EXPECT_NE(TriangleColors(t), colored);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(TinCommandsTest, SelectSourcesReplacesOrAddsAndCountsTheMissing)
{
    CDocument* doc = Open();
    CCadManager* m = doc->GetCadManager();
    TMainForm& w = Window();
    // The commands go straight to this executor instead of through Run, because only here can the
    // Shift state be set.
    ShiftExecutor ex(&w);
    CEntityTriangles* t = MakeTin(doc, QStringLiteral("T"), 0);
    CEntityPLine* other = Polygon(doc, {{0, 0}, {1, 0}, {1, 1}}, tagCOLORSTRUCT::Palette(1));
    struct Case {
        bool shift;
        int expected; // selected entities afterwards
    };
    // Plain: the 16 sources replace the selected polygon. With Shift they are added to it, giving
    // 16 + 1 = 17.
    for (const Case c : {Case{false, 16}, Case{true, 17}}) {
        doc->UnselectAll();
        other->SetSelected(true, false);
        ex.shift = c.shift;
        boxes.clear();
        EXPECT_TRUE(ex.Execute(nullptr, 4019, 0));
        EXPECT_EQ(m->GetSelEntityCount(), c.expected) << c.shift;
        EXPECT_TRUE(boxes.empty());
    }
    // Two sources deleted since: the others are selected and the box says 14 of 16.
    doc->UnselectAll();
    // A copy of the list, taken before the deletions, so the ids stay usable whatever happens to
    // the TIN.
    const std::vector<gcUNIQUEID> ids = *t->GetListOfSourceEntityIDs(false);
    delete m->FindEntityByUniqueID(ids[0]);
    delete m->FindEntityByUniqueID(ids[5]);
    ex.shift = false;
    EXPECT_TRUE(ex.Execute(nullptr, 4019, 0));
    EXPECT_EQ(m->GetSelEntityCount(), 14);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, FormatLangString(20403, 14, 16));
    // A TIN without sources says so.
    MakeTin(doc, QStringLiteral("Vuoto"), 100, false);
    boxes.clear();
    EXPECT_TRUE(ex.Execute(nullptr, 4019, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangString(20401) + QStringLiteral("\r\n") + LoadLangString(20402));
    // The mask picks out the icon, so other flags of the box, such as its buttons, do not matter.
    EXPECT_EQ(boxes[0].flags & MB_ICONINFORMATION, unsigned(MB_ICONINFORMATION));
}

TEST_F(TinCommandsTest, AThrowingHandlerShowsTheErrorBoxAndCountsAsHandled)
{
    Open();
    MakeTin(Window().GetProject(false)->GetMainDocument(), QStringLiteral("T"), 0);
    TMainForm& w = Window();
    ShiftExecutor ex(&w);
    // Command 4019 asks for the Shift state, so the exception starts inside its handler; Execute
    // has to catch it, name the id in the box and still return true.
    ex.fail = true;
    EXPECT_TRUE(ex.Execute(nullptr, 4019, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, FormatLangString(95020, 4019));
    EXPECT_EQ(boxes[0].flags & MB_ICONERROR, unsigned(MB_ICONERROR));
}

TEST_F(TinCommandsTest, RebuildTakesTheSourcesOrTheSelectionAndClearsTheHistory)
{
    CDocument* doc = Open();
    CCadManager* m = doc->GetCadManager();
    CEntityTriangles* t = MakeTin(doc, QStringLiteral("T"), 0);
    // The sources: 16 points, 9 cells, 18 triangles. One more point outside: not a source.
    auto* extra = new CEntityPoint(m);
    // Well outside the grid, which ends at x = 30, so it would add a vertex if it were taken in.
    extra->SetXYZ(45, 15, 100);
    extra->SetCode(QStringLiteral("100"));
    extra->SetUseInTriangulation(true);
    extra->AutoCreateEUID();
    // Selected on purpose: the count of 16 below shows that the source list takes precedence over
    // the selection.
    extra->SetSelected(true, false);
    EXPECT_TRUE(Run(4004));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(m->GetActiveTriangles(), t);
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    EXPECT_EQ(mgr->GetVertexCount(), 16u);
    EXPECT_TRUE(doc->IsUndoEmpty());
    // Without sources the selection is the input.
    t->SetListOfSourceEntityIDs({});
    auto selectPoints = [m] {
        for (CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Point); e;
             e = m->NextEntityObjByType(e, EWalkClass::Point))
            e->SetSelected(true, false);
    };
    selectPoints();
    EXPECT_TRUE(Run(4004));
    // Fetched again, so the count comes from the engine object the TIN holds after the rebuild: 16
    // grid points and the extra one make 17.
    mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    EXPECT_EQ(mgr->GetVertexCount(), 17u);
    // The no-rebuild flag: nothing.
    t->SetNoRebuild(true);
    extra->SetXYZ(55, 15, 100);
    selectPoints();
    EXPECT_TRUE(Run(4004));
    mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    EXPECT_EQ(mgr->GetVertexCount(), 17u);
}

TEST_F(TinCommandsTest, TheTinDialogMakesANewTinAndShowsTheActiveOnesProperties)
{
    CDocument* doc = Open();
    CCadManager* m = doc->GetCadManager();
    CEntityTriangles* t = MakeTin(doc, QStringLiteral("Rilievo"), 0);
    // Both switches are set so that the properties dialog has values to show, and so that the new
    // TIN further down can be seen not to inherit the shading.
    t->SetShade(true);
    t->SetFastDraw(true);
    // Properties: the name and switches of the active TIN; Cancel changes nothing.
    AnswerDialog<TFormTRGOptions>(
        [](TFormTRGOptions& d) {
            EXPECT_TRUE(d.m_PropertiesMode);
            EXPECT_EQ(d.cbTRGName->count(), 1);
            EXPECT_EQ(d.cbTRGName->currentText(), QStringLiteral("Rilievo"));
            EXPECT_TRUE(d.ckOmbreggiatura->isChecked());
            EXPECT_TRUE(d.ckFastDraw->isChecked());
        },
        false);
    EXPECT_TRUE(Run(4000));
    // New: a new empty TIN made active with the switches of the dialog; the history cleared.
    Polygon(doc, {{0, 0}, {1, 0}, {1, 1}}, tagCOLORSTRUCT::Palette(1));
    AnswerDialog<TFormTRGOptions>([](TFormTRGOptions& d) {
        EXPECT_TRUE(d.m_NewMode);
        EXPECT_FALSE(d.ckOmbreggiatura->isChecked());
        EXPECT_TRUE(d.ckLatiTrg->isChecked());
        // The name is cleaned on acceptance: the space and the # are dropped, which leaves
        // Progetto1.
        d.cbTRGName->setCurrentText(QStringLiteral("Progetto #1"));
        // The box means the opposite of the stored switch: unchecked here, it comes back as
        // GetHideEdges being true.
        d.ckLatiTrg->setChecked(false);
    });
    EXPECT_TRUE(Run(4001));
    CEntityTriangles* made = m->GetActiveTriangles();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, t);
    EXPECT_EQ(made->GetName(), QStringLiteral("Progetto1"));
    EXPECT_TRUE(made->GetHideEdges());
    EXPECT_FALSE(made->GetShade());
    EXPECT_TRUE(doc->IsUndoEmpty());
    EXPECT_EQ(m->GetTrianglesCount(), 2);
}

namespace {
// The thickness box of a new TIN (4001) and of a triangulation (4003): item 0 and a text that does
// not read draw by layer (0), a thickness is stored in micrometres, a negative one is refused with
// the dialog kept open until the box is mended.
TEST_F(TinCommandsTest, TheTinDialogsThicknessIsByLayerAThicknessOrRefused)
{
    CDocument* doc = Open();
    CCadManager* m = doc->GetCadManager();
    struct Case {
        int32_t command;
        const char* text; // null: item 0
        // The thickness stored in the end. For a refused entry it is that of the replacement text,
        // so 0.4mm gives 400.
        float micrometres;
        bool refused;
    };
    // Both commands get each kind of entry: item 0, unreadable text, a thickness and a negative
    // one. 0.7mm becomes 0.7 x 1000 = 700.
    const Case cases[] = {
        {4001, nullptr, 0.0f, false},  {4003, nullptr, 0.0f, false},   {4001, "abc", 0.0f, false},
        {4003, "12,,3x", 0.0f, false}, {4001, "0.7mm", 700.0f, false}, {4003, "0.5mm", 500.0f, false},
        {4001, "-1mm", 400.0f, true},  {4003, "-0.2mm", 400.0f, true},
    };
    // Triangulating needs a selection of points.
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < 4; ++i) {
        auto* p = new CEntityPoint(m);
        // The remainder gives x and the integer division y, so the four points are the corners of
        // a 10 m square: (0,0), (10,0), (0,10) and (10,10).
        p->SetXYZ(i % 2 * 10.0, i / 2 * 10.0, 100 + i);
        p->SetCode(QStringLiteral("S%1").arg(i));
        p->SetUseInTriangulation(true);
        p->AutoCreateEUID();
        points.push_back(p);
    }
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " " << (c.text ? c.text : "item 0"));
        // A fresh name in each round, Modello1 to Modello8, so the lookup by name at the end finds
        // the TIN of this case and not an earlier one.
        const QString name = QStringLiteral("Modello%1").arg(++n);
        boxes.clear();
        // The selection is set up anew for each case, so that it does not depend on what the
        // previous command left selected.
        m->UnselectAllEntity();
        for (CEntityPoint* p : points)
            p->SetSelected(true);
        bool stayed = false;
        // Capturing by reference works because the callback runs inside the Run call below, while
        // the locals of this round are still alive.
        QTimer::singleShot(0, [&] {
            auto* d = dynamic_cast<TFormTRGOptions*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->cbTRGName->setCurrentText(name);
            if (c.text)
                d->LineThick->setEditText(QString::fromLatin1(c.text));
            else
                d->LineThick->setCurrentIndex(0);
            // A click goes through the dialog's own check of the thickness, which decides whether
            // it closes.
            d->btnOk->click();
            stayed = d->isVisible() && d->result() != QDialog::Accepted;
            if (stayed) {
                d->LineThick->setEditText(QStringLiteral("0.4mm"));
                d->btnOk->click();
            }
            // A dialog left open would keep Run from returning, so the failure is recorded and the
            // dialog closed by force.
            if (d->isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                d->reject();
            }
        });
        EXPECT_TRUE(Run(c.command));
        EXPECT_EQ(stayed, c.refused);
        const QString refusal = FormatLangString(70145, QString::fromLatin1(c.text ? c.text : ""));
        // Counts only the boxes with the refusal text, so others shown by the command do not
        // disturb the result. A refused entry must give exactly one, since the mended text passes.
        EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [&](const TBox& b) { return b.text == refusal; }),
                  c.refused ? 1 : 0);
        CEntityTriangles* t = m->GetTrianglesByName(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetPenThick(), c.micrometres);
    }
}
} // namespace
