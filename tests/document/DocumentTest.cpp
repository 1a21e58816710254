/*
 * Checks a document's defaults, its CAD manager, the notices it posts to windows, its live lists
 * and its selection operations. Most tests build entities directly in the fixture's manager, mark
 * some as selected, run one document operation and read the selection flags back from the
 * entities. Selection and filter belong to the document and outlast an operation, so tests with
 * several rounds clear or rebuild them in between. Polygon selection takes the currently selected
 * polygons as its input, which makes the order of selecting part of the test. Window notices are
 * posted and arrive when the test flushes the event queue.
 */
#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "document/CmdToggles.h"
#include "document/CommandList.h"
#include "document/VirtualListEntity.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/storage/Stream.h"

#include <QCoreApplication>

#include <limits>

// Uses a bare document on purpose: with no manager created, the drawing calls at the end have no
// engine to ask and must still return.
TEST(DocumentDefaults, NewDocumentHasTheDesignedFieldsAndAnswersNeutrallyWithoutManager)
{
    UseBuildMessageFiles();
    CDocument doc(nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(doc.GetKind(), 2);
    // Guards the next comparison, which would also pass if the message were missing and both
    // strings were empty.
    EXPECT_FALSE(LoadLangString(1015).isEmpty());
    EXPECT_EQ(doc.GetFilePath(), LoadLangString(1015));
    EXPECT_EQ(doc.GetDriverIndex(), -1);
    EXPECT_EQ(doc.GetDriverId(), GUID{});
    EXPECT_TRUE(doc.IsNew());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetUndoList()->GetMaxUndo(), 128u);
    EXPECT_EQ(doc.GetUndoList()->GetMaxRedo(), 128u);
    EXPECT_EQ(doc.Settings.GraphCursor, 1);
    EXPECT_EQ(doc.Settings.First, 1);
    EXPECT_DOUBLE_EQ(doc.Settings.ScreenSize, 0.01);
    // Switches 0 to 9 start on and 11 starts off; 10 is not checked here.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(doc.SelFilter().Switches[i]) << i;
    EXPECT_FALSE(doc.SelFilter().Switches[11]);
    EXPECT_EQ(doc.SelFilter().SelectionDistance, 2);

    const SContourStyle& ordinary = doc.GetContourStyle(false);
    const SContourStyle& index = doc.GetContourStyle(true);
    EXPECT_EQ(ordinary.SmoothLevel, 3);
    EXPECT_EQ(ordinary.SmoothParam, 15);
    EXPECT_TRUE(CMP_GC_COLOR(ordinary.Color, tagCOLORSTRUCT::Palette(7)));
    EXPECT_TRUE(CMP_GC_COLOR(index.Color, tagCOLORSTRUCT::Palette(1)));
    EXPECT_DOUBLE_EQ(ordinary.PenThick, 0.0003);
    EXPECT_DOUBLE_EQ(index.PenThick, 0.0006);
    EXPECT_DOUBLE_EQ(index.BrushSymbolSize, 0.05);

    // No CAD manager: every drawing operation answers its neutral value.
    EXPECT_EQ(doc.GetCadManager(), nullptr);
    EXPECT_TRUE(doc.IsSelectionEmpty());
    EXPECT_EQ(doc.GetSelEntityCount(), 0);
    doc.SelectAll();
    doc.InvertSelection();
    // Starts as an integer so that the NONE kind below proves the call overwrote it.
    SPropertyValue v = SPropertyValue::FromInt(5);
    // With nothing selected there is no disagreement, so the answer is true with an empty value.
    EXPECT_TRUE(doc.GetSelCommonProperty(gcPROP_COLOR, v));
    EXPECT_EQ(v.Kind, gcPVK_NONE);
    EXPECT_FALSE(doc.IsSingleSelPLineOrArc());
}

