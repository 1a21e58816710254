#include "tests/document/DocTestFixture.h"

#include "app/LangSupport.h"
#include "document/CmdToggles.h"
#include "document/CommandList.h"
#include "document/VirtualListEntity.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/Layer.h"
#include "platform/fieldbook/FieldBook.h"

#include <QCoreApplication>

#include <limits>

TEST(DocumentDefaults, NewDocumentHasTheDesignedFieldsAndAnswersNeutrallyWithoutManager)
{
    UseBuildMessageFiles();
    CDocument doc(nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(doc.GetKind(), 2);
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
    SPropertyValue v = SPropertyValue::FromInt(5);
    EXPECT_TRUE(doc.GetSelCommonProperty(gcPROP_COLOR, v));
    EXPECT_EQ(v.Kind, gcPVK_NONE);
    EXPECT_FALSE(doc.IsSingleSelPLineOrArc());
}

TEST_F(DocTest, CadManagerIsMadeOnceWithSystemLayerAndContourStyles)
{
    CCadManager* m = Mgr();
    ASSERT_NE(m, nullptr);
    m_Doc->CreateCadManager(nullptr);
    EXPECT_EQ(Mgr(), m);
    EXPECT_EQ(m_Doc->GetGemraCadManager(), m);

    CLayer* sys = m_Doc->GetSystemLayer();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->GetEUID(), gcEUID_SYSTEMLAYER);
    EXPECT_EQ(m->FindEntityByEUID(gcEUID_SYSTEMLAYER), sys);
    EXPECT_TRUE(sys->IGetSystemCreateFlag());
    EXPECT_EQ(sys->GetName(), LoadLangString(1016));
    EXPECT_FLOAT_EQ(sys->GetPenThick(), 100.0f);
    EXPECT_TRUE(CMP_GC_COLOR(sys->GetColor(), tagCOLORSTRUCT::Palette(1)));
    EXPECT_TRUE(sys->IsVisible());
    EXPECT_FALSE(sys->IsFrozen());

    for (bool index : {false, true}) {
        const SContourStyle& s = m_Doc->GetContourStyle(index);
        EXPECT_EQ(static_cast<CBaseEntity*>(s.BrushSymbol), m->FindEntityByEUID(gcEUID_BRUSH_NONBUILDING));
        EXPECT_EQ(s.PenSymbol, m->GetPenSymbolSelected());
        EXPECT_EQ(s.Layer, m->GetLayerSelected());
    }
}

TEST_F(DocTest, WindowsAreKeptOnceAndEachGetsMessage1030InOrder)
{
    TRecorderWindow a, b, c;
    m_Doc->AddWindow(&a);
    m_Doc->AddWindow(&a);
    m_Doc->AddWindow(&b);
    EXPECT_EQ(m_Doc->GetWindowCount(), 2);
    m_Doc->RemoveWindow(&c); // not registered: nothing
    EXPECT_EQ(m_Doc->GetWindowCount(), 2);
    m_Doc->AddWindow(&c);

    m_Doc->NotifyWindows(DOCCHANGED_FONTS);
    // Posted, not sent: nothing arrives before the event loop runs.
    EXPECT_TRUE(a.received.empty());
    QCoreApplication::sendPostedEvents();
    for (TRecorderWindow* w : {&a, &b, &c}) {
        ASSERT_EQ(w->received.size(), 1u);
        EXPECT_EQ(w->received[0].Msg, 1030u);
        EXPECT_EQ(w->received[0].WParam, 0u);
        EXPECT_EQ(w->received[0].LParam, 2);
    }

    m_Doc->RemoveWindow(&b);
    m_Doc->NotifyWindows(DOCCHANGED_ALL);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(a.received.size(), 2u);
    EXPECT_EQ(b.received.size(), 1u);
    EXPECT_EQ(c.received.back().LParam, 7);
}

TEST_F(DocTest, AWindowDestroyedWhileRegisteredGetsNothing)
{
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
    EXPECT_EQ(m_Doc->GetPointList(), points);
    EXPECT_EQ(points->GetCadManager(), Mgr());
    EXPECT_NE(m_Doc->GetEntityList(), points);
    m_Doc->FreePointList();
    m_Doc->FreePointList(); // nothing the second time
    EXPECT_NE(m_Doc->GetPointList(), nullptr);
}

TEST_F(DocTest, ModifiedFollowsTheUndoStackAndTheChangedFlag)
{
    CEntityPoint* p = NewPoint(1, 1);
    EXPECT_FALSE(m_Doc->IsModified());
    m_Doc->AddCommand(new CCmdPointSetPosition(p, 2, 2, 0));
    EXPECT_TRUE(m_Doc->IsModified());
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
    for (bool labelFirst : {false, true}) {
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
    EXPECT_FALSE(m_Doc->GetSelCommonProperty(gcPROP_COLOR, v));
    EXPECT_TRUE(m_Doc->GetSelCommonProperty(99999, v));
    EXPECT_EQ(v.Kind, gcPVK_NONE);
}

TEST_F(DocTest, SingleSelectedCurveExcludesGuideLines)
{
    CEntityPLine* pl = NewPLine({{0, 0}, {1, 1}});
    CEntityPoint* p = NewPoint(0, 0);
    pl->SetSelected(true);
    EXPECT_TRUE(m_Doc->IsSingleSelPLineOrArc());
    pl->SetGuideLine(true);
    EXPECT_FALSE(m_Doc->IsSingleSelPLineOrArc());
    pl->SetGuideLine(false);
    p->SetSelected(true);
    EXPECT_FALSE(m_Doc->IsSingleSelPLineOrArc());
}

TEST_F(DocTest, PolygonSelectionAddsOrSubtractsTheLaterPolygons)
{
    for (bool subtract : {false, true}) {
        m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
        CEntityPoint* inBoth = NewPoint(5, 5);
        CEntityPoint* onlyFirst = NewPoint(1, 1);
        CEntityPoint* outside = NewPoint(50, 50);
        CEntityPLine* first = NewPLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        CEntityPLine* second = NewPLine({{4, 4}, {6, 4}, {6, 6}, {4, 6}}, true);
        first->SetSelected(true);
        second->SetSelected(true);
        m_Doc->SelectInsidePolygon(subtract, true);
        EXPECT_EQ(inBoth->ISSelected(), !subtract) << subtract;
        EXPECT_TRUE(onlyFirst->ISSelected()) << subtract;
        EXPECT_FALSE(outside->ISSelected()) << subtract;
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
    EXPECT_TRUE(free->ISSelected());
    EXPECT_FALSE(other->ISSelected());

    p->SetSelected(true);
    other->SetSelected(true);
    m_Doc->SelectOnlyLabels(); // owners and everything but labels go
    EXPECT_TRUE(label->ISSelected());
    EXPECT_FALSE(p->ISSelected());
    EXPECT_FALSE(free->ISSelected());
    EXPECT_FALSE(other->ISSelected());

    p->SetSelected(true);
    m_Doc->ExcludeLabelsFromSelection();
    EXPECT_FALSE(label->ISSelected());
    EXPECT_TRUE(p->ISSelected());
}

TEST(DocumentHelpers, TextMatches)
{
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
    CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
    CEntityPLine* b = NewPLine({{13, 4}, {40, 40}});
    EXPECT_DOUBLE_EQ(PLineEndsMinDistance(a, b), 5.0);
    EXPECT_DOUBLE_EQ(PLineEndsMinDistance(b, a), 5.0);
    EXPECT_EQ(PLineEndsMinDistance(a, nullptr), std::numeric_limits<double>::max());
}
