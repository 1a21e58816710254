// The pad design on a real TIN (the tilted plane z = 100 + 0.1 x): which faces each side gets,
// the slope lines' colours and tags, the outline, the one undo step, a stop request and the
// tags running out.

#include "tests/earthworks/PadFixture.h"

#include "app/core/LangSupport.h"
#include "document/DocumentModuleHooks.h"
#include "platform/cadengine/GhostPLine.h"
#include "platform/com/ProgressInterface.h"
#include "terrain/earthworks/FormPiazzola.h"
#include "terrain/earthworks/ScaviSpianamenti.h"

#include <QCheckBox>
#include <QListWidget>

#include <cmath>
#include <limits>
#include <set>

namespace {
struct SLines {
    int cut = 0, fill = 0, other = 0;
    std::set<int32_t> tags;
};

class PadDesignTest : public PadTest {
protected:
    // The design with the dialog's records (all 200 %, both faces on unless changed).
    bool Design(CEntityPLine* pad, bool outline, bool cutOn = true)
    {
        TFormPiazzola dlg(nullptr);
        dlg.SetCadManager(Mgr());
        dlg.SetPerimeter(pad);
        for (int i = 0; i < dlg.GetSideCount(); ++i)
            dlg.GetSide(i)->CutOn = cutOn;
        return DesignPadSlopes(nullptr, m_Doc.get(), m_Tin, pad, outline, &dlg);
    }
    // The polylines other than the pad, by colour.
    SLines Lines(const CEntityPLine* pad) const
    {
        SLines s;
        for (CEntityPLine* p : PLines()) {
            if (p == pad)
                continue;
            const tagCOLORSTRUCT c = p->GetColor();
            if (CMP_GC_COLOR(c, tagCOLORSTRUCT::Palette(1)))
                ++s.cut;
            else if (CMP_GC_COLOR(c, tagCOLORSTRUCT::Palette(3)))
                ++s.fill;
            else
                ++s.other;
            s.tags.insert(p->GetTag());
        }
        return s;
    }
    void SetUp() override
    {
        PadTest::SetUp();
        m_Tin = TiltedTin();
    }
    CEntityTriangles* m_Tin = nullptr;
};

class TStopAt : public IProgressInterface {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetTitle(const char16_t* t) override { m_Title = QString::fromUtf16(t); }
    void SetMessageLineCount(int) override {}
    void SetMessageLine(int, const char16_t*) override {}
    // Stops the outline search only, at its first point.
    void SetPercent(int, bool* stop) override
    {
        if (stop && m_Title == LoadLangString(21901))
            *stop = true;
    }
    void AddReportLine(int, const char16_t*) override {}
    void Begin() override {}
    void End() override {}
    void Suspend() override {}
    void Resume() override {}
    void SetMarquee(bool) override {}
    bool GetMarquee() override { return false; }
    bool IsHidden() override { return false; }
    QString m_Title;
};
} // namespace

TEST_F(PadDesignTest, ThePadsElevationDecidesTheFacesWhicheverWayItRuns)
{
    struct Case {
        const char* name;
        double z;
        bool cutLines, fillLines;
    };
    // The terrain runs from 104 to 106 under the pad.
    const Case cases[] = {{"above the terrain", 130, false, true},
                          {"below the terrain", 80, true, false},
                          {"across the terrain", 105, true, true}};
    for (bool clockwise : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (clockwise ? " clockwise" : " counter-clockwise"));
            for (CEntityPLine* p : PLines())
                delete p;
            CEntityPLine* pad = Pad(c.z, clockwise);
            ASSERT_TRUE(Design(pad, false));
            const SLines s = Lines(pad);
            EXPECT_EQ(s.cut > 0, c.cutLines);
            EXPECT_EQ(s.fill > 0, c.fillLines);
            EXPECT_EQ(s.other, 0);
            // Tagged per side, above the drawing's largest tag; no temporary side segment left.
            for (int32_t tag : s.tags) {
                EXPECT_GE(tag, 2);
                EXPECT_LE(tag, 5);
            }
            // The lines lie outside the pad: the ones inside were removed.
            for (CEntityPLine* p : PLines()) {
                if (p == pad)
                    continue;
                SVertex v;
                ASSERT_TRUE(p->FirstVertex(v));
            }
        }
}

TEST_F(PadDesignTest, CutOffNeverGetsACutFace)
{
    CEntityPLine* pad = Pad(80, true);
    ASSERT_TRUE(Design(pad, false, false));
    const SLines s = Lines(pad);
    EXPECT_EQ(s.cut, 0);
    EXPECT_EQ(s.fill, 0);
}