TEST_F(DocTest, CadManagerIsMadeOnceWithSystemLayerAndContourStyles)
{
    CCadManager* m = Mgr();
    ASSERT_NE(m, nullptr);
    // A second call must keep the existing manager. Replacing it would invalidate every entity
    // pointer held from the first one.
    m_Doc->CreateCadManager(nullptr);
    EXPECT_EQ(Mgr(), m);
    EXPECT_EQ(m_Doc->GetGemraCadManager(), m);

    CLayer* sys = m_Doc->GetSystemLayer();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->GetEUID(), gcEUID_SYSTEMLAYER);
    // The system layer has a fixed identifier, so a lookup by that identifier must lead to the
    // same object.
    EXPECT_EQ(m->FindEntityByEUID(gcEUID_SYSTEMLAYER), sys);
    EXPECT_TRUE(sys->IGetSystemCreateFlag());
    EXPECT_EQ(sys->GetName(), LoadLangString(1016));
    EXPECT_FLOAT_EQ(sys->GetPenThick(), 100.0f);
    EXPECT_TRUE(CMP_GC_COLOR(sys->GetColor(), tagCOLORSTRUCT::Palette(1)));
    EXPECT_TRUE(sys->IsVisible());
    EXPECT_FALSE(sys->IsFrozen());

    for (bool index : {false, true}) {
        const SContourStyle& s = m_Doc->GetContourStyle(index);
        EXPECT_EQ(s.BrushSymbolEUID, gcEUID_BRUSH_NONBUILDING);
        EXPECT_EQ(static_cast<CBaseEntity*>(m_Doc->GetContourBrushSymbol(index)),
                  m->FindEntityByEUID(gcEUID_BRUSH_NONBUILDING));
        // Until a style names its own pen and layer, the contour getters answer with the manager's
        // currently selected ones.
        EXPECT_EQ(m_Doc->GetContourPenSymbol(index), m->GetPenSymbolSelected());
        EXPECT_EQ(m_Doc->GetContourLayer(index), m->GetLayerSelected());
    }
}

// Loading a drawing replaces every engine object: what the document answers afterwards must be
// objects of the loaded drawing, never the ones the load destroyed.
TEST_F(DocTest, SystemLayerAndContourStylesNameObjectsOfTheLoadedDrawing)
{
    CCadManager source;
    auto* extra = new CLayer(&source);
    extra->SetName(QStringLiteral("Extra"));
    extra->AutoCreateEUID();
    // Makes the extra layer the selected one, so the loaded drawing differs from a fresh one in
    // its current layer as well.
    source.SetSelected(EObjectList::Layers, extra);
    TSmartRef<IStream> stream = CreateMemoryStream();
    source.SaveToStream(TGemraFileFilter{}, {}, {}, nullptr, stream.Get());
    // Saving leaves the stream position at the end of the data; without the rewind the load would
    // find nothing to read.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);

    CCadManager* m = Mgr();
    // Kept for comparing addresses only. After the load this object no longer exists, so the
    // pointer must not be dereferenced.
    const CBaseEntity* before = m_Doc->GetSystemLayer();
    ASSERT_EQ(m->LoadFromStream(TGemraFileFilter{}, {}, {}, nullptr, stream.Get()), gcLOAD_OK);

    CLayer* sys = m_Doc->GetSystemLayer();
    ASSERT_NE(sys, nullptr);
    EXPECT_NE(static_cast<const CBaseEntity*>(sys), before);
    EXPECT_EQ(m->FindEntityByEUID(gcEUID_SYSTEMLAYER), sys);
    EXPECT_FALSE(sys->GetName().isEmpty());
    for (bool index : {false, true}) {
        EXPECT_EQ(static_cast<CBaseEntity*>(m_Doc->GetContourBrushSymbol(index)),
                  m->FindEntityByEUID(gcEUID_BRUSH_NONBUILDING));
        EXPECT_EQ(static_cast<CBaseEntity*>(m_Doc->GetContourPenSymbol(index)), m->FindEntityByEUID(gcEUID_PEN_SOLID));
        CLayer* layer = m_Doc->GetContourLayer(index);
        ASSERT_NE(layer, nullptr);
        // Looking the layer up by its own identifier must return the same object, which proves
        // that it belongs to the loaded drawing and is not a leftover pointer.
        EXPECT_EQ(m->FindEntityByEUID(layer->GetEUID()), layer);
    }
}

