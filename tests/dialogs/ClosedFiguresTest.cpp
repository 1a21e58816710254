// Closed figures from lines: the dialog's states and pick, and the operation on a real document
// with the real planar graph.
#include "app/core/LangSupport.h"
#include "dialogs/ClosedFiguresFromLines.h"
#include "dialogs/FormContorno.h"
#include "document/CommandList.h"
#include "platform/com/ProgressInterface.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/DrawingFingerprint.h"
#include "tests/support/ScriptedInOut.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Walks the drawing and keeps the polylines that are not among the sources. They are told apart by
// pointer, so a test must pass each polyline it drew itself or it would count as a created figure.
std::vector<CEntityPLine*> Figures(CCadManager* m, const std::vector<CEntityPLine*>& sources)
{
    std::vector<CEntityPLine*> out;
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetObjectID() == ECadObjType::PLine &&
            std::find(sources.begin(), sources.end(), static_cast<CEntityPLine*>(e)) == sources.end())
            out.push_back(static_cast<CEntityPLine*>(e));
    return out;
}

// Records the progress calls; asks to stop when told to.
struct TRecordingProgress : IProgressInterface {
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the test's stack, so the counts are fixed and Release must not delete
    // it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetTitle(const char16_t*) override {}
    void SetMessageLineCount(int) override {}
    void SetMessageLine(int, const char16_t*) override {}
    // Counts the calls and, with Stop set, raises the caller's flag from the first one on. The
    // flag pointer may be null, so it is tested before it is written.
    void SetPercent(int, bool* stop) override
    {
        ++Percents;
        if (Stop && stop)
            *stop = true;
    }
    void AddReportLine(int, const char16_t*) override {}
    void Begin() override {}
    void End() override {}
    void Suspend() override {}
    void Resume() override {}
    void SetMarquee(bool) override {}
    bool GetMarquee() override { return false; }
    bool IsHidden() override { return true; }
    int Percents = 0;
    bool Stop = false;
};
} // namespace