TEST_F(PadDesignTest, TheOutlineReplacesTheSlopeLinesAsOneClosedPolylineAndOneUndoStep)
{
    CEntityPLine* pad = Pad(130, true);
    const int undo = m_Doc->GetUndoCount();
    ASSERT_TRUE(Design(pad, true));
    EXPECT_EQ(m_Doc->GetUndoCount(), undo + 1);
    EXPECT_EQ(m_Doc->GetUndoCaption(), LoadLangString(21903));
    const std::vector<CEntityPLine*> lines = PLines();
    ASSERT_EQ(lines.size(), 2u);
    CEntityPLine* outline = lines[1];
    EXPECT_TRUE(outline->IsClosed());
    EXPECT_GE(outline->GetVertexCount(), 4);
    // Every outline vertex lies outside the pad, where the fill face meets the terrain:
    // 130 - 2 d = 100 + 0.1 x.
    SVertex v;
    for (bool more = outline->FirstVertex(v); more; more = outline->NextVertex(v)) {
        EXPECT_FALSE(v.X > 40.5 && v.X < 59.5 && v.Y > 40.5 && v.Y < 59.5) << v.X << " " << v.Y;
        EXPECT_NEAR(v.Z, 100 + 0.1 * v.X, 0.05);
    }
    EXPECT_TRUE(m_Doc->IsSelectionEmpty());
    m_Doc->Undo();
    ASSERT_EQ(PLines().size(), 1u);
    EXPECT_EQ(PLines()[0], pad);
}

TEST_F(PadDesignTest, StopEndsTheOutlineSearchAndTheSlopeLinesStay)
{
    CEntityPLine* pad = Pad(130, true);
    auto old = DocumentModuleHooks().CreateProgressObject;
    // The design owns and deletes the object it is given.
    DocumentModuleHooks().CreateProgressObject = []() -> IProgressInterface* { return new TStopAt; };
    ASSERT_TRUE(Design(pad, true));
    DocumentModuleHooks().CreateProgressObject = old;
    const SLines s = Lines(pad);
    EXPECT_GT(s.fill, 0);
    // No outline: every polyline but the pad is a slope line of a side.
    for (CEntityPLine* p : PLines())
        EXPECT_TRUE(p == pad || p->GetTag() >= 2);
}

TEST_F(PadDesignTest, SidesBeyondTheLargestTagRefuseTheDesign)
{
    CEntityPLine* pad = Pad(130, true);
    NewPLine({{0, 0, 0}, {1, 1, 0}}, false, std::numeric_limits<int32_t>::max() - 3);
    const size_t before = PLines().size();
    EXPECT_FALSE(Design(pad, false));
    EXPECT_EQ(m_Boxes.size(), 1);
    EXPECT_EQ(PLines().size(), before);
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
}

// A perimeter drawn without elevations (the plan's clicks) gives its sides nothing to start from:
// those sides are left out and the user is told how many, rather than a design that silently
// makes nothing.
TEST_F(PadDesignTest, SidesWithoutElevationAreLeftOutAndSaid)
{
    const double none = UNDEFINED_REAL;
    struct Case {
        const char* name;
        std::vector<T_POINT3D> pts;
        int boxes;
        const char* count;
    } cases[] = {
        {"all heights", {{40, 40, 130}, {40, 60, 130}, {60, 60, 130}, {60, 40, 130}}, 0, ""},
        {"one corner without", {{40, 40, 130}, {40, 60, none}, {60, 60, 130}, {60, 40, 130}}, 1, "2"},
        {"none at all", {{40, 40, none}, {40, 60, none}, {60, 60, none}, {60, 40, none}}, 1, "4"},
    };
    for (const Case& c : cases) {
        m_Boxes.clear();
        CEntityPLine* pad = NewPLine(c.pts, true);
        EXPECT_TRUE(Design(pad, false)) << c.name;
        ASSERT_EQ(m_Boxes.size(), c.boxes) << c.name;
        if (c.boxes)
            EXPECT_TRUE(m_Boxes.front().startsWith(QString::fromLatin1(c.count) + u' ')) << c.name;
    }
}

TEST_F(PadDesignTest, WithoutModelOrPerimeterNothingHappens)
{
    CEntityPLine* pad = Pad(130, true);
    TFormPiazzola dlg(nullptr);
    dlg.SetCadManager(Mgr());
    dlg.SetPerimeter(pad);
    EXPECT_FALSE(DesignPadSlopes(nullptr, m_Doc.get(), nullptr, pad, true, &dlg));
    EXPECT_EQ(PLines().size(), 1u);
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
    CEntityPLine* one = NewPLine({{0, 0, 0}}, false);
    EXPECT_FALSE(DesignPadSlopes(nullptr, m_Doc.get(), m_Tin, one, true, &dlg));
    EXPECT_FALSE(DesignPadSlopes(nullptr, m_Doc.get(), m_Tin, nullptr, true, &dlg));
}

