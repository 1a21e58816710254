#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Layer.h"
#include "platform/storage/Stream.h"

#include <gtest/gtest.h>

namespace {
std::vector<uint8_t> Save(CCadManager& m)
{
    auto s = CreateMemoryStream();
    m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
    EXPECT_EQ(m.GetLastSaveResult(), S_OK);
    return *MemoryStreamBytes(s.Get());
}

int32_t Load(CCadManager& m, const std::vector<uint8_t>& bytes)
{
    auto s = CreateMemoryStream(bytes);
    return m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
}

template <class T>
T* Make(CCadManager& m)
{
    auto* e = new T(&m);
    e->AutoCreateEUID();
    return e;
}

// A drawing with one entity of every type and the links between them.
struct Drawing {
    CCadManager m;
    uint32_t point, pline, text, arc, hatch, image, grid, group, ref, tin, cloud, layer, drawing;
    gcUNIQUEID pointUid;
    Drawing()
    {
        auto* l = new CLayer(&m);
        l->SetName("Muri");
        l->SetColor(tagCOLORSTRUCT::Palette(3));
        l->SetVisible(false);
        layer = l->AutoCreateEUID();
        auto* d = new CDrawing(&m);
        d->SetName("Libretto");
        d->SetLocked(true);
        drawing = d->AutoCreateEUID();

        auto* p = Make<CEntityPoint>(m);
        p->SetXYZ(1000.125, 2000.25, 12.5);
        p->SetCode("100");
        p->SetName("spigolo");
        p->SetPCodeValue("SPIGOLO");
        p->SetLayer(l);
        p->SetDrawing(d);
        p->SetFieldBookUID(77);
        CAttributesDB* db = p->GetAttributesDB(true);
        db->AddDoubleAttribute(gcEAC_ATTRIBUTES, "Quota", 3.25);
        db->__Release();
        p->GetAuxDataInt(true)->SetBool(m.GetAuxDataDNS("CATASTO", "FABBRICATO", true), true);
        point = p->GetEUID();
        pointUid = p->GetGCADUniqueID();

        auto* pl = Make<CEntityPLine>(m);
        pl->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
        pl->AddVertex(gcVERTEXPOS_LAST, p);
        pl->SetClosed(true);
        pl->SetPenSymbol(m.GetPenSymbolByName("Solido"));
        pline = pl->GetEUID();

        auto* t = Make<CEntityText>(m);
        t->SetText("[CODICE]");
        t->SetEscapement(900);
        t->SetParent(p);
        text = t->GetEUID();

        auto* a = Make<CEntityArc>(m);
        SVertex c;
        c.X = 5, c.Y = 5;
        a->MakeBy_Angle(c, 2.0, 0.5, 1.5, true, false);
        arc = a->GetEUID();

        auto* h = Make<CEntityHatch>(m);
        h->AddPathVertex(h->AddPath(pl->GetGCADUniqueID(), 1), {1, 2, 0, 0});
        hatch = h->GetEUID();

        auto* im = Make<CEntityImage>(m);
        gcIMAGEPARAMS2 ip;
        ip.OriginX = 10;
        ip.InvScaleX = 0.5;
        im->SetParamsEx(&ip);
        im->SetFileName("foglio.tif");
        image = im->GetEUID();

        auto* g = Make<CEntityImageCorrRefGrid>(m);
        g->SetRowCount(2);
        g->SetColCount(3);
        g->SetGridPtCoordsByRC(1, 2, {4, 5});
        grid = g->GetEUID();

        auto* gr = Make<CEntityGroup>(m);
        gr->SetName("GRUPPO");
        gr->AddEntity(a);
        group = gr->GetEUID();

        auto* r = Make<CEntityReference>(m);
        r->SetReferenced(a, true);
        r->SetPLineClipping(pl);
        r->SetRotation(0.25);
        ref = r->GetEUID();

        auto* tn = Make<CEntityTriangles>(m);
        tn->SetName("TIN");
        tn->SetModelData("abc");
        tin = tn->GetEUID();
        m.SetActiveTriangles(tn);
        cloud = Make<CEntityPointCloud>(m)->GetEUID();
    }
};

template <class T>
T* Find(CCadManager& m, uint32_t euid)
{
    return dynamic_cast<T*>(m.FindEntityByEUID(euid));
}
} // namespace