TEST_F(DocTest, WindowsAreKeptOnceAndEachGetsMessage1030InOrder)
{
    TRecorderWindow a, b, c;
    m_Doc->AddWindow(&a);
    // Registering the same window again is ignored. A second entry would deliver each notice to it
    // twice.
    m_Doc->AddWindow(&a);
    m_Doc->AddWindow(&b);
    EXPECT_EQ(m_Doc->GetWindowCount(), 2);
    m_Doc->RemoveWindow(&c); // not registered: nothing
    EXPECT_EQ(m_Doc->GetWindowCount(), 2);
    // Registered after the failed removal above, to show that removing an unknown window does not
    // hinder a later registration.
    m_Doc->AddWindow(&c);

    m_Doc->NotifyWindows(DOCCHANGED_FONTS);
    // Posted, not sent: nothing arrives before the event loop runs.
    EXPECT_TRUE(a.received.empty());
    QCoreApplication::sendPostedEvents();
    for (TRecorderWindow* w : {&a, &b, &c}) {
        // Exactly one message, also for the window that was added twice.
        ASSERT_EQ(w->received.size(), 1u);
        EXPECT_EQ(w->received[0].Msg, 1030u);
        EXPECT_EQ(w->received[0].WParam, 0u);
        // DOCCHANGED_FONTS travels in LParam, while WParam stays 0.
        EXPECT_EQ(w->received[0].LParam, 2);
    }

    m_Doc->RemoveWindow(&b);
    m_Doc->NotifyWindows(DOCCHANGED_ALL);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(a.received.size(), 2u);
    // Still the one message from the first round: a removed window gets nothing more.
    EXPECT_EQ(b.received.size(), 1u);
    EXPECT_EQ(c.received.back().LParam, 7);
}

TEST_F(DocTest, AWindowDestroyedWhileRegisteredGetsNothing)
{
    // On the heap, so that it can be destroyed while the document still has it registered.
    auto* w = new TRecorderWindow;
    m_Doc->AddWindow(w);
    delete w;
    m_Doc->NotifyWindows(DOCCHANGED_ALL); // must not touch the deleted window
    QCoreApplication::sendPostedEvents();
    SUCCEED();
}

TEST_F(DocTest, LiveListsAreMadeOnFirstRequestAndRemadeAfterFree)
{
    CVirtualListEntity* points = m_Doc->GetPointList();
    ASSERT_NE(points, nullptr);
    // Repeated requests return the same list until it is freed.
    EXPECT_EQ(m_Doc->GetPointList(), points);
    EXPECT_EQ(points->GetCadManager(), Mgr());
    EXPECT_NE(m_Doc->GetEntityList(), points);
    // From here on the points variable refers to a freed list and must not be used.
    m_Doc->FreePointList();
    m_Doc->FreePointList(); // nothing the second time
    // Checks for a list, not for a different address, because the allocator may reuse the old one.
    EXPECT_NE(m_Doc->GetPointList(), nullptr);
}

TEST_F(DocTest, ModifiedFollowsTheUndoStackAndTheChangedFlag)
{
    // The helper creates the point without a command, so the document still counts as unmodified.
    CEntityPoint* p = NewPoint(1, 1);
    EXPECT_FALSE(m_Doc->IsModified());
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 2, 2, 0));
    EXPECT_TRUE(m_Doc->IsModified());
    // Dropping the history removes the step that marked the document as changed, so the document
    // has to remember the change separately. Otherwise closing after this call could lose work
    // without asking.
    m_Doc->ClearUndo();
    EXPECT_TRUE(m_Doc->IsModified()); // cleared history leaves the document changed
    m_Doc->ClearModified();
    EXPECT_FALSE(m_Doc->IsModified());
    m_Doc->SetModified();
    EXPECT_TRUE(m_Doc->IsModified());
}