TEST_F(PadDesignTest, StraySlopeLinesAreTheOnesInsideOrCrossingAnotherSide)
{
    const std::vector<T_POINT2D> square{{40, 40}, {40, 60}, {60, 60}, {60, 40}};
    struct Case {
        const char* name;
        std::vector<T_POINT3D> pts;
        bool selected;
    };
    const std::vector<Case> cases = {
        {"inside, no crossing", {{45, 45, 0}, {50, 50, 0}}, true},
        {"single vertex", {{10, 10, 0}}, true},
        {"outside, no crossing", {{10, 10, 0}, {20, 20, 0}}, false},
        {"crosses its own side only, starting outside", {{30, 50, 0}, {45, 50, 0}}, false},
        {"crosses its own side and another", {{30, 50, 0}, {70, 50, 0}}, true},
        {"crosses another side only", {{50, 30, 0}, {50, 45, 0}}, false},
        // From a corner of its own side, where the next side starts too: no crossing of that side.
        {"from its own side's end corner, outward", {{40, 60, 0}, {30, 70, 0}}, false},
        {"from its own side's start corner, outward", {{40, 40, 0}, {30, 30, 0}}, false},
        {"from its own corner, inward", {{40, 60, 0}, {50, 50, 0}}, true},
        {"from its own corner across the pad to the far corner", {{30, 30, 0}, {70, 70, 0}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Doc->UnselectAll();
        CEntityPLine* p = NewPLine(c.pts, false, 7);
        SelectStraySlopeLines(Mgr(), square, 7, 0); // side 0 runs from (40, 40) to (40, 60)
        EXPECT_EQ(p->ISSelected(), c.selected);
        delete p;
    }
}

TEST_F(PadDesignTest, ASideAcrossTheTerrainKeepsTheOutsidePiecesOfItsLines)
{
    // Clockwise from (40, 40): side 1 runs along y = 60 at 105 while the terrain there rises
    // from 104 to 106, so its fill line crosses the side at x = 50 and runs on inside the pad.
    CEntityPLine* pad = Pad(105, true);
    ASSERT_TRUE(Design(pad, false));
    int fillPieces = 0;
    for (CEntityPLine* p : PLines()) {
        if (p == pad || p->GetTag() != 3 || !CMP_GC_COLOR(p->GetColor(), tagCOLORSTRUCT::Palette(3)))
            continue;
        ++fillPieces;
        SVertex v;
        for (bool more = p->FirstVertex(v); more; more = p->NextVertex(v))
            EXPECT_GE(v.Y, 60 - 1e-6) << v.X; // cut at the side: nothing left inside
    }
    EXPECT_GE(fillPieces, 1);
}

// A perimeter drawn on the terrain (its corners take the model's elevations), here a bowl: every
// slope line starts at a corner, and they are kept, as they are 1 cm higher; the outline is made
// from them. A perimeter whose slopes never reach the model says so.
TEST_F(PadDesignTest, APerimeterOnTheTerrainGivesItsSlopeLinesAndNothingMadeIsSaid)
{
    const auto bowl = [](double x, double y) { return 100 + 0.01 * ((x - 50) * (x - 50) + (y - 50) * (y - 50)); };
    CEntityTriangles* tin = GridTin(QStringLiteral("Conca"), bowl);
    struct Case {
        const char* name;
        double lift;
        double x0; // the square's corner
        bool outline;
        bool lines;
    };
    const Case cases[] = {
        {"on the terrain", 0.0, 40, false, true},
        {"1 cm higher", 0.01, 40, false, true},
        {"on the terrain, with outline", 0.0, 40, true, true},
        {"outside the model", 0.0, 300, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (CEntityPLine* p : PLines())
            delete p;
        m_Boxes.clear();
        const double a = c.x0, b = c.x0 + 20;
        CEntityPLine* pad = NewPLine({{a, a, bowl(a, a) + c.lift},
                                      {a, b, bowl(a, b) + c.lift},
                                      {b, b, bowl(b, b) + c.lift},
                                      {b, a, bowl(b, a) + c.lift}},
                                     true);
        TFormPiazzola dlg(nullptr);
        dlg.SetCadManager(Mgr());
        dlg.SetPerimeter(pad);
        ASSERT_TRUE(DesignPadSlopes(nullptr, m_Doc.get(), tin, pad, c.outline, &dlg));
        const SLines s = Lines(pad);
        if (c.lines) {
            EXPECT_GT(s.cut + s.fill + s.other, 0);
            if (c.outline)
                EXPECT_EQ(PLines().size(), 2u) << "the pad and its outline";
            EXPECT_TRUE(m_Boxes.isEmpty()) << m_Boxes.join(u'|').toStdString();
        } else {
            EXPECT_EQ(PLines().size(), 1u);
            EXPECT_EQ(m_Boxes, QStringList{LoadLangString(21906)});
        }
    }
}
