/*
 * Exercises the parcel record stored as auxiliary data on a drawing entity, together with the code
 * that parses, interprets and changes it. Records go in through SetDatiParticellaCatasto and come
 * back through GetDatiParticellaCatasto, so a round trip checks both directions. The exclusion
 * test combines the two building flags with the entity's pen. The command tests run
 * CCmdSetFabbricato through the document's undo history, or execute it directly when it has no
 * usable entity.
 */
#include "cadastre/CmdSetFabbricato.h"
#include "cadastre/ParcelData.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "platform/cadengine/PenSymbol.h"
#include "tests/cadastre/CadastreFixture.h"

namespace {

class ParcelDataTest : public CadastreTest {};

TEST_F(ParcelDataTest, NewPolylineReadsTheDefaults)
{
    CEntityPLine* p = NewParcel({{0, 0}, {10, 0}, {10, 10}}, nullptr);
    SDatiParticellaCatasto d;
    // Values that differ from the defaults go in first, so the checks below show that the read
    // resets them on a parcel without stored data instead of leaving them alone.
    d.CLASSE = 7;
    d.FABBRICATO = true;
    ASSERT_TRUE(GetDatiParticellaCatasto(p, &d));
    EXPECT_EQ(d.CLASSE, 0);
    EXPECT_TRUE(d.QUALITA.isEmpty());
    EXPECT_EQ(d.SUP_CENS, 0.0);
    EXPECT_FALSE(d.FABBRICATO);
    EXPECT_TRUE(d.ELABORA_FABB);
    EXPECT_FALSE(GetDatiParticellaCatasto(nullptr, &d));
    EXPECT_FALSE(GetDatiParticellaCatasto(p, nullptr));
}

TEST_F(ParcelDataTest, WrittenDataReadsBackWhole)
{
    CEntityPLine* p = NewParcel({{0, 0}, {10, 0}, {10, 10}}, nullptr);
    SDatiParticellaCatasto in;
    in.CLASSE = 3;
    in.QUALITA = QStringLiteral("SEMIN");
    // The reals have exact binary forms, so they can be compared with EXPECT_EQ. Both flags are
    // the opposite of their defaults, so one lost on the way would show.
    in.SUP_CENS = 100.5;
    in.SUP_CARTO = 99.25;
    in.REDDITO_A = 1.5;
    in.REDDITO_D = 2.25;
    in.AREA = 50;
    in.COD_P_MADRE = QStringLiteral("P12");
    in.FABBRICATO = true;
    in.ELABORA_FABB = false;
    ASSERT_TRUE(SetDatiParticellaCatasto(p, &in, true));
    SDatiParticellaCatasto out;
    ASSERT_TRUE(GetDatiParticellaCatasto(p, &out));
    EXPECT_EQ(out.CLASSE, 3);
    EXPECT_EQ(out.QUALITA, in.QUALITA);
    EXPECT_EQ(out.SUP_CENS, 100.5);
    EXPECT_EQ(out.SUP_CARTO, 99.25);
    EXPECT_EQ(out.REDDITO_A, 1.5);
    EXPECT_EQ(out.REDDITO_D, 2.25);
    EXPECT_EQ(out.AREA, 50.0);
    EXPECT_EQ(out.COD_P_MADRE, in.COD_P_MADRE);
    EXPECT_TRUE(out.FABBRICATO);
    EXPECT_FALSE(out.ELABORA_FABB);
}

TEST_F(ParcelDataTest, WriteWithoutCreateOnABareManagerWritesNothing)
{
    CEntityPLine* p = NewParcel({{0, 0}, {10, 0}, {10, 10}}, nullptr);
    SDatiParticellaCatasto in;
    in.CLASSE = 9;
    // With false as the last argument and no data store on the entity yet, the write must report
    // failure. The class read afterwards is 0, not 9.
    EXPECT_FALSE(SetDatiParticellaCatasto(p, &in, false));
    SDatiParticellaCatasto out;
    GetDatiParticellaCatasto(p, &out);
    EXPECT_EQ(out.CLASSE, 0);
}

TEST_F(ParcelDataTest, DataOfAnotherTypeKeepsTheDefault)
{
    CEntityPLine* p = NewParcel({{0, 0}, {10, 0}, {10, 10}}, nullptr);
    // A foreign writer put a text where a real belongs and a real where the flag belongs.
    CAuxDataInterface* store = p->GetAuxDataInt(true);
    store->SetString(Mgr()->GetAuxDataDNS(QStringLiteral("CATASTO"), QStringLiteral("SUP_CENS"), true),
                     QStringLiteral("abc"));
    // A real of 1.0 would become true if the reader converted types. The expected false shows that
    // a value of the wrong type counts as absent.
    store->SetDouble(Mgr()->GetAuxDataDNS(QStringLiteral("CATASTO"), QStringLiteral("FABBRICATO"), true), 1.0);
    SDatiParticellaCatasto out;
    // A mismatched field does not fail the whole read: the call succeeds and that field takes its
    // default.
    ASSERT_TRUE(GetDatiParticellaCatasto(p, &out));
    EXPECT_EQ(out.SUP_CENS, 0.0);
    EXPECT_FALSE(out.FABBRICATO);
}

TEST(ParcelClass, LeadingIntegerOfTheField)
{
    const struct {
        const char* text;
        // The number ends at the first character that cannot continue it, so "1.5" gives 1.
        // Surrounding blanks are accepted, and a value beyond int32_t gives 0 instead of being
        // clamped.
        int32_t value;
    } cases[] = {{"12a", 12}, {"", 0}, {"abc", 0}, {" 7 ", 7}, {"-3", -3}, {"99999999999", 0}, {"1.5", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseParcelClass(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST_F(ParcelDataTest, ExcludedBuildingsByPenAndFlags)
{
    AddCadastreSymbols();
    auto pen = [&](uint32_t euid) { return dynamic_cast<CPenSymbol*>(Mgr()->FindEntityByEUID(euid)); };
    const struct {
        uint32_t pen; // 0: none
        // Exclusion needs the building flag set, the processing flag clear, and either pen 201 or
        // no pen. Changing one of these conditions turns the result false, as pen 202 does in the
        // third case.
        bool building, process, excluded;
    } cases[] = {{201, true, false, true}, {0, true, false, true},     {202, true, false, false},
                 {201, true, true, false}, {201, false, false, false}, {203, true, false, false}};
    for (const auto& c : cases) {
        CEntityPLine* p = NewParcel({{0, 0}, {10, 0}, {10, 10}}, nullptr);
        p->SetPenSymbol(c.pen ? pen(c.pen) : nullptr);
        SDatiParticellaCatasto d;
        d.FABBRICATO = c.building;
        d.ELABORA_FABB = c.process;
        SetDatiParticellaCatasto(p, &d, true);
        EXPECT_EQ(IsBuildingExcludedFromProcessing(p), c.excluded) << c.pen << c.building << c.process;
    }
    // Without stored data the defaults apply: not a building, and processing on. The parcel is
    // therefore not excluded.
    EXPECT_FALSE(IsBuildingExcludedFromProcessing(NewParcel({{0, 0}, {1, 0}, {1, 1}}, nullptr)));
    EXPECT_FALSE(IsBuildingExcludedFromProcessing(nullptr));
}

bool Building(CCadEntity* e)
{
    SDatiParticellaCatasto d;
    GetDatiParticellaCatasto(e, &d);
    return d.FABBRICATO;
}

TEST_F(ParcelDataTest, SetFabbricatoUndoesAndRedoes)
{
    const struct {
        // The pairs where nothing changes matter as well: for {true, true} an undo that merely
        // inverted the flag would leave false, while the earlier value is true.
        bool before, value;
    } cases[] = {{false, true}, {true, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        CEntityPLine* p = NewParcel({{0, 0}, {10, 0}, {10, 10}}, nullptr);
        SDatiParticellaCatasto d;
        d.FABBRICATO = c.before;
        SetDatiParticellaCatasto(p, &d, true);
        auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("b"));
        group->Add(new CCmdSetFabbricato(p, c.value));
        // AddCommand also performs the group: the new value is expected right after it, before any
        // Undo or Redo.
        m_Doc->AddCommand(group);
        EXPECT_EQ(Building(p), c.value);
        m_Doc->Undo();
        EXPECT_EQ(Building(p), c.before);
        m_Doc->Redo();
        EXPECT_EQ(Building(p), c.value);
    }
}

TEST_F(ParcelDataTest, SetFabbricatoRefusesAMissingOrWrongEntity)
{
    CEntityPoint* point = NewPoint(0, 0, QStringLiteral("1"), nullptr);
    CEntityPLine* gone = NewParcel({{0, 0}, {10, 0}, {10, 10}}, nullptr);
    CCmdSetFabbricato onGone(gone, true);
    // The entity goes after the command was built on it and before Execute, so the command has to
    // notice the deletion instead of following its old pointer.
    delete gone;
    CCmdSetFabbricato onPoint(point, true);
    CCmdSetFabbricato onNothing(nullptr, true);
    EXPECT_FALSE(onGone.Execute());
    EXPECT_FALSE(onPoint.Execute());
    EXPECT_FALSE(onNothing.Execute());
}

} // namespace
