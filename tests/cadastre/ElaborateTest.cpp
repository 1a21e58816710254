/*
 * Draws parcels in the map drawing and red lines in the proposal drawing, runs ElaborateProposal,
 * and checks the faces the lines cut. Grid lays out the input; Count sorts what the proposal
 * drawing then holds into closed parcels, open lines and points. A message hook gathers the texts
 * shown and answers OK, so no box waits for a user. The hook outlives a single test, so SetUp
 * saves the earlier one and TearDown puts it back.
 */
#include "cadastre/ParcelData.h"
#include "platform/ui/MessageBox.h"
#include "tests/cadastre/CadastreFixture.h"

#include <QStringList>

namespace {

class ElaborateTest : public CadastreTest {
protected:
    void SetUp() override
    {
        CadastreTest::SetUp();
        AddCadastreSymbols();
        m_Old = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
        m_Map = AddDrawing(kDrawingEstratto);
        m_Prop = AddDrawing(kDrawingProposta);
    }
    void TearDown() override { SetMsgBoxHook(m_Old); }
    // n x n parcels of 10 m, SUP_CENS 100 each, and a red line across row `row`.
    void Grid(int n, int row)
    {
        // i counts columns and j rows, so codes run up each column: with n = 4, column 0 holds P1
        // to P4, and P2 lies at y 10 to 20.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double x = i * 10, y = j * 10;
                CEntityPLine* p = NewParcel({{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}}, m_Map,
                                            QStringLiteral("P%1").arg(i * n + j + 1));
                SDatiParticellaCatasto d;
                d.SUP_CENS = 100;
                SetDatiParticellaCatasto(p, &d, true);
            }
        auto* red = new CEntityPLine(Mgr());
        // The line runs half-way up the row and 5 m past the grid at both ends. For row 1 of 4
        // that is y = 15 from x = -5 to 45, so it crosses the outer sides too.
        red->AddVertex(gcVERTEXPOS_LAST, -5, row * 10 + 5, 0);
        red->AddVertex(gcVERTEXPOS_LAST, n * 10 + 5, row * 10 + 5, 0);
        for (int i = 0; i < 2; ++i)
            red->VertexAt(i)->Color = tagCOLORSTRUCT::Rgb(255, 0, 0);
        red->AutoCreateEUID();
        red->SetDrawing(m_Prop);
    }
    struct TCounts {
        int parcels = 0, lines = 0, points = 0;
        double supCens = 0;
    };
    TCounts Count() const
    {
        TCounts c;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e)) {
            // The map's own parcels stay where they are and must not be counted with the faces
            // made in the proposal.
            if (e->GetDrawing() != m_Prop)
                continue;
            if (e->GetObjectID() == ECadObjType::Point)
                ++c.points;
            if (e->GetObjectID() != ECadObjType::PLine)
                continue;
            // Being closed is all that tells a face from a red line here.
            if (static_cast<CEntityPLine*>(e)->IsClosed()) {
                ++c.parcels;
                SDatiParticellaCatasto d;
                GetDatiParticellaCatasto(e, &d);
                c.supCens += d.SUP_CENS;
            } else {
                ++c.lines;
            }
        }
        return c;
    }
    CDrawing* m_Map = nullptr;
    CDrawing* m_Prop = nullptr;
    QStringList m_Boxes;
    TMsgBoxHook m_Old;
};

TEST_F(ElaborateTest, ARedRowSplitsItsParcelsAndOneUndoTakesAllBack)
{
    Grid(4, 1);
    CCatastoObject obj(m_Doc.get());
    obj.ElaborateProposal(nullptr);
    const TCounts c = Count();
    // The line halves the 4 parcels of row 1 and leaves the other 12 whole: 12 + 8 = 20.
    EXPECT_EQ(c.parcels, 20);
    EXPECT_EQ(c.lines, 0);
    // The line meets the vertical sides at x = 0, 10, 20, 30 and 40.
    EXPECT_EQ(c.points, 5);
    // The two halves share out the SUP_CENS of their mother, so the sum stays 16 x 100.
    EXPECT_NEAR(c.supCens, 1600.0, 1e-6);
    EXPECT_TRUE(obj.m_bHasProposal);
    EXPECT_EQ(Mgr()->GetSelEntityCount(), 0);
    ASSERT_FALSE(m_Boxes.isEmpty());
    EXPECT_TRUE(m_Boxes.back().contains(QStringLiteral("20"))) << m_Boxes.back().toStdString();
    // Each face is named after its mother, the first one in a mother "$1".
    bool named = false;
    for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
        named = named || (e->GetDrawing() == m_Prop && e->GetCode() == QStringLiteral("P2$1"));
    EXPECT_TRUE(named);
    m_Doc->Undo();
    const TCounts back = Count();
    EXPECT_EQ(back.parcels, 0);
    EXPECT_EQ(back.lines, 1);
    EXPECT_EQ(back.points, 0);
}