TEST_F(DocTest, SelectionOperationsWorkWithinTheFilter)
{
    CEntityPoint* p = NewPoint(0, 0);
    CEntityText* t = NewText(QStringLiteral("a"), 1, 1);
    m_Doc->SelFilter().Switches[5] = false; // texts out of the filter
    // The text is skipped, not unselected later: the count of 1 below covers the point alone.
    m_Doc->SelectAll();
    EXPECT_TRUE(p->ISSelected());
    EXPECT_FALSE(t->ISSelected());
    EXPECT_EQ(m_Doc->GetSelEntityCount(), 1);
    m_Doc->UnselectAll();
    EXPECT_TRUE(m_Doc->IsSelectionEmpty());
}

// ---- selection helpers ----
TEST_F(DocTest, CommonPropertyIgnoresALabelThatDiffersFromItsOwnerWhicheverComesFirst)
{
    // Runs both selection orders, since a comparison that starts from the first selected entity
    // could otherwise take the label's colour as the reference.
    for (bool labelFirst : {false, true}) {
        // The point and label of the previous round stay in the drawing, so they must at least
        // leave the selection.
        m_Doc->UnselectAll();
        CEntityPoint* p = NewPoint(0, 0);
        p->SetColor(tagCOLORSTRUCT::Palette(3));
        CEntityText* label = p->AddLabel(QStringLiteral("L"));
        label->SetColor(tagCOLORSTRUCT::Palette(9));
        if (labelFirst) {
            label->SetSelected(true);
            p->SetSelected(true);
        } else {
            p->SetSelected(true);
            label->SetSelected(true);
        }
        // The owner's colour 3 has to win over the label's 9 in both orders.
        SPropertyValue v;
        EXPECT_TRUE(m_Doc->GetSelCommonProperty(gcPROP_COLOR, v)) << labelFirst;
        EXPECT_EQ(v.Kind, gcPVK_COLOR);
        EXPECT_TRUE(CMP_GC_COLOR(v.Color, tagCOLORSTRUCT::Palette(3))) << labelFirst;
    }
}

TEST_F(DocTest, CommonPropertyOfUnrelatedEntitiesAndOfAPropertyNobodyHas)
{
    CEntityPoint* a = NewPoint(0, 0);
    CEntityPoint* b = NewPoint(1, 0);
    a->SetColor(tagCOLORSTRUCT::Palette(3));
    b->SetColor(tagCOLORSTRUCT::Palette(3));
    a->SetSelected(true);
    b->SetSelected(true);
    SPropertyValue v;
    EXPECT_TRUE(m_Doc->GetSelCommonProperty(gcPROP_COLOR, v));
    b->SetColor(tagCOLORSTRUCT::Palette(4));
    // Colours 3 and 4 disagree, and the false result is the sign that there is no common value.
    EXPECT_FALSE(m_Doc->GetSelCommonProperty(gcPROP_COLOR, v));
    // No entity answers for this property, which counts as agreement on nothing: true, with kind
    // NONE. Callers must look at the kind as well as at the result.
    EXPECT_TRUE(m_Doc->GetSelCommonProperty(99999, v));
    EXPECT_EQ(v.Kind, gcPVK_NONE);
}

TEST_F(DocTest, SingleSelectedCurveExcludesGuideLines)
{
    CEntityPLine* pl = NewPLine({{0, 0}, {1, 1}});
    CEntityPoint* p = NewPoint(0, 0);
    pl->SetSelected(true);
    EXPECT_TRUE(m_Doc->IsSingleSelPLineOrArc());
    // The same polyline, still the single selected entity, stops counting once it is a guide line.
    pl->SetGuideLine(true);
    EXPECT_FALSE(m_Doc->IsSingleSelPLineOrArc());
    pl->SetGuideLine(false);
    // With the guide flag off again, the second selected entity is now the sole reason for the
    // false result.
    p->SetSelected(true);
    EXPECT_FALSE(m_Doc->IsSingleSelPLineOrArc());
}