TEST(CadPersistence, EveryEntityTypeRoundTrips)
{
    Drawing src;
    const auto bytes = Save(src.m);
    CCadManager m;
    ASSERT_EQ(Load(m, bytes), gcLOAD_OK);
    EXPECT_EQ(m.GetEntityCount(), src.m.GetEntityCount());
    EXPECT_EQ(m.GetObjectCount(EObjectList::Layers), src.m.GetObjectCount(EObjectList::Layers));

    auto* p = Find<CEntityPoint>(m, src.point);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetX(), 1000.125);
    EXPECT_EQ(p->GetZ(), 12.5);
    EXPECT_EQ(p->GetCode(), "100");
    EXPECT_EQ(p->GetPCodeValue(), "SPIGOLO");
    EXPECT_EQ(p->GetGCADUniqueID(), src.pointUid);
    EXPECT_EQ(p->GetFieldBookUID(), 77u);
    EXPECT_EQ(p->GetLayer()->GetName(), "Muri");
    EXPECT_FALSE(p->GetLayer()->IsVisible());
    EXPECT_TRUE(p->GetDrawing()->IsLocked());
    CAttributesDB* db = p->GetAttributesDB(false);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->Find(gcEAC_ATTRIBUTES, "Quota")->Double, 3.25);
    db->__Release();
    bool building = false;
    EXPECT_TRUE(p->GetAuxDataInt()->GetBool(m.GetAuxDataDNS("CATASTO", "FABBRICATO", false), building));
    EXPECT_TRUE(building);

    auto* pl = Find<CEntityPLine>(m, src.pline);
    ASSERT_NE(pl, nullptr);
    SVertex v;
    ASSERT_TRUE(pl->LastVertex(v));
    EXPECT_EQ(v.pPoint, p); // the link is rebuilt
    EXPECT_TRUE(pl->IsClosed());
    EXPECT_EQ(pl->GetPenSymbol(), m.GetPenSymbolByName("Solido"));
    auto* t = Find<CEntityText>(m, src.text);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetParent(), p);
    EXPECT_EQ(t->GetParsedText(), "100");
    EXPECT_EQ(t->GetEscapement(), 900);
    auto* a = Find<CEntityArc>(m, src.arc);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetArcMode(), EArcMode::ByAngle);
    EXPECT_EQ(a->GetRay(), 2.0);
    EXPECT_TRUE(a->GetInvert());
    EXPECT_EQ(Find<CEntityHatch>(m, src.hatch)->GetPathVertex(0)->Y, 2);
    gcIMAGEPARAMS2 ip;
    Find<CEntityImage>(m, src.image)->GetParamsEx(&ip);
    EXPECT_EQ(ip.OriginX, 10);
    EXPECT_EQ(ip.InvScaleX, 0.5);
    T_POINT2D gp;
    ASSERT_TRUE(Find<CEntityImageCorrRefGrid>(m, src.grid)->GetGridPtCoordsByRC(1, 2, gp));
    EXPECT_EQ(gp.Y, 5);
    EXPECT_EQ(Find<CEntityGroup>(m, src.group)->FirstEntity(), a);
    auto* r = Find<CEntityReference>(m, src.ref);
    EXPECT_EQ(r->GetReferenced(), a);
    EXPECT_EQ(r->GetPLineClipping(), pl);
    EXPECT_EQ(m.GetActiveTriangles(), Find<CEntityTriangles>(m, src.tin));
    EXPECT_NE(Find<CEntityPointCloud>(m, src.cloud), nullptr);

    // A saved-and-loaded drawing saves to the same bytes.
    EXPECT_EQ(Save(m), bytes);
}

TEST(CadPersistence, LoadedDrawingKeepsTheRebuildRule)
{
    Drawing src;
    CCadManager m;
    ASSERT_EQ(Load(m, Save(src.m)), gcLOAD_OK);
    delete m.FindEntityByEUID(src.point);
    auto* p = new CEntityPoint(&m);
    p->SetGCADUniqueID(src.pointUid);
    EXPECT_EQ(p->AutoCreateEUID(), src.point);
    // New entities never take a saved EUID.
    EXPECT_GT(Make<CEntityPoint>(m)->GetEUID(), src.cloud);
}

TEST(CadPersistence, DamagedStreamsFailCleanlyAndLeaveTheDrawingAlone)
{
    Drawing src;
    const auto bytes = Save(src.m);
    CCadManager m;
    CEntityPoint* mine = Make<CEntityPoint>(m);
    const uint32_t mineId = mine->GetEUID();

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int32_t result;
        int32_t error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, gcLOAD_ERROR, gcLOADERR_TRUNCATED});
    cases.push_back({"header only", {bytes.begin(), bytes.begin() + 24}, gcLOAD_ERROR, gcLOADERR_TRUNCATED});
    cases.push_back({"cut short", {bytes.begin(), bytes.end() - 100}, gcLOAD_ERROR, gcLOADERR_TRUNCATED});
    auto flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x40;
    cases.push_back({"one bit flipped", flipped, gcLOAD_ERROR, gcLOADERR_CORRUPT});
    auto newer = bytes;
    newer[8] = 2;
    cases.push_back({"newer version", newer, gcLOAD_ERROR, gcLOADERR_NEWER});
    cases.push_back({"older form", {'A', 'D', 'F', 0, 1, 2, 3, 4, 5, 6, 7, 8}, gcLOAD_OLDERFORM, gcLOADERR_NONE});
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(m, c.data), c.result);
        EXPECT_EQ(m.GetLoadErrorNumber(), c.error);
        EXPECT_EQ(m.FindEntityByEUID(mineId), mine);
        EXPECT_EQ(m.GetEntityCount(), 1);
    }
}

TEST(CadPersistence, StructurallyBrokenPayloadWithValidChecksumIsRefused)
{
    // A record that claims more vertices than it holds, checksum made right: the reader must
    // not read past the record nor half-load.
    CCadManager src;
    auto* pl = Make<CEntityPLine>(src);
    pl->AddVertex(gcVERTEXPOS_LAST, 1, 2, 3);
    auto bytes = Save(src);
    // Find the vertex count (1) followed by X = 1.0 and raise the count.
    const double one = 1.0;
    for (size_t i = 24; i + 12 < bytes.size(); ++i) {
        uint32_t n;
        std::memcpy(&n, &bytes[i], 4);
        if (n == 1 && std::memcmp(&bytes[i + 4], &one, 8) == 0) {
            n = 1000000;
            std::memcpy(&bytes[i], &n, 4);
            break;
        }
    }
    uint64_t payload;
    std::memcpy(&payload, &bytes[16], 8);
    extern uint32_t CadCrc32c(const uint8_t*, size_t, uint32_t);
    const uint32_t crc = CadCrc32c(bytes.data() + 24, payload, 0);
    std::memcpy(&bytes[24 + payload], &crc, 4);
    CCadManager m;
    EXPECT_EQ(Load(m, bytes), gcLOAD_ERROR);
    EXPECT_EQ(m.GetLoadErrorNumber(), gcLOADERR_CORRUPT);
    EXPECT_EQ(m.GetEntityCount(), 0);
}
