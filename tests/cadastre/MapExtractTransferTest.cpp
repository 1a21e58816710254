// Moving parcels drawn in drawing zero into the map extract, and clearing the map extract.

#include "app/core/LangSupport.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Layer.h"
#include "platform/ui/MessageBox.h"
#include "tests/cadastre/CadastreFixture.h"
#include "tests/cadastre/FieldBookHost.h"

namespace {

// One message box as the hook saw it, kept so that a test can compare its text and flags
// afterwards.
struct SBox {
    QString text;
    unsigned flags;
};

class MapExtractTransferTest : public CadastreTest {
protected:
    // The field book host needs a TBookDocument; SetUp's static_cast of m_Doc relies on this
    // override.
    std::unique_ptr<CDocument> NewDocument() override
    {
        return std::make_unique<TBookDocument>(nullptr, nullptr, nullptr, 1);
    }
    void SetUp() override
    {
        CadastreTest::SetUp();
        AddCadastreSymbols();
        m_Host.Attach(static_cast<TBookDocument*>(m_Doc.get()));
        // Some tests call SetUp again for each case, so boxes of the case before must not be
        // counted.
        m_Boxes.clear();
        SetMsgBoxHook([this](const QString& text, const QString&, unsigned flags) {
            m_Boxes.push_back({text, flags});
            // The answer is read when a box appears, not when the hook is set, so a test may
            // change m_Answer after SetUp.
            return m_Answer;
        });
    }
    // The hook captures this fixture and must not outlive it.
    void TearDown() override { SetMsgBoxHook({}); }

public:
    // A polyline of drawing zero, its vertices on points of drawing zero unless `bare`.
    CEntityPLine* Drawn(std::initializer_list<T_POINT2D> pts, bool closed, const QString& code, bool bare = false)
    {
        auto* p = new CEntityPLine(Mgr());
        int i = 0;
        for (const T_POINT2D& q : pts) {
            // With points, vertex codes are the parcel's code plus a counter from 1: code "12"
            // gives "121", "122" and so on. Bare vertices hold only coordinates and have no point
            // behind them.
            if (bare)
                p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0);
            else
                p->AddVertex(gcVERTEXPOS_LAST, NewPoint(q.X, q.Y, code + QString::number(++i), nullptr));
        }
        p->SetClosed(closed);
        p->SetCode(code);
        p->AutoCreateEUID();
        // The transfer takes its parcels from the selection, so an unselected polyline would not
        // be offered to it.
        p->SetSelected(true, false);
        return p;
    }

protected:
    // A null `d` counts drawing zero. Points count as well as polylines, and each comparison adds
    // 0 or 1.
    int EntitiesIn(const CDrawing* d) const
    {
        int n = 0;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            n += e->GetDrawing() == d;
        return n;
    }
    TFieldBookHost m_Host;
    std::vector<SBox> m_Boxes;
    int m_Answer = IDOK;
};