TEST_F(DocTest, PolygonSelectionAddsOrSubtractsTheLaterPolygons)
{
    for (bool subtract : {false, true}) {
        // A new document for each round, so that entities and selection from the adding round
        // cannot affect the subtracting one.
        m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
        CEntityPoint* inBoth = NewPoint(5, 5);
        CEntityPoint* onlyFirst = NewPoint(1, 1);
        CEntityPoint* outside = NewPoint(50, 50);
        // The first square spans 0 to 10 and holds (1, 1) and (5, 5); the second spans 4 to 6 and
        // holds (5, 5) alone.
        CEntityPLine* first = NewPLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        CEntityPLine* second = NewPLine({{4, 4}, {6, 4}, {6, 6}, {4, 6}}, true);
        // Order matters: the polygon selected first is the base area, and the later one is added
        // to it or cut out of it.
        first->SetSelected(true);
        second->SetSelected(true);
        m_Doc->SelectInsidePolygon(subtract, true);
        // (5, 5) lies in both squares, so it is kept when adding and lost when subtracting.
        EXPECT_EQ(inBoth->ISSelected(), !subtract) << subtract;
        EXPECT_TRUE(onlyFirst->ISSelected()) << subtract;
        EXPECT_FALSE(outside->ISSelected()) << subtract;
        // The polygons that define the area stay selected themselves.
        EXPECT_TRUE(first->ISSelected() && second->ISSelected()) << subtract;
    }
}

TEST_F(DocTest, LabelSelections)
{
    CEntityPoint* p = NewPoint(0, 0);
    CEntityText* label = p->AddLabel(QStringLiteral("L"));
    CEntityText* free = NewText(QStringLiteral("free"), 3, 3);
    CEntityPoint* other = NewPoint(1, 1);

    m_Doc->SelectLabels();
    EXPECT_TRUE(label->ISSelected());
    // SelectLabels also takes texts that have no owner, whereas SelectOnlyLabels below drops them.
    EXPECT_TRUE(free->ISSelected());
    EXPECT_FALSE(other->ISSelected());

    p->SetSelected(true);
    other->SetSelected(true);
    m_Doc->SelectOnlyLabels(); // owners and everything but labels go
    EXPECT_TRUE(label->ISSelected());
    EXPECT_FALSE(p->ISSelected());
    EXPECT_FALSE(free->ISSelected());
    EXPECT_FALSE(other->ISSelected());

    // The selection now holds the label and its owner, so the next call has one entity to drop and
    // one to keep.
    p->SetSelected(true);
    m_Doc->ExcludeLabelsFromSelection();
    EXPECT_FALSE(label->ISSelected());
    EXPECT_TRUE(p->ISSelected());

    // A label selected before its owner, with an unrelated entity after both.
    m_Doc->UnselectAll();
    label->SetSelected(true);
    p->SetSelected(true);
    other->SetSelected(true);
    free->SetSelected(true);
    m_Doc->SelectOnlyLabels();
    EXPECT_TRUE(label->ISSelected());
    EXPECT_FALSE(p->ISSelected());
    EXPECT_FALSE(other->ISSelected());
    EXPECT_FALSE(free->ISSelected());
    // Four entities went in and three neighbours in the selection order had to go, so the count
    // shows that none was passed over.
    EXPECT_EQ(m_Doc->GetSelEntityCount(), 1);
}