class ClosedFiguresTest : public DocTest {
protected:
    // Two rectangles crossing in a common square 5..10 x 5..10.
    std::vector<CEntityPLine*> TwoRectangles()
    {
        // Both rectangles have area 100. They are selected because the operation receives the
        // document and no list of lines. Only the first gets a colour, which lets a test see
        // whether a side of a figure kept the look of its line.
        CEntityPLine* a = NewPLine({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        CEntityPLine* b = NewPLine({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, true);
        a->SetColor(tagCOLORSTRUCT::Palette(3));
        a->SetSelected(true, false);
        b->SetSelected(true, false);
        return {a, b};
    }
};

TEST_F(ClosedFiguresTest, CrossingRectanglesGiveTheFacesOfEachMode)
{
    struct Case {
        int Mode;
        double X, Y;
        std::vector<double> Areas;
    };
    // Mode 1 gives each face: the common square of 25 and two remainders of 100 - 25 = 75. Mode 2
    // gives the face around the point, and (7, 7) lies in the common square. Mode 3 gives the
    // outline, 100 + 100 - 25 = 175. Mode 0 creates nothing.
    const Case cases[] = {{1, 0, 0, {25, 75, 75}}, {2, 7, 7, {25}}, {3, 0, 0, {175}}, {0, 0, 0, {}}};
    for (const Case& c : cases) {
        // Runs the fixture's set-up again for each mode, so that the figures and undo steps of the
        // previous mode do not enter the counts.
        SetUp();
        const std::vector<CEntityPLine*> src = TwoRectangles();
        // Taken after the sources are drawn and before the operation, so it is the state that undo
        // has to bring back.
        const QString before = DrawingFingerprint(Mgr());
        TRecordingProgress progress;
        const SClosedFiguresResult r = CreateClosedFiguresFromLines(m_Doc.get(), c.X, c.Y, c.Mode, false, false, &progress);
        std::vector<double> areas;
        for (CEntityPLine* f : Figures(Mgr(), src)) {
            EXPECT_TRUE(f->IsClosed());
            // The expected areas are whole numbers; rounding lets the vectors be compared exactly,
            // and the sort below makes the order of creation irrelevant.
            areas.push_back(std::round(f->GetArea()));
        }
        std::sort(areas.begin(), areas.end());
        EXPECT_EQ(areas, c.Areas) << "mode " << c.Mode;
        EXPECT_EQ(r.Created, int(c.Areas.size()));
        EXPECT_FALSE(r.Interrupted);
        if (!c.Areas.empty()) {
            // The operation is one undo step however many figures it creates, three in mode 1, and
            // leaves no step when it creates none.
            EXPECT_EQ(m_Doc->GetUndoCount(), 1);
            EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
        } else {
            EXPECT_EQ(m_Doc->GetUndoCount(), 0);
        }
    }
}

TEST_F(ClosedFiguresTest, SidesKeepTheirLinesLookUnlessTheDefaultsAreAsked)
{
    for (bool defaults : {false, true}) {
        SetUp();
        const std::vector<CEntityPLine*> src = TwoRectangles();
        // The outline of mode 3 runs along sides of both rectangles, so the first one's colour
        // must turn up on some side when looks are kept. A null progress is accepted.
        CreateClosedFiguresFromLines(m_Doc.get(), 0, 0, 3, defaults, defaults, nullptr);
        const std::vector<CEntityPLine*> figs = Figures(Mgr(), src);
        ASSERT_EQ(figs.size(), 1u);
        bool red = false;
        for (const CCadVertex* v = figs[0]->VertexAt(0); v; v = v->Next) {
            red = red || v->Color.Packed() == tagCOLORSTRUCT::Palette(3).Packed();
            if (defaults) {
                EXPECT_EQ(v->Color.kind, gcCOLOR_ASENTITY);
                EXPECT_EQ(v->Thick, 0.0f);
            }
        }
        EXPECT_EQ(red, !defaults);
    }
}

TEST_F(ClosedFiguresTest, PointReferencesOnlyAtOriginalVerticesAndContourHeightsKept)
{
    // The first polyline lies at height 3 and has one vertex tied to a point entity, at (0, 0).
    // The test follows that tie and the height into the new figures.
    CEntityPoint* corner = NewPoint(0, 0, 3);
    auto* a = new CEntityPLine(Mgr());
    a->AddVertex(gcVERTEXPOS_LAST, corner);
    a->AddVertex(gcVERTEXPOS_LAST, 10, 0, 3);
    a->AddVertex(gcVERTEXPOS_LAST, 10, 10, 3);
    a->AddVertex(gcVERTEXPOS_LAST, 0, 10, 3);
    a->SetClosed(true);
    a->SetCDL(true);
    a->AutoCreateEUID();
    // Crosses the square at x = 5 and sticks out by 5 at both ends. The loose ends bound no face,
    // so two figures result, one on each side.
    CEntityPLine* b = NewPLine({{5, -5}, {5, 15}});
    a->SetSelected(true, false);
    b->SetSelected(true, false);
    CreateClosedFiguresFromLines(m_Doc.get(), 0, 0, 1, false, false, nullptr);
    const std::vector<CEntityPLine*> figs = Figures(Mgr(), {a, b});
    ASSERT_EQ(figs.size(), 2u);
    // One reference in total: only the left figure has the corner (0, 0), and the new vertices at
    // (5, 0) and (5, 10) must not be tied to a point.
    int refs = 0;
    for (CEntityPLine* f : figs)
        for (const CCadVertex* v = f->VertexAt(0); v; v = v->Next) {
            if (v->Point) {
                ++refs;
                EXPECT_EQ(v->Point, corner);
            }
            if (std::fabs(v->X - 5) < 1e-9 && (std::fabs(v->Y) < 1e-9 || std::fabs(v->Y - 10) < 1e-9))
                EXPECT_DOUBLE_EQ(v->GetZ(), 3); // the contour line's own height at the crossing
        }
    EXPECT_EQ(refs, 1);
}

TEST_F(ClosedFiguresTest, AStoppedSearchKeepsTheFiguresFound)
{
    const std::vector<CEntityPLine*> src = TwoRectangles();
    TRecordingProgress progress;
    progress.Stop = true;
    const SClosedFiguresResult r = CreateClosedFiguresFromLines(m_Doc.get(), 0, 0, 1, false, false, &progress);
    // Whether progress is reported at all is left open, so Interrupted is compared with the calls
    // seen and not with a fixed value. In both cases Created must match the figures really in the
    // drawing.
    EXPECT_EQ(r.Interrupted, progress.Percents > 0);
    EXPECT_EQ(int(Figures(Mgr(), src).size()), r.Created);
}

TEST_F(ClosedFiguresTest, DialogTakesThePointFromThePickOnly)
{
    TScriptedInOut io;
    TFormContorno d;
    d.SetInOut(&io);
    d.SetDocument(m_Doc.get());
    EXPECT_TRUE(d.rbGeneraTutto->isChecked());
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_FALSE(d.btnPick->isEnabled());
    EXPECT_TRUE(d.PuntoEst->isReadOnly());
    // In this mode the dialog needs a point, so OK stays disabled until a pick succeeds.
    d.rbDaPuntoInterno->setChecked(true);
    EXPECT_TRUE(d.btnPick->isEnabled());
    EXPECT_FALSE(d.btnOk->isEnabled());
    d.PickPoint(); // cancelled
    EXPECT_FALSE(d.btnOk->isEnabled());
    // No point was scripted, so the pick came back empty, but the user had still been prompted
    // once.
    EXPECT_EQ(io.Prompts, QStringList{LoadLangString(561)});
    io.Points = {{7, 8, 0}};
    d.PickPoint();
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_EQ(d.GetMode(), 2);
    EXPECT_DOUBLE_EQ(d.GetPointX(), 7);
    // Changing the mode does not drop the picked point: y is still 8 although mode 1 was chosen
    // after the pick.
    d.rbGeneraTutto->setChecked(true);
    EXPECT_EQ(d.GetMode(), 1);
    EXPECT_DOUBLE_EQ(d.GetPointY(), 8);
    d.rbBounding->setChecked(true);
    EXPECT_EQ(d.GetMode(), 3);
    EXPECT_TRUE(d.btnOk->isDefault());
}