TEST_F(MapExtractTransferTest, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        // Takes the fixture by reference to its base class, which is why Drawn is public: a test
        // class derived from the fixture may not call a protected member through such a reference.
        std::function<void(MapExtractTransferTest&)> make;
        QString message;
    } cases[] = {
        {"two open", [](MapExtractTransferTest& t) {
             t.Drawn({{0, 0}, {1, 0}}, false, QStringLiteral("a"));
             t.Drawn({{5, 0}, {6, 0}}, false, QStringLiteral("b"));
         }, LoadLangMessage(HInstance, 1314, 2)},
        {"one open", [](MapExtractTransferTest& t) { t.Drawn({{0, 0}, {1, 0}, {1, 1}}, false, QStringLiteral("a")); },
         LoadLangString(1312)},
        {"last on first", [](MapExtractTransferTest& t) {
             // The last vertex lies about 0.00036 from the first, not exactly on it, so the
             // refusal has to come from a tolerance and not from equality.
             t.Drawn({{0, 0}, {1, 0}, {1, 1}, {0.0003, 0.0002}}, true, QStringLiteral("a"));
         }, LoadLangString(1322)},
        {"two vertices", [](MapExtractTransferTest& t) { t.Drawn({{0, 0}, {1, 0}}, true, QStringLiteral("a")); },
         LoadLangString(1321)},
        {"no area", [](MapExtractTransferTest& t) { t.Drawn({{0, 0}, {1, 0}, {2, 0}}, true, QStringLiteral("a")); },
         LoadLangString(1321)},
        {"undefined", [](MapExtractTransferTest& t) {
             // Drawn bare, so the undefined Y sits in the vertex itself and not in a point.
             t.Drawn({{0, 0}, {1, 0}, {1, UNDEFINED_REAL}}, true, QStringLiteral("a"), true);
         }, LoadLangString(1321)},
    };
    for (const Case& c : cases) {
        // Gives every case a fresh document; otherwise the refused polylines of earlier cases
        // would still be selected and change the message.
        SetUp();
        c.make(*this);
        // Counted after the case has drawn its parcels and points, so any difference later comes
        // from the transfer.
        const int zero = EntitiesIn(nullptr);
        CCatastoObject obj(m_Doc.get());
        EXPECT_FALSE(obj.AddParcelsToMapExtract(nullptr)) << c.name;
        // Must stop the test on failure, since the next lines index the first box.
        ASSERT_EQ(m_Boxes.size(), 1u) << c.name;
        EXPECT_EQ(m_Boxes[0].text, c.message) << c.name;
        EXPECT_TRUE(m_Boxes[0].flags & MB_TOPMOST) << c.name;
        EXPECT_EQ(EntitiesIn(nullptr), zero) << c.name;
        // The drawing exists even after a refusal, but empty. The check also guards the next line,
        // where a null drawing would count drawing zero instead.
        ASSERT_NE(Drawing(kDrawingEstratto), nullptr) << c.name;
        EXPECT_EQ(EntitiesIn(Drawing(kDrawingEstratto)), 0) << c.name;
        EXPECT_TRUE(m_Doc->IsUndoEmpty()) << c.name;
    }
}

TEST_F(MapExtractTransferTest, ParcelsMoveWithTheirPointsWhoseCodesTakeOnePercent)
{
    // Its points get the codes "121" to "124".
    CEntityPLine* a = Drawn({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true, QStringLiteral("12"));
    // a second parcel sharing the side 2-3 of the first
    SVertex v2, v3;
    // Positions count from 0, so these are the corners (10, 0) and (10, 10), coded "122" and
    // "123".
    a->GetVertexByPosition(1, v2);
    a->GetVertexByPosition(2, v3);
    // A code that already ends in '%' must not get a second one.
    v3.pPoint->SetCode(QStringLiteral("7%"));
    auto* b = new CEntityPLine(Mgr());
    // Uses the same point object as the first parcel, so the transfer meets this point twice, once
    // for each parcel.
    b->AddVertex(gcVERTEXPOS_LAST, v2.pPoint);
    b->AddVertex(gcVERTEXPOS_LAST, NewPoint(20, 0, QString(), nullptr));
    b->AddVertex(gcVERTEXPOS_LAST, NewPoint(20, 10, QStringLiteral("x"), nullptr));
    b->AddVertex(gcVERTEXPOS_LAST, v3.pPoint);
    b->SetClosed(true);
    b->AutoCreateEUID();
    b->SetSelected(true, false);
    // A marker value: moving and recoding points must not disturb the last point code.
    Mgr()->SetLastCode(ECodeKind::Point, QStringLiteral("500"));
    CCatastoObject obj(m_Doc.get());
    ASSERT_TRUE(obj.AddParcelsToMapExtract(nullptr));
    EXPECT_TRUE(m_Boxes.empty());
    CDrawing* map = Drawing(kDrawingEstratto);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(a->GetDrawing(), map);
    EXPECT_EQ(b->GetDrawing(), map);
    ASSERT_NE(a->GetLayer(), nullptr);
    EXPECT_EQ(a->GetLayer()->GetName(), QStringLiteral("EMP_Particelle"));
    EXPECT_TRUE(CMP_GC_COLOR(a->GetColor(), tagCOLORSTRUCT::Palette(3)));
    std::vector<QString> codes;
    for (int i = 0; i < 4; ++i) {
        SVertex v;
        b->GetVertexByPosition(i, v);
        EXPECT_EQ(v.pPoint->GetDrawing(), map);
        EXPECT_TRUE(CMP_GC_COLOR(v.Color, tagCOLORSTRUCT::Palette(3)));
        codes.push_back(v.pPoint->GetCode());
    }
    // In b's vertex order: the shared "122" gains one '%' although two parcels use it, the empty
    // code stays empty, "x" becomes "x%", and "7%" is unchanged.
    EXPECT_EQ(codes, (std::vector<QString>{QStringLiteral("122%"), QString(), QStringLiteral("x%"),
                                           QStringLiteral("7%")}));
    // labels of the parcel go with it
    CEntityText* label = a->GetFirstLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetDrawing(), map);
    EXPECT_EQ(label->GetLayer()->GetName(), QStringLiteral("EMP_LabelFigure"));
    EXPECT_EQ(Mgr()->GetLastCode(ECodeKind::Point), QStringLiteral("500"));
}