TEST(DocumentHelpers, TextMatches)
{
    // With whole set, an occurrence counts if no letter touches it on either side. In "XAB AB" the
    // hit at index 1 fails because of the X before it, and the search has to go on to the hit at
    // index 4. In "XABAB" both hits touch letters, so there is no match. Letter case is ignored in
    // both modes.
    struct Case {
        bool whole;
        const char* text;
        const char* pattern;
        bool expected;
    } cases[] = {
        {true, "XAB AB", "AB", true},  // through the second occurrence
        {true, "ABC", "AB", false},
        {true, "AB", "ab", true},
        {true, "AB-1", "AB", true},    // a sign ends a word
        {true, "XAB", "AB", false},
        {true, "XABAB", "AB", false},
        {false, "XABC", "ab", true},
        {false, "XAC", "AB", false},
        {true, "", "AB", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextMatches(c.whole, QString::fromLatin1(c.text), QString::fromLatin1(c.pattern)), c.expected)
            << c.text << " / " << c.pattern;
}

TEST_F(DocTest, EndsDistanceTakesTheNearestPairOfEnds)
{
    // The nearest ends are (10, 0) and (13, 4), 3 and 4 apart, which gives 5. The other pairs of
    // ends lie further away.
    CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
    CEntityPLine* b = NewPLine({{13, 4}, {40, 40}});
    EXPECT_DOUBLE_EQ(PLineEndsMinDistance(a, b), 5.0);
    EXPECT_DOUBLE_EQ(PLineEndsMinDistance(b, a), 5.0);
    // A missing polyline gives the largest double, so it loses any search for the nearest one.
    EXPECT_EQ(PLineEndsMinDistance(a, nullptr), std::numeric_limits<double>::max());
}

// Polygon selection tests the entities' own geometry: a segment inside the bounds of a diamond
// but outside it does not cross it; a segment across the notch of a U is not wholly inside.
TEST_F(DocTest, PolygonSelectionTestsRealGeometry)
{
    // Lies within the diamond's bounding box of 0 to 20, but the nearest edge is the line x + y =
    // 10 and the sums here are 2 and 6, so the segment stays outside.
    CEntityPLine* outsideDiamond = NewPLine({{1, 1}, {3, 3}});
    // The sum goes from 2 to 18, so this segment crosses that edge at (5, 5).
    CEntityPLine* acrossDiamond = NewPLine({{1, 1}, {9, 9}});
    CEntityPLine* diamond = NewPLine({{0, 10}, {10, 0}, {20, 10}, {10, 20}}, true);
    diamond->SetSelected(true);
    // With the second argument false, an entity that merely crosses the polygon is taken; with
    // true it has to lie wholly inside.
    m_Doc->SelectInsidePolygon(false, false);
    EXPECT_FALSE(outsideDiamond->ISSelected());
    EXPECT_TRUE(acrossDiamond->ISSelected());

    m_Doc->UnselectAll();
    // Moves the second figure 100 to the right, clear of the entities around the diamond.
    const T_POINT2D shift{100, 0};
    auto at = [&](double x, double y) { return T_POINT2D{shift.X + x, shift.Y + y}; };
    // Both ends lie in the arms of the U, but between x = 10 and x = 20 the segment runs through
    // the notch. Testing the vertices alone would wrongly accept it.
    CEntityPLine* acrossNotch = NewPLine({at(5, 25), at(25, 25)});
    CEntityPLine* inArm = NewPLine({at(2, 5), at(5, 28)});
    CEntityPoint* inNotch = NewPoint(shift.X + 15, 25);
    CEntityPLine* u =
        NewPLine({at(0, 0), at(30, 0), at(30, 30), at(20, 30), at(20, 10), at(10, 10), at(10, 30), at(0, 30)}, true);
    u->SetSelected(true);
    m_Doc->SelectInsidePolygon(false, true);
    EXPECT_FALSE(acrossNotch->ISSelected());
    EXPECT_TRUE(inArm->ISSelected());
    EXPECT_FALSE(inNotch->ISSelected());

    // A circle is tested on its curve: a polygon inside it does not cross it, one across its rim
    // does.
    m_Doc->UnselectAll();
    auto* circle = new CEntityArc(Mgr());
    SVertex c;
    c.X = 300;
    c.Y = 300;
    ASSERT_TRUE(circle->MakeBy_Angle(c, 50, 0, 0, false, true));
    circle->AutoCreateEUID();
    // The corners are about 14 from the centre and the radius is 50, so the square never reaches
    // the curve, although it lies well within the circle's bounds.
    CEntityPLine* insideCircle = NewPLine({{290, 290}, {310, 290}, {310, 310}, {290, 310}}, true);
    insideCircle->SetSelected(true);
    m_Doc->SelectInsidePolygon(false, false);
    EXPECT_FALSE(circle->ISSelected());
    // The previous square has to leave the selection, or it would act as the base polygon of the
    // next call.
    m_Doc->UnselectAll();
    // Spans x from 340 to 360, and the rim passes through (350, 300).
    CEntityPLine* acrossRim = NewPLine({{340, 290}, {360, 290}, {360, 310}, {340, 310}}, true);
    acrossRim->SetSelected(true);
    m_Doc->SelectInsidePolygon(false, false);
    EXPECT_TRUE(circle->ISSelected());
}

// Every switch of the selection filter counts, and so does the elevation range.
TEST_F(DocTest, SelectAllHonoursTheWholeSelectionFilter)
{
    CEntityPLine* open = NewPLine({{0, 0}, {1, 1}});
    CEntityPLine* polygon = NewPLine({{0, 0}, {1, 0}, {1, 1}}, true);
    CEntityPLine* guide = NewPLine({{0, 0}, {2, 2}});
    guide->SetGuideLine(true);
    auto* contour = new CEntityPLine(Mgr());
    // The vertices are at elevation 105, so this line passes the range 100 to 120 and fails the
    // range 0 to 100 used at the end.
    contour->AddVertex(gcVERTEXPOS_LAST, 0.0, 0.0, 105.0);
    contour->AddVertex(gcVERTEXPOS_LAST, 5.0, 0.0, 105.0);
    contour->SetCDL(true);
    contour->AutoCreateEUID();
    SVertex c;
    c.X = c.Y = 0;
    auto* circle = new CEntityArc(Mgr());
    ASSERT_TRUE(circle->MakeBy_Angle(c, 5, 0, 0, false, true));
    circle->AutoCreateEUID();
    auto* arc = new CEntityArc(Mgr());
    // Same centre and radius as the circle but open, to show that circles and arcs obey different
    // switches.
    ASSERT_TRUE(arc->MakeBy_Angle(c, 5, 0, 1, false, false));
    arc->AutoCreateEUID();
    CEntityPoint* low = NewPoint(0, 0, 90);
    CEntityPoint* high = NewPoint(0, 0, 110);
    // The full set is compared in each case, so a switch that affects a second kind of entity is
    // noticed too.
    const std::vector<CCadEntity*> all = {open, polygon, guide, contour, circle, arc, low, high};

    struct Case {
        const char* what;
        int off;          // switch turned off, -1 none
        bool range;       // elevation range 100..120 on
        CCadEntity* left; // the entity left unselected, null none
    } cases[] = {
        {"all", -1, false, nullptr},
        {"no polygons", 2, false, polygon},
        {"no open lines", 1, false, open},
        {"no circles", 4, false, circle},
        {"no arcs", 3, false, arc},
        {"no guide lines", 7, false, guide},
        {"no contour lines", 8, false, contour},
        {"elevation 100-120", -1, true, low},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        SSelFilterRecord& f = m_Doc->SelFilter();
        // Starts from the default filter again; otherwise the switch turned off by the previous
        // case would stay off.
        f = SSelFilterRecord{};
        if (k.off >= 0)
            f.Switches[k.off] = false;
        f.ElevationRange = k.range;
        f.ElevationMin = 100;
        f.ElevationMax = 120;
        // Clears the flags of the previous case, which could hide an entity that SelectAll fails
        // to take.
        m_Doc->UnselectAll();
        m_Doc->SelectAll();
        for (CCadEntity* e : all)
            EXPECT_EQ(e->ISSelected(), e != k.left) << int(e->GetObjectID());
    }
    // A contour line outside the range stays out too.
    SSelFilterRecord& f = m_Doc->SelFilter();
    // Back to the default filter with another range: of the three elevations checked, 90 falls
    // within 0 to 100, while 105 and 110 do not.
    f = SSelFilterRecord{};
    f.ElevationRange = true;
    f.ElevationMin = 0;
    f.ElevationMax = 100;
    m_Doc->UnselectAll();
    m_Doc->SelectAll();
    EXPECT_FALSE(contour->ISSelected());
    EXPECT_TRUE(low->ISSelected());
    EXPECT_FALSE(high->ISSelected());
}