TEST_F(ElaborateTest, RedLinesAlongParcelBoundariesLoseNoParcel)
{
    // The survey's lines often run along the map's own boundaries: then every parcel stays one
    // face, whichever side of the line it lies on.
    for (const double off : {0.0, 1e-9}) {
        // A second SetUp() would save this test's own hook in m_Old, and TearDown would then put
        // that one back, so only the document is made anew. Both drawing pointers must follow,
        // since they still point into the former document.
        m_Doc = NewDocument();
        m_Doc->CreateCadManager(nullptr);
        AddCadastreSymbols();
        m_Map = AddDrawing(kDrawingEstratto);
        m_Prop = AddDrawing(kDrawingProposta);
        Grid(4, 1);
        // Moves the line of Grid from y = 15 onto the boundary y = 20. This has to come before the
        // second line is added, while the first is the only polyline in the proposal.
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (e->GetDrawing() == m_Prop && e->GetObjectID() == ECadObjType::PLine) {
                auto* red = static_cast<CEntityPLine*>(e);
                // With 1e-9 the line starts just above y = 20, ends just below it and crosses the
                // boundary at x = 20. A sliver taken for a face would push the count over 16, and
                // a lost side would bring it under.
                red->VertexAt(0)->X = 0 + off;
                red->VertexAt(0)->Y = 20 + off;
                red->VertexAt(1)->X = 40 - off;
                red->VertexAt(1)->Y = 20 - off;
                break;
            }
        auto* down = new CEntityPLine(Mgr());
        // The same along x = 20, so the two lines meet at the centre of the grid.
        down->AddVertex(gcVERTEXPOS_LAST, 20 - off, 0, 0);
        down->AddVertex(gcVERTEXPOS_LAST, 20 + off, 40, 0);
        for (int i = 0; i < 2; ++i)
            down->VertexAt(i)->Color = tagCOLORSTRUCT::Rgb(255, 0, 0);
        down->AutoCreateEUID();
        down->SetDrawing(m_Prop);
        CCatastoObject obj(m_Doc.get());
        obj.ElaborateProposal(nullptr);
        const TCounts c = Count();
        EXPECT_EQ(c.parcels, 16) << "offset " << off;
        EXPECT_NEAR(c.supCens, 1600.0, 1e-6) << "offset " << off;
    }
}

TEST_F(ElaborateTest, MissingDrawingsChangeNothing)
{
    // First a document without the two drawings, then no document at all; neither call may show a
    // message.
    auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    doc->CreateCadManager(nullptr);
    CCatastoObject obj(doc.get());
    obj.ElaborateProposal(nullptr);
    EXPECT_FALSE(obj.m_bHasProposal);
    CCatastoObject none(nullptr);
    none.ElaborateProposal(nullptr);
    EXPECT_TRUE(m_Boxes.isEmpty());
}

TEST_F(ElaborateTest, NoFacesKeepsTheLines)
{
    // A red line over nothing: no crossing, no face.
    auto* red = new CEntityPLine(Mgr());
    red->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    red->AddVertex(gcVERTEXPOS_LAST, 10, 0, 0);
    red->VertexAt(1)->Color = tagCOLORSTRUCT::Rgb(255, 0, 0);
    red->AutoCreateEUID();
    red->SetDrawing(m_Prop);
    CCatastoObject obj(m_Doc.get());
    obj.ElaborateProposal(nullptr);
    // The map drawing is empty, so nothing can be cut. The line must then stay, whereas a run that
    // makes faces takes it away.
    EXPECT_EQ(Count().lines, 1);
    EXPECT_EQ(Count().parcels, 0);
}

} // namespace

#include "app/core/LangSupport.h"
#include "document/DocumentModuleHooks.h"
#include "platform/com/ProgressInterface.h"

namespace {

// A progress dialog whose user presses Stop at once.
struct TStopAtOnce : IProgressInterface {
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetTitle(const char16_t*) override {}
    void SetMessageLineCount(int) override {}
    void SetMessageLine(int, const char16_t*) override {}
    // A caller that passes a stop flag is told to stop at its very first progress report.
    void SetPercent(int, bool* stop) override
    {
        if (stop)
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
};

TEST_F(ElaborateTest, AStoppedFaceSearchKeepsTheProposalLines)
{
    Grid(4, 1);
    // The factory is shared by the whole program, so it is put back right after the call, before a
    // failing ASSERT could leave the test early.
    auto saved = DocumentModuleHooks().CreateProgressObject;
    DocumentModuleHooks().CreateProgressObject = [] { return new TStopAtOnce; };
    CCatastoObject obj(m_Doc.get());
    obj.ElaborateProposal(nullptr);
    DocumentModuleHooks().CreateProgressObject = saved;
    const TCounts c = Count();
    EXPECT_EQ(c.parcels, 0);
    EXPECT_EQ(c.lines, 1);  // the red line stays, with its crossing vertices
    EXPECT_EQ(c.points, 5); // the step holds the crossing points
    ASSERT_FALSE(m_Boxes.isEmpty());
    EXPECT_EQ(m_Boxes.back(), LoadLangString(1342));
    // A stopped run can still be undone: its crossing points go with one step.
    m_Doc->Undo();
    EXPECT_EQ(Count().points, 0);
}

} // namespace
