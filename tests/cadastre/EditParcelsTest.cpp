// Deleting parcels with their own points, discarding the proposal, renumbering parcels.

#include "cadastre/FormRinominaCodici.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "tests/cadastre/CadastreFixture.h"
#include "tests/cadastre/FieldBookHost.h"

#include <QLineEdit>

#include <set>

namespace {

// Builds small scenes of points and parcels, runs a CCatastoObject command on them, and checks the
// codes that are left before and after Undo. The document carries a field book, so a command that
// looks for one finds the book m_Host holds.
class EditParcelsTest : public CadastreTest {
protected:
    std::unique_ptr<CDocument> NewDocument() override
    {
        // SetUp casts m_Doc down to TBookDocument when it attaches the host; the cast holds only
        // while this override makes that type.
        return std::make_unique<TBookDocument>(nullptr, nullptr, nullptr, 1);
    }
    void SetUp() override
    {
        CadastreTest::SetUp();
        AddCadastreSymbols();
        m_Map = AddDrawing(kDrawingEstratto);
        m_Prop = AddDrawing(kDrawingProposta);
        m_Host.Attach(static_cast<TBookDocument*>(m_Doc.get()));
    }
    CEntityPoint* Pt(double x, double y, const char* code, CDrawing* d)
    {
        return NewPoint(x, y, QString::fromLatin1(code), d);
    }
    // Vertices are tied to the point entities passed in, not to copies of their coordinates.
    // Passing one point to two parcels is what makes them share it.
    CEntityPLine* Parcel(std::initializer_list<CEntityPoint*> pts, CDrawing* d, const char* code)
    {
        auto* p = new CEntityPLine(Mgr());
        for (CEntityPoint* q : pts)
            p->AddVertex(gcVERTEXPOS_LAST, q);
        p->SetClosed(true);
        p->SetCode(QString::fromLatin1(code));
        p->AutoCreateEUID();
        p->SetDrawing(d);
        return p;
    }
    // Points and parcels go into one set, where equal codes of a drawing would collapse.
    // TwoAdjacent gives 6 points and 2 parcels, so 8 distinct codes.
    std::set<QString> Codes(CDrawing* d) const
    {
        std::set<QString> out;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (e->GetDrawing() == d)
                out.insert(e->GetCode());
        return out;
    }
    // Two unit squares sharing the side b1-b2: A = a1 a2 b2 b1, B = b1 b2 c2 c1.
    void TwoAdjacent(CDrawing* d)
    {
        CEntityPoint* a1 = Pt(0, 0, "a1", d);
        CEntityPoint* b1 = Pt(1, 0, "b1", d);
        CEntityPoint* c1 = Pt(2, 0, "c1", d);
        CEntityPoint* a2 = Pt(0, 1, "a2", d);
        CEntityPoint* b2 = Pt(1, 1, "b2", d);
        CEntityPoint* c2 = Pt(2, 1, "c2", d);
        m_A = Parcel({a1, b1, b2, a2}, d, "A");
        m_B = Parcel({b1, c1, c2, b2}, d, "B");
    }
    CDrawing* m_Map = nullptr;
    CDrawing* m_Prop = nullptr;
    CEntityPLine* m_A = nullptr;
    CEntityPLine* m_B = nullptr;
    TFieldBookHost m_Host;
};

TEST_F(EditParcelsTest, DeletingAParcelKeepsThePointsItShares)
{
    // With A alone deleted, a1 and a2 go with it, while b1 and b2 stay because B still uses them.
    // With both deleted nothing uses the shared points, so they go too.
    struct Case {
        bool both;
        std::set<QString> left;
    } cases[] = {
        {false, {QStringLiteral("B"), QStringLiteral("b1"), QStringLiteral("b2"), QStringLiteral("c1"),
                 QStringLiteral("c2")}},
        {true, {}},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once. Running it again gives each case its own
        // document, free of the entities and undo steps of the case before.
        SetUp();
        TwoAdjacent(m_Map);
        const auto before = Codes(m_Map);
        m_A->SetSelected(true, false);
        if (c.both)
            m_B->SetSelected(true, false);
        CCatastoObject obj(m_Doc.get());
        obj.DeleteSelectedParcels();
        EXPECT_EQ(Codes(m_Map), c.left) << c.both;
        m_Doc->Undo();
        EXPECT_EQ(Codes(m_Map), before) << c.both;
    }
}

TEST_F(EditParcelsTest, NothingSelectedDeletesNothing)
{
    TwoAdjacent(m_Prop);
    CCatastoObject obj(m_Doc.get());
    obj.DeleteSelectedParcels();
    EXPECT_EQ(Codes(m_Prop).size(), 8u);
    // A command that did nothing must leave no undo step, or the next Undo would seem to have no
    // effect.
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
}

TEST_F(EditParcelsTest, DeletingTheProposalEmptiesItAndBlock12)
{
    // Both drawings hold the same codes, so the later check on m_Map shows that the deletion goes
    // by drawing and not by code.
    TwoAdjacent(m_Prop);
    TwoAdjacent(m_Map);
    m_Host.Book()->AddSectionRow(11, u"map");
    m_Host.Book()->AddSectionRow(12, u"proposal");
    CCatastoObject obj(m_Doc.get());
    obj.m_bOriented = true;
    obj.DeleteProposal();
    EXPECT_FALSE(obj.m_bOriented);
    EXPECT_EQ(obj.GetOrientation(), nullptr);
    EXPECT_TRUE(Codes(m_Prop).empty());
    EXPECT_EQ(Codes(m_Map).size(), 8u);
    EXPECT_NE(Drawing(kDrawingProposta), nullptr);
    EXPECT_EQ(m_Host.Rows(12), QStringList{});
    EXPECT_EQ(m_Host.Rows(11), QStringList{QStringLiteral("map")});
    // The two rows added above came after Attach had zeroed the counter, yet only one update is
    // expected: the one DeleteProposal causes.
    EXPECT_EQ(m_Host.Updates(), 1);
    // the drawing comes back with one undo; the book's rows do not
    m_Doc->Undo();
    EXPECT_EQ(Codes(m_Prop).size(), 8u);
}

TEST_F(EditParcelsTest, RenumberingFollowsTheSelectionOrderWhateverTheNumericOption)
{
    for (bool numericOnly : {false, true}) {
        SetUp();
        CEntityPoint* p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = Pt(i, 0, "x", m_Prop);
        CEntityPLine* a = Parcel({p[0], p[1], p[2]}, m_Prop, "a");
        CEntityPLine* b = Parcel({p[3], p[4], p[5]}, m_Map, "b");
        CEntityPLine* c = Parcel({p[5], p[6], p[7]}, m_Prop, "c");
        // It belongs to no drawing, so it is passed over though selected, and it uses up no
        // number: c, a, other, b become 100, 101, unchanged, 102.
        CEntityPLine* other = Parcel({p[0], p[4], p[7]}, nullptr, "o");
        Mgr()->m_IncrementNumericPartOnly = numericOnly;
        Mgr()->SetLastCode(ECodeKind::PLine, QStringLiteral("100"));
        // The selection order differs from the order of creation, in which a would have got 100.
        for (CEntityPLine* s : {c, a, other, b})
            s->SetSelected(true, false);
        CCatastoObject obj(m_Doc.get());
        QString shown;
        // The callback takes the place of showing the dialog: it reads the form as the command
        // filled it, here with the last code, and returns the result the command acts on.
        RunRenumberParcels(nullptr, &obj, [&](TFormRinominaCodici& f) {
            shown = f.CodiceIniziale->text();
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(shown, QStringLiteral("100"));
        EXPECT_EQ(c->GetCode(), QStringLiteral("100"));
        EXPECT_EQ(a->GetCode(), QStringLiteral("101"));
        EXPECT_EQ(b->GetCode(), QStringLiteral("102"));
        EXPECT_EQ(other->GetCode(), QStringLiteral("o"));
        EXPECT_EQ(Mgr()->m_IncrementNumericPartOnly, numericOnly);
        m_Doc->Undo();
        EXPECT_EQ(c->GetCode(), QStringLiteral("c"));
        EXPECT_EQ(a->GetCode(), QStringLiteral("a"));
        EXPECT_EQ(b->GetCode(), QStringLiteral("b"));
    }
}

TEST_F(EditParcelsTest, CancelOrAnEmptyStartCodeRenumbersNothing)
{
    CEntityPoint* p[3] = {Pt(0, 0, "1", m_Prop), Pt(1, 0, "2", m_Prop), Pt(0, 1, "3", m_Prop)};
    CEntityPLine* a = Parcel({p[0], p[1], p[2]}, m_Prop, "a");
    a->SetSelected(true, false);
    CCatastoObject obj(m_Doc.get());
    // First a usable code with Rejected, then blanks with Accepted, so each reason to do nothing
    // is tried apart from the other.
    RunRenumberParcels(nullptr, &obj, [](TFormRinominaCodici& f) {
        f.CodiceIniziale->setText(QStringLiteral("7"));
        return int(QDialog::Rejected);
    });
    RunRenumberParcels(nullptr, &obj, [](TFormRinominaCodici& f) {
        f.CodiceIniziale->setText(QStringLiteral("  "));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(a->GetCode(), QStringLiteral("a"));
    EXPECT_TRUE(m_Doc->IsUndoEmpty());
}

} // namespace