TEST_F(MapExtractTransferTest, MissingPointsAreAskedFor)
{
    // The refusal comes first, and SetUp at the top of the loop gives the second answer a document
    // of its own.
    for (int answer : {IDNO, IDYES}) {
        SetUp();
        m_Answer = answer;
        CEntityPLine* p = Drawn({{0, 0}, {10, 0}, {10, 10}}, true, QStringLiteral("9"), true);
        Mgr()->SetLastCode(ECodeKind::Point, QStringLiteral("500"));
        CCatastoObject obj(m_Doc.get());
        // Only IDYES lets the transfer go on; with IDNO it returns false and the polyline stays in
        // drawing zero.
        EXPECT_EQ(obj.AddParcelsToMapExtract(nullptr), answer == IDYES);
        ASSERT_EQ(m_Boxes.size(), 1u);
        EXPECT_EQ(m_Boxes[0].text, LoadLangString(1315));
        if (answer == IDNO) {
            EXPECT_EQ(p->GetDrawing(), nullptr);
            continue;
        }
        EXPECT_EQ(p->GetDrawing(), Drawing(kDrawingEstratto));
        // The new vertex points are numbered from 1, each code ending in '%' once.
        std::vector<QString> codes;
        for (int i = 0; i < 3; ++i) {
            SVertex v;
            ASSERT_TRUE(p->GetVertexByPosition(i, v));
            ASSERT_NE(v.pPoint, nullptr);
            codes.push_back(v.pPoint->GetCode());
        }
        EXPECT_EQ(codes, (std::vector<QString>{QStringLiteral("1%"), QStringLiteral("2%"), QStringLiteral("3%")}));
        // Numbering the new points from 1 must not leave 3 behind as the last code.
        EXPECT_EQ(Mgr()->GetLastCode(ECodeKind::Point), QStringLiteral("500"));
    }
}

TEST_F(MapExtractTransferTest, ClearingTheMapExtractEmptiesItAndBlock11)
{
    CDrawing* map = AddDrawing(kDrawingEstratto);
    NewParcel({{0, 0}, {1, 0}, {1, 1}}, map, QStringLiteral("1"));
    NewPoint(3, 3, QStringLiteral("p"), map);
    // Same position as the point before, but in drawing zero, so clearing has to go by drawing and
    // not by place.
    NewPoint(3, 3, QStringLiteral("zero"), nullptr);
    m_Host.Book()->AddSectionRow(11, u"row");
    m_Host.Book()->AddSectionRow(12, u"kept");
    CCatastoObject obj(m_Doc.get());
    obj.ClearMapExtract();
    EXPECT_EQ(EntitiesIn(map), 0);
    EXPECT_EQ(EntitiesIn(nullptr), 1);
    EXPECT_TRUE(m_Host.Rows(11).isEmpty());
    EXPECT_EQ(m_Host.Rows(12), QStringList{QStringLiteral("kept")});
    // A single undo brings back both the parcel and the point.
    m_Doc->Undo();
    EXPECT_EQ(EntitiesIn(map), 2);
}

} // namespace
