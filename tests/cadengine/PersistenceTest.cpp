#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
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
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/com/CadBulkAllocator.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"
#include "platform/com/ProgressInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "tests/support/FailingStream.h"
#include "tests/support/FullDiskVfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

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

// A stream that does not lie in memory, as a project's file does not: a load reads it in pieces.
// It tells its size, as a file does, or not, as a transfer; it tells the longest read asked of it.
class TReadStream final : public TTestStreamBase {
public:
    TReadStream(std::vector<uint8_t> bytes, bool tellsSize) : m_bytes(std::move(bytes)), m_tellsSize(tellsSize) {}
    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override
    {
        m_longest = std::max<size_t>(m_longest, cb);
        const uint32_t n = uint32_t(std::min<size_t>(cb, m_bytes.size() - m_at));
        if (n)
            std::memcpy(pv, m_bytes.data() + m_at, n);
        m_at += n;
        if (read)
            *read = n;
        return S_OK;
    }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* at) override
    {
        const int64_t from = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? int64_t(m_at) : int64_t(m_bytes.size());
        if (from + move < 0)
            return E_INVALIDARG;
        m_at = size_t(std::min<int64_t>(from + move, int64_t(m_bytes.size())));
        if (at)
            *at = m_at;
        return S_OK;
    }
    HRESULT Stat(STATSTG* st, uint32_t) override
    {
        if (!m_tellsSize)
            return E_NOTIMPL;
        *st = STATSTG{};
        st->cbSize = m_bytes.size();
        return S_OK;
    }
    size_t Longest() const { return m_longest; }

private:
    std::vector<uint8_t> m_bytes;
    bool m_tellsSize;
    size_t m_at = 0, m_longest = 0;
};

// Where a load reads a drawing from: memory (read where it lies, its checksum checked first), or
// a file or a transfer (read in pieces, the checksum checked at the end).
enum class EFrom { Memory, File, Transfer };
constexpr EFrom kEveryWay[] = {EFrom::Memory, EFrom::File, EFrom::Transfer};
const char* Named(EFrom from)
{
    return from == EFrom::Memory ? "from memory" : from == EFrom::File ? "from a file" : "from a transfer";
}

int32_t LoadFrom(CCadManager& m, const std::vector<uint8_t>& bytes, EFrom from, size_t* longestRead = nullptr)
{
    if (from == EFrom::Memory)
        return Load(m, bytes);
    auto* s = new TReadStream(bytes, from == EFrom::File);
    TSmartRef<IStream> ref = TSmartRef<IStream>::Adopt(s);
    const int32_t result = m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, ref.Get());
    if (longestRead)
        *longestRead = s->Longest();
    return result;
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
        tn->SetTrgMode(5);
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
    EXPECT_EQ(double(ip.OriginX), 10); // packed record: compare a copy
    EXPECT_EQ(double(ip.InvScaleX), 0.5);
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
    // No loader of an older form exists: a stream without our header is a drawing that cannot be
    // read, with an error number to show.
    cases.push_back({"foreign", {'A', 'D', 'F', 0, 1, 2, 3, 4, 5, 6, 7, 8}, gcLOAD_ERROR, gcLOADERR_NOTDRAWING});
    for (const EFrom from : kEveryWay)
        for (auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(Named(from));
            EXPECT_EQ(LoadFrom(m, c.data, from), c.result);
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
    const uint32_t crc = CadCrc32c(bytes.data() + 24, payload, 0);
    std::memcpy(&bytes[24 + payload], &crc, 4);
    for (const EFrom from : kEveryWay) {
        SCOPED_TRACE(Named(from));
        CCadManager m;
        EXPECT_EQ(LoadFrom(m, bytes, from), gcLOAD_ERROR);
        EXPECT_EQ(m.GetLoadErrorNumber(), gcLOADERR_CORRUPT);
        EXPECT_EQ(m.GetEntityCount(), 0);
    }
}

namespace {
std::vector<uint32_t> DrawingOrder(const CCadManager& m)
{
    std::vector<uint32_t> ids;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        ids.push_back(e->GetEUID());
    return ids;
}
} // namespace

TEST(CadPersistence, PointsKeepEveryValueBitForBit)
{
    // Coordinates stored as whole millimetres must come back as the very same doubles, and
    // everything else as raw values; fields left out of a record must come back as they were.
    const double values[] = {0.0,   -0.0,  1523456.123, -0.001, 0.1 + 0.2, 1e13, -9.5e12, 1e-300, UNDEFINED_REAL,
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity(),
                             4503599627370.497, 999.9995};
    constexpr size_t n = std::size(values);
    CCadManager src;
    auto* other = new CLayer(&src);
    other->SetName("Altro");
    other->AutoCreateEUID();
    for (size_t i = 0; i < n; ++i) {
        auto* p = new CEntityPoint(&src);
        if (i == n - 1)
            p->SetGCADUniqueID(gcUNIQUEID(1) << 60); // unique ids jump far ahead and back
        p->AutoCreateEUID();
        p->SetXYZ(values[i], values[(i + 1) % n], values[(i + 2) % n]);
        if (i % 3 == 1)
            p->SetLayer(other); // the layer changes from one point to the next and back
        if (i == 2) {
            p->SetSymbolRotation(-0.0);
            p->SetSymbolSize(1.5f);
            p->SetFieldBookUID(~uint64_t(0));
            p->SetTinVertexHandle(0xFFFFFFFFu);
            p->SetPublicFlags(0x81);
            p->SetSymbol(src.GetPointSymbolSelected());
            p->SetColor(tagCOLORSTRUCT::Rgb(1, 2, 3));
            p->SetPenThick(-0.0f);
            p->SetTag(-7);
            p->SetHidden(true);
        }
    }
    src.ZOBottom(src.FirstEntityObj()->NextInOrder()->NextInOrder()); // EUIDs go back in drawing order
    const auto bytes = Save(src);
    CCadManager m;
    ASSERT_EQ(Load(m, bytes), gcLOAD_OK);
    ASSERT_EQ(DrawingOrder(m), DrawingOrder(src));
    for (CCadEntity* e = src.FirstEntityObj(); e; e = src.NextEntityObj(e)) {
        auto* a = static_cast<CEntityPoint*>(e);
        auto* b = Find<CEntityPoint>(m, a->GetEUID());
        SCOPED_TRACE(a->GetEUID());
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(CadSameBits(a->GetX(), b->GetX()) && CadSameBits(a->GetY(), b->GetY()) && CadSameBits(a->GetZ(), b->GetZ()))
            << a->GetX() << " " << a->GetY() << " " << a->GetZ();
        EXPECT_TRUE(CadSameBits(a->GetSymbolRotation(), b->GetSymbolRotation()));
        EXPECT_TRUE(CadSameBits(a->GetSymbolSize(), b->GetSymbolSize()));
        EXPECT_TRUE(CadSameBits(a->GetPenThick(), b->GetPenThick()));
        EXPECT_EQ(a->GetGCADUniqueID(), b->GetGCADUniqueID());
        EXPECT_EQ(a->GetFieldBookUID(), b->GetFieldBookUID());
        EXPECT_EQ(a->GetTinVertexHandle(), b->GetTinVertexHandle());
        EXPECT_EQ(a->GetPublicFlags(), b->GetPublicFlags());
        EXPECT_EQ(a->GetSymbol() ? a->GetSymbol()->GetEUID() : 0, b->GetSymbol() ? b->GetSymbol()->GetEUID() : 0);
        EXPECT_EQ(a->GetColor().Packed(), b->GetColor().Packed());
        EXPECT_EQ(a->GetTag(), b->GetTag());
        EXPECT_EQ(a->IsHidden(), b->IsHidden());
        EXPECT_EQ(a->GetLayer()->GetName(), b->GetLayer()->GetName());
    }
    EXPECT_EQ(Save(m), bytes);
}

TEST(CadPersistence, DrawingRoundTripsThroughAFile)
{
    // A file is read in, not parsed where it lies as a memory stream is.
    Drawing src;
    QTemporaryDir dir;
    const std::u16string path = dir.filePath("rilievo.gcad").toStdU16String();
    {
        TSmartRef<IStream> s;
        ASSERT_EQ(StgCreateFile(path.c_str(), STGM_CREATE | STGM_WRITE, 0, s.Put()), S_OK);
        src.m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        ASSERT_EQ(src.m.GetLastSaveResult(), S_OK);
    }
    TSmartRef<IStream> s;
    ASSERT_EQ(StgOpenFile(path.c_str(), 0, 0, s.Put()), S_OK);
    CCadManager m;
    ASSERT_EQ(m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get()), gcLOAD_OK);
    EXPECT_EQ(DrawingOrder(m), DrawingOrder(src.m));
    EXPECT_EQ(Save(m), Save(src.m));
}

namespace {
// Records of a payload: offset of the tag, offset of the body, body length (one-byte lengths).
struct SRecord {
    size_t tag, body, len;
};
std::vector<SRecord> Records(const std::vector<uint8_t>& bytes)
{
    std::vector<SRecord> out;
    for (size_t i = 24; i + 4 < bytes.size();) {
        size_t len = 0, at = i + 1;
        for (int shift = 0;; shift += 7) {
            len |= size_t(bytes[at] & 0x7F) << shift;
            if (!(bytes[at++] & 0x80))
                break;
        }
        out.push_back({i, at, len});
        i = at + len;
    }
    return out;
}

// Sets the payload length and checksum to match the bytes.
void Reseal(std::vector<uint8_t>& bytes)
{
    const uint64_t payload = bytes.size() - 24 - 4;
    std::memcpy(&bytes[16], &payload, 8);
    const uint32_t crc = CadCrc32c(bytes.data() + 24, payload, 0);
    std::memcpy(&bytes[24 + payload], &crc, 4);
}

// The record that says whether the points' codes are unique: its value, and the stream without
// it (resealed), as the program wrote it before the record was added. None when there is none.
std::optional<uint8_t> TakeCodesRecord(std::vector<uint8_t>& bytes)
{
    for (const SRecord& r : Records(bytes))
        if (bytes[r.tag] == 5 && r.len == 1) {
            const uint8_t value = bytes[r.body];
            bytes.erase(bytes.begin() + long(r.tag), bytes.begin() + long(r.body + r.len));
            Reseal(bytes);
            return value;
        }
    return std::nullopt;
}
} // namespace

TEST(CadPersistence, MalformedEntityRecordsAreRefused)
{
    // Well-sealed streams whose entity record breaks the format: the load must fail as corrupt
    // and leave the drawing as it was.
    CCadManager src;
    Make<CEntityPoint>(src)->SetXYZ(1, 2, 3);
    const auto bytes = Save(src);
    const auto records = Records(bytes);
    const auto last = std::find_if(records.rbegin(), records.rend(), [&](const SRecord& r) { return bytes[r.tag] == 4; });
    ASSERT_NE(last, records.rend());
    const SRecord point = *last;
    ASSERT_LT(point.len, 0x70u);
    // Body: type, field mask, EUID delta, unique id delta, ...
    auto edit = [&](size_t at, size_t drop, std::vector<uint8_t> put) {
        auto b = bytes;
        b.erase(b.begin() + long(point.body + at), b.begin() + long(point.body + at + drop));
        b.insert(b.begin() + long(point.body + at), put.begin(), put.end());
        b[point.body - 1] = uint8_t(point.len - drop + put.size());
        Reseal(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    } cases[] = {
        {"unknown field bit", edit(1, 1, {uint8_t(bytes[point.body + 1] | 0x80), 0x01})},
        {"EUID zero", edit(2, 1, {0x00})},
        {"varint longer than ten bytes",
         edit(2, 1, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        {"unknown entity type", edit(0, 1, {0x7E})},
        {"record cut inside", edit(3, point.len - 3, {})},
    };
    auto longer = bytes;
    longer[point.body - 1] = 0x7F; // past the end of the payload
    Reseal(longer);
    CCadManager m;
    CEntityPoint* mine = Make<CEntityPoint>(m);
    auto check = [&](const char* what, const std::vector<uint8_t>& data) {
        SCOPED_TRACE(what);
        for (const EFrom from : kEveryWay) {
            SCOPED_TRACE(Named(from));
            EXPECT_EQ(LoadFrom(m, data, from), gcLOAD_ERROR);
            EXPECT_EQ(m.GetLoadErrorNumber(), gcLOADERR_CORRUPT);
            EXPECT_EQ(m.FindEntityByEUID(mine->GetEUID()), mine);
            EXPECT_EQ(m.GetEntityCount(), 1);
        }
    };
    for (const Case& c : cases)
        check(c.what, c.data);
    check("record longer than the payload", longer);
    ASSERT_EQ(Load(m, bytes), gcLOAD_OK); // the untouched stream loads
}

TEST(CadPersistence, PointsSurviveHeavyCreateAndDeleteChurn)
{
    // Points live in pooled chunks: freeing and reusing blocks across chunks must never hand
    // out a live point's memory.
    CCadManager m;
    std::vector<CEntityPoint*> pts;
    for (int i = 0; i < 40000; ++i) {
        pts.push_back(Make<CEntityPoint>(m));
        pts.back()->SetXYZ(i, -i, 0);
    }
    for (size_t i = 0; i < pts.size(); ++i)
        if (i % 3 != 0) {
            delete pts[i];
            pts[i] = nullptr;
        }
    for (int i = 0; i < 30000; ++i) {
        auto* p = Make<CEntityPoint>(m);
        p->SetXYZ(-1, -1, -1);
        pts.push_back(p);
    }
    for (size_t i = 0; i < 40000; ++i)
        if (pts[i]) {
            EXPECT_EQ(pts[i]->GetX(), double(i));
            EXPECT_EQ(pts[i]->GetY(), -double(i));
        }
    EXPECT_EQ(m.GetEntityCount(), 40000 / 3 + 1 + 30000);
    std::vector<CEntityPoint*> live;
    for (CEntityPoint* p : pts)
        if (p)
            live.push_back(p);
    std::sort(live.begin(), live.end());
    EXPECT_EQ(std::adjacent_find(live.begin(), live.end()), live.end());
}

TEST(CadPersistence, PaletteKeepsItsSymbolsAndUsedCount)
{
    CCadManager src;
    SGCadPaletteData d;
    ASSERT_TRUE(src.GetPalette().GetData(3, d));
    d.PenSymbol = src.GetPenSymbolByName("Tratteggiato");
    d.BrushSymbol = src.GetBrushSymbolByName("Edificato");
    ASSERT_TRUE(d.PenSymbol && d.BrushSymbol);
    ASSERT_TRUE(src.GetPalette().SetData(3, d));
    src.GetPalette().UseColor(5);
    const auto bytes = Save(src);

    CCadManager dst;
    ASSERT_EQ(Load(dst, bytes), gcLOAD_OK);
    SGCadPaletteData got;
    ASSERT_TRUE(dst.GetPalette().GetData(3, got));
    EXPECT_EQ(got.PenSymbol, dst.GetPenSymbolByName("Tratteggiato"));
    EXPECT_EQ(got.BrushSymbol, dst.GetBrushSymbolByName("Edificato"));
    EXPECT_EQ(dst.GetPalette().GetUsedCount(), 6);

    // A symbol that goes away leaves no palette entry pointing at it.
    delete dst.GetPenSymbolByName("Tratteggiato");
    ASSERT_TRUE(dst.GetPalette().GetData(3, got));
    EXPECT_EQ(got.PenSymbol, nullptr);
}

namespace {
// A stream of the current form holding the payload given, sealed with its checksum.
std::vector<uint8_t> SealedStream(const std::vector<uint8_t>& payload)
{
    CCadManager empty;
    auto bytes = Save(empty);
    bytes.resize(24);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.resize(bytes.size() + 4);
    Reseal(bytes);
    return bytes;
}

long PeakResidentKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
} // namespace

// A list object naming the last EUID (no next one to hand out) or one of two thousand million:
// the index must neither be written past nor sized by the number.
TEST(CadPersistence, HugeEuidsInAStreamNeitherOverrunNorExhaustTheIndex)
{
    const long before = PeakResidentKiB();
    for (const auto& payload : {std::vector<uint8_t>{0x03, 0x05, 0x01, 0xff, 0xff, 0xff, 0xff},
                                std::vector<uint8_t>{0x03, 0x05, 0x01, 0x00, 0x00, 0x00, 0x80}}) {
        CCadManager m;
        EXPECT_EQ(Load(m, SealedStream(payload)), gcLOAD_ERROR);
        EXPECT_EQ(m.GetLoadErrorNumber(), gcLOADERR_CORRUPT);
    }

    // Inside a whole drawing the sparse EUID loads and is found; the last one is refused.
    CCadManager src;
    auto* far = new CLayer(&src);
    ASSERT_TRUE(far->SetEUID(0x80000000u));
    far->SetName(QStringLiteral("far"));
    auto* last = new CLayer(&src);
    EXPECT_FALSE(last->SetEUID(0xFFFFFFFFu));
    delete last;
    Make<CEntityPoint>(src)->SetLayer(far);
    CCadManager m;
    ASSERT_EQ(Load(m, Save(src)), gcLOAD_OK);
    auto* loaded = dynamic_cast<CLayer*>(m.FindEntityByEUID(0x80000000u));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), QStringLiteral("far"));
    EXPECT_EQ(m.FirstEntityObj()->GetLayer(), loaded);
    CEntityPoint* next = Make<CEntityPoint>(m);
    EXPECT_GT(next->GetEUID(), 0x80000000u);
    EXPECT_EQ(m.FindEntityByEUID(next->GetEUID()), next);
    EXPECT_LT(PeakResidentKiB() - before, 256 * 1024) << "the index grew with the number";
}

// An empty correction grid goes and comes back empty.
TEST(CadPersistence, EmptyCorrectionGridRoundTrips)
{
    CCadManager src;
    auto* g = Make<CEntityImageCorrRefGrid>(src);
    g->SetRowCount(0);
    g->SetColCount(0);
    CCadManager m;
    ASSERT_EQ(Load(m, Save(src)), gcLOAD_OK);
    auto* back = dynamic_cast<CEntityImageCorrRefGrid*>(m.FindEntityByEUID(g->GetEUID()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetGridPtCount(), 0);
}

namespace {
// A stream that takes writes in order and cannot seek, as a pipe would; told to, it fails once
// it holds some bytes, as a full disk would.
class TAppendOnlyStream final : public TTestStreamBase {
public:
    explicit TAppendOnlyStream(size_t failAfter = SIZE_MAX) : m_failAfter(failAfter) {}
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) override
    {
        if (m_bytes.size() + cb > m_failAfter) {
            ++m_refused;
            return STG_E_ACCESSDENIED;
        }
        m_bytes.insert(m_bytes.end(), static_cast<const uint8_t*>(pv), static_cast<const uint8_t*>(pv) + cb);
        if (written)
            *written = cb;
        return S_OK;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // The writes refused: a save stops at the first.
    int Refused() const { return m_refused; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_failAfter;
    int m_refused = 0;
};

// Coded points, with codes of the given length: short ones make a drawing smaller than the room
// a save sets aside, long ones bigger.
void AddCodedPoints(CCadManager& m, int count, int codeLength)
{
    for (int i = 0; i < count; ++i) {
        auto* p = Make<CEntityPoint>(m);
        p->SetXYZ(1500000 + i * 0.25, 5000000 - i * 0.5, 100 + (i % 7) * 0.001);
        p->SetCode(QString::number(i).rightJustified(codeLength, u'0'));
        if (i % 3 == 0)
            p->SetPCodeValue(i % 2 ? "PF" : "PT");
    }
}
// A survey drawing with what its points carry: codes short and long, typologies (more kinds than
// a load keeps at hand), descriptions, symbols, field-book links, coordinates to the millimetre
// and off it, a layer changing now and then.
void AddSurveyDrawing(CCadManager& m)
{
    auto* other = new CLayer(&m);
    other->SetName("Confini");
    other->AutoCreateEUID();
    auto* dashed = dynamic_cast<CPenSymbol*>(m.FindEntityByEUID(gcEUID_PEN_DASHED));
    auto* building = dynamic_cast<CBrushSymbolBrevant*>(m.FindEntityByEUID(gcEUID_BRUSH_BUILDING));
    for (int i = 0; i < 3000; ++i) {
        auto* p = new CEntityPoint(&m);
        p->AutoCreateEUID();
        p->SetXYZ(1523456.0 + i * 0.0005, -5000000.0 - i * 1.001, i % 5 == 0 ? -0.0 : 100 + i * 0.001);
        p->SetCode(i % 13 == 0   ? QStringLiteral("STAZIONE_%1").arg(i)
                   : i % 10 == 0 ? QStringLiteral("P%1").arg(i)
                                 : QString::number(i + 1));
        if (i % 3 == 0)
            p->SetPCodeValue(QStringLiteral("T%1").arg(i / 3 % 40));
        if (i % 7 == 0)
            p->SetName(QStringLiteral("descr %1").arg(i));
        if (i % 11 == 0) {
            p->SetPenSymbol(dashed);
            p->SetPenSymbolSize(2500.0f);
        }
        if (i % 17 == 0) {
            p->SetBrushSymbol(building);
            p->SetBrushSymbolRotation(0.5);
        }
        if (i % 5 < 2)
            p->SetFieldBookUID(uint64_t(100000 + i));
        if (i % 50 < 5)
            p->SetLayer(other);
    }
}
} // namespace

TEST(CadPersistence, ABigDrawingIsTheSameBytesWhateverStreamItGoesTo)
{
    // Drawings of several times the pieces in which a save hands its bytes on, both smaller and
    // bigger than the room it sets aside for them.
    for (const int codeLength : {4, 400}) {
        SCOPED_TRACE(codeLength);
        CCadManager src;
        AddCodedPoints(src, 40000, codeLength);
        TAppendOnlyStream* pipe = new TAppendOnlyStream;
        TSmartRef<IStream> pipeRef = TSmartRef<IStream>::Adopt(pipe);
        src.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, pipeRef.Get());
        ASSERT_EQ(src.GetLastSaveResult(), S_OK);
        const std::vector<uint8_t> whole = pipe->Bytes();
        ASSERT_GT(whole.size(), size_t(2) << 20);

        // a memory stream holds exactly the same bytes, nothing set aside left over
        EXPECT_EQ(Save(src), whole);
        // behind bytes already in the stream
        auto behind = CreateMemoryStream();
        ASSERT_EQ(StreamWriteAll(behind.Get(), "head", 4), S_OK);
        src.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, behind.Get());
        ASSERT_EQ(src.GetLastSaveResult(), S_OK);
        std::vector<uint8_t> expected = {'h', 'e', 'a', 'd'};
        expected.insert(expected.end(), whole.begin(), whole.end());
        EXPECT_EQ(*MemoryStreamBytes(behind.Get()), expected);
        uint64_t at = 0;
        ASSERT_EQ(behind->Seek(0, STREAM_SEEK_CUR, &at), S_OK);
        EXPECT_EQ(at, expected.size()); // where the next stream's bytes go

        for (const EFrom from : kEveryWay) {
            SCOPED_TRACE(Named(from));
            CCadManager back;
            ASSERT_EQ(LoadFrom(back, whole, from), gcLOAD_OK);
            EXPECT_EQ(DrawingOrder(back), DrawingOrder(src));
            EXPECT_EQ(
                back.FindPointByUniqueCode(QString::number(39999).rightJustified(codeLength, u'0'))->GetPCodeValue(),
                "PF");
        }
    }
}

TEST(CadPersistence, SurveyPointsAreWrittenAsTheEarlierProgramWroteThem)
{
    // A project saved now must open in the program as it was: the same drawing gives the same
    // stream, byte for byte (the size and checksum that program wrote), and reads back into the
    // same drawing, typologies included.
    // The one record added since, that the points' codes are unique, is the only difference;
    // the earlier program skips it as a record kind it does not know.
    CCadManager src;
    AddSurveyDrawing(src);
    const auto bytes = Save(src);
    auto earlier = bytes;
    ASSERT_TRUE(TakeCodesRecord(earlier).has_value());
    EXPECT_EQ(earlier.size(), 290642u);
    EXPECT_EQ(CadCrc32c(earlier.data(), earlier.size()), 0x43cd983au);
    CCadManager back;
    ASSERT_EQ(Load(back, bytes), gcLOAD_OK);
    EXPECT_EQ(Save(back), bytes);
    const struct {
        const char* code;
        const char* typology;
    } points[] = {{"STAZIONE_0", "T0"}, {"2", ""}, {"97", "T32"}, {"STAZIONE_117", "T39"}, {"2998", "T39"}};
    for (const auto& p : points) {
        SCOPED_TRACE(p.code);
        CEntityPoint* e = back.FindPointByUniqueCode(QString::fromLatin1(p.code));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetPCodeValue(), QString::fromLatin1(p.typology));
    }
}

TEST(CadPersistence, AStreamFailingHalfwayFailsTheSave)
{
    CCadManager src;
    AddCodedPoints(src, 40000, 4);
    for (const size_t failAfter : {size_t(10), size_t(1) << 20, size_t(3) << 20}) {
        SCOPED_TRACE(failAfter);
        TSmartRef<IStream> s = TSmartRef<IStream>::Adopt(new TAppendOnlyStream(failAfter));
        src.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        EXPECT_EQ(src.GetLastSaveResult(), STG_E_ACCESSDENIED);
        EXPECT_EQ(static_cast<TAppendOnlyStream*>(s.Get())->Refused(), 1); // nothing written after it
    }
    // through a seekable stream too: a file on a full disk
    QTemporaryDir dir;
    const std::u16string path = dir.filePath("rilievo.gcad").toStdU16String();
    TSmartRef<IStream> file;
    ASSERT_EQ(StgCreateFile(path.c_str(), STGM_CREATE | STGM_WRITE, 0, file.Put()), S_OK);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1 << 20;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    src.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, file.Get());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_TRUE(FAILED(src.GetLastSaveResult()));
}

namespace {
// A memory stream that tells the longest piece it was handed in one write.
class TPieceRecordingStream final : public TTestStreamBase {
public:
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* written) override
    {
        m_longest = std::max<size_t>(m_longest, cb);
        return m_inner->Write(pv, cb, written);
    }
    HRESULT Read(void* pv, uint32_t cb, uint32_t* read) override { return m_inner->Read(pv, cb, read); }
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* at) override { return m_inner->Seek(move, origin, at); }
    HRESULT SetSize(uint64_t size) override { return m_inner->SetSize(size); }
    HRESULT Stat(STATSTG* st, uint32_t flags) override { return m_inner->Stat(st, flags); }
    size_t Longest() const { return m_longest; }
    std::vector<uint8_t> Bytes() { return *MemoryStreamBytes(m_inner.Get()); }

private:
    TSmartRef<IStream> m_inner = CreateMemoryStream();
    size_t m_longest = 0;
};
} // namespace

// A polyline of many vertices is handed to the stream while it is written, in pieces of the
// save's usual size, not built whole in memory first; the bytes are those of a save built whole,
// and read back into the same line. Lines of every length around the varint steps of a record's
// length are written alike.
TEST(CadPersistence, ALongPolylineGoesToTheStreamInPieces)
{
    for (const int vertices : {0, 1, 2, 3, 300, 2600, 200000}) {
        SCOPED_TRACE(vertices);
        CCadManager src;
        auto* pl = Make<CEntityPLine>(src);
        pl->SetCode("confine");
        for (int i = 0; i < vertices; ++i)
            pl->AddVertex(gcVERTEXPOS_LAST, 1500000 + i * 0.5, 5000000 - i * 0.25, i % 100);
        Make<CEntityPoint>(src)->SetCode("after"); // a record after the line
        auto* recording = new TPieceRecordingStream;
        TSmartRef<IStream> ref = TSmartRef<IStream>::Adopt(recording);
        src.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, ref.Get());
        ASSERT_EQ(src.GetLastSaveResult(), S_OK);
        if (vertices >= 200000)
            EXPECT_LT(recording->Longest(), size_t(2) << 20); // the line takes more than 10 MB

        // built whole for a stream that cannot seek: the same bytes
        TAppendOnlyStream* pipe = new TAppendOnlyStream;
        TSmartRef<IStream> pipeRef = TSmartRef<IStream>::Adopt(pipe);
        src.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, pipeRef.Get());
        ASSERT_EQ(src.GetLastSaveResult(), S_OK);
        const std::vector<uint8_t> bytes = recording->Bytes();
        EXPECT_TRUE(pipe->Bytes() == bytes);

        CCadManager back;
        ASSERT_EQ(Load(back, bytes), gcLOAD_OK);
        EXPECT_EQ(DrawingOrder(back), DrawingOrder(src));
        auto* line = dynamic_cast<CEntityPLine*>(back.FindEntityByEUID(pl->GetEUID()));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetVertexCount(), vertices);
        EXPECT_EQ(line->GetCode(), "confine");
    }
}

// A long polyline is read back in pieces as it was written, never the whole stream at once, into
// the same drawing; damaged, it is told as when the whole stream is checked first: a stream cut
// short is truncated, a bit changed anywhere (inside the line, after it, or in its vertex count
// with the checksum made right) is corrupt, and the drawing loaded before stays as it was.
TEST(CadPersistence, ALongPolylineIsReadInPiecesAndToldAsBeforeWhenDamaged)
{
    CCadManager src;
    auto* pl = Make<CEntityPLine>(src);
    constexpr int kVertices = 200000; // a record of more than 10 MB
    for (int i = 0; i < kVertices; ++i)
        pl->AddVertex(gcVERTEXPOS_LAST, 1500000 + i * 0.5, 5000000 - i * 0.25, i % 100);
    Make<CEntityPoint>(src)->SetCode("after");
    const auto bytes = Save(src);
    for (const EFrom from : {EFrom::File, EFrom::Transfer}) {
        SCOPED_TRACE(Named(from));
        CCadManager back;
        size_t longest = 0;
        ASSERT_EQ(LoadFrom(back, bytes, from, &longest), gcLOAD_OK);
        EXPECT_LE(longest, bytes.size() / 3) << "read whole";
        EXPECT_EQ(DrawingOrder(back), DrawingOrder(src));
        EXPECT_EQ(Save(back), bytes);
    }

    const auto records = Records(bytes);
    const auto line = std::find_if(records.begin(), records.end(), [&](const SRecord& r) { return bytes[r.tag] == 4 && r.len > 1000; });
    ASSERT_NE(line, records.end());
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int32_t error;
    };
    std::vector<Case> cases;
    cases.push_back({"cut short", {bytes.begin(), bytes.end() - 100}, gcLOADERR_TRUNCATED});
    cases.push_back({"cut inside the line", {bytes.begin(), bytes.begin() + long(bytes.size() / 2)}, gcLOADERR_TRUNCATED});
    auto flipped = bytes;
    flipped[line->body + line->len / 2] ^= 0x40; // a coordinate: the line still reads
    cases.push_back({"a bit flipped inside the line", flipped, gcLOADERR_CORRUPT});
    flipped = bytes;
    flipped[line->body + line->len + 1] ^= 0x40; // the next record's length: past the end
    cases.push_back({"a bit flipped after the line", flipped, gcLOADERR_CORRUPT});
    auto more = bytes;
    const size_t count = line->body + line->len - 52 * size_t(kVertices) - 4;
    uint32_t n = 0;
    std::memcpy(&n, &more[count], 4);
    ASSERT_EQ(n, uint32_t(kVertices));
    n += 1000;
    std::memcpy(&more[count], &n, 4);
    Reseal(more);
    cases.push_back({"more vertices than the line holds, sealed", more, gcLOADERR_CORRUPT});

    CCadManager m;
    CEntityPoint* mine = Make<CEntityPoint>(m);
    for (const EFrom from : kEveryWay)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(Named(from));
            EXPECT_EQ(LoadFrom(m, c.data, from), gcLOAD_ERROR);
            EXPECT_EQ(m.GetLoadErrorNumber(), c.error);
            EXPECT_EQ(m.FindEntityByEUID(mine->GetEUID()), mine);
            EXPECT_EQ(m.GetEntityCount(), 1);
        }
}

namespace {
// The resident memory of the process (VmRSS), or its peak since the last ResetPeakResident
// (VmHWM), in KiB; -1 when the system does not tell.
long ResidentKiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}
bool ResetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// A transfer of `bytes` cut short inside its record `rec`: the record claims a body of `claim`
// bytes, of which the stream sends `head` and then `sent` bytes of `filler` repeated; the
// payload claims the record whole and the records after it. A stream that cannot tell its size
// gives the load nothing to hold the claims against.
std::vector<uint8_t> CutTransfer(const std::vector<uint8_t>& bytes, const SRecord& rec, const std::vector<uint8_t>& head,
                                 uint64_t claim, const std::vector<uint8_t>& filler, size_t sent)
{
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + long(rec.tag) + 1);
    for (uint64_t v = claim;; v >>= 7) {
        out.push_back(uint8_t(v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
        if (v < 0x80)
            break;
    }
    const uint64_t payload = out.size() - 24 + claim + (bytes.size() - 4 - (rec.body + rec.len));
    std::memcpy(&out[16], &payload, 8);
    out.insert(out.end(), head.begin(), head.end());
    out.reserve(out.size() + sent);
    for (size_t i = 0; i < sent; ++i)
        out.push_back(filler[i % filler.size()]);
    return out;
}
} // namespace

// A transfer (a stream that cannot tell its size) cut short after a record that claims far more
// than it sends: a line announcing 250 million vertices, or a text record of 2 GB, followed by
// 40 MB (more than the first piece a load reads). The load stops at the first read that fails
// and tells the drawing truncated, taking memory for what was sent, not for what was claimed.
TEST(CadPersistence, ATransferCutShortIsToldTruncatedWithinTheMemoryOfWhatItSent)
{
    constexpr int kSent = 3;
    CCadManager lineSrc;
    auto* pl = Make<CEntityPLine>(lineSrc);
    for (int i = 0; i < kSent; ++i)
        pl->AddVertex(gcVERTEXPOS_LAST, 1500000 + i * 0.5, 5000000 - i * 0.25, i);
    const auto lineBytes = Save(lineSrc);
    CCadManager textSrc;
    Make<CEntityText>(textSrc)->SetText(QStringLiteral("cut"));
    const auto textBytes = Save(textSrc);
    auto entity = [](const std::vector<uint8_t>& bytes) {
        const auto records = Records(bytes);
        return *std::find_if(records.begin(), records.end(), [&](const SRecord& r) { return bytes[r.tag] == 4; });
    };

    struct Case {
        const char* what;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    {
        const SRecord line = entity(lineBytes);
        const size_t vertices = line.body + line.len - 52 * kSent; // where the vertices start
        std::vector<uint8_t> head(lineBytes.begin() + long(line.body), lineBytes.begin() + long(vertices));
        const uint32_t claimed = 250'000'000;
        std::memcpy(&head[head.size() - 4], &claimed, 4); // the vertex count
        const std::vector<uint8_t> vertex(lineBytes.begin() + long(vertices), lineBytes.begin() + long(vertices) + 52);
        cases.push_back({"a line of 250 million vertices, 40 MB sent",
                         CutTransfer(lineBytes, line, head, head.size() + 52 * uint64_t(claimed), vertex, size_t(40) << 20)});
    }
    {
        const SRecord text = entity(textBytes);
        const std::vector<uint8_t> head(textBytes.begin() + long(text.body), textBytes.begin() + long(text.body + text.len));
        cases.push_back({"a text record of 2 GB, 40 MB sent",
                         CutTransfer(textBytes, text, head, uint64_t(2) << 30, {0x78, 0x00}, size_t(40) << 20)});
    }
    CCadManager m;
    CEntityPoint* mine = Make<CEntityPoint>(m);
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* s = new TReadStream(std::move(c.data), false);
        TSmartRef<IStream> ref = TSmartRef<IStream>::Adopt(s);
        const bool peakReset = ResetPeakResident();
        const long before = ResidentKiB("VmRSS");
        EXPECT_EQ(m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, ref.Get()), gcLOAD_ERROR);
        EXPECT_EQ(m.GetLoadErrorNumber(), gcLOADERR_TRUNCATED);
        EXPECT_EQ(m.FindEntityByEUID(mine->GetEUID()), mine);
        EXPECT_EQ(m.GetEntityCount(), 1);
        const long peak = peakReset ? ResidentKiB("VmHWM") : -1;
        if (before >= 0 && peak >= 0)
            EXPECT_LT(peak - before, 256 * 1024) << "KiB above the process while loading";
    }
}

// A record longer than a piece that is not a line (a text of ten million characters) is read
// whole, and the big blocks a save or load kept while it went on go back to the system when it
// ends: nothing stays with the process.
TEST(CadPersistence, ALongTextReadsWholeAndNothingIsKeptAfterTheLoadOrSave)
{
    CCadManager src;
    auto* t = Make<CEntityText>(src);
    t->SetText(QString(10'000'000, u'x') + QStringLiteral("end"));
    Make<CEntityPoint>(src)->SetCode("after");
    const auto bytes = Save(src);
    EXPECT_EQ(CadBulkKeptBytes(), 0u) << "kept after the save";
    for (const EFrom from : kEveryWay) {
        SCOPED_TRACE(Named(from));
        CCadManager back;
        ASSERT_EQ(LoadFrom(back, bytes, from), gcLOAD_OK);
        EXPECT_EQ(CadBulkKeptBytes(), 0u) << "kept after the load";
        auto* text = dynamic_cast<CEntityText*>(back.FindEntityByEUID(t->GetEUID()));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetUnparsedText(), t->GetUnparsedText());
        EXPECT_EQ(DrawingOrder(back), DrawingOrder(src));
    }
}

namespace {
CEntityPoint* AddPoint(CCadManager& m, const QString& code)
{
    auto* p = Make<CEntityPoint>(m);
    p->SetXYZ(1, 2, 3);
    p->SetCode(code);
    return p;
}
} // namespace

TEST(CadPersistence, TheStreamSaysWhetherThePointsCodesAreUnique)
{
    // The load skips looking for repeated codes only where the drawing's own stream says there
    // are none, inside its checksum.
    const struct {
        const char* what;
        std::vector<const char*> codes;
        bool unique;
    } cases[] = {
        {"no points", {}, true},
        {"codes of their own", {"1", "2", "P1", "a"}, true},
        {"a repeat", {"1", "2", "1"}, false},
        {"a repeat in other case", {"p7", "P7"}, false},
        {"an empty code", {"1", ""}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCadManager src;
        for (const char* code : c.codes)
            AddPoint(src, QString::fromLatin1(code));
        auto bytes = Save(src);
        CCadManager back;
        ASSERT_EQ(Load(back, bytes), gcLOAD_OK);
        EXPECT_EQ(back.CodesKnownUnique(), c.unique);
        // saved again, it says the same
        EXPECT_EQ(Save(back), bytes);
        EXPECT_EQ(TakeCodesRecord(bytes), std::optional<uint8_t>(c.unique ? 1 : 0));
        // without the record (a file of the earlier program) nothing is taken for granted
        CCadManager earlier;
        ASSERT_EQ(Load(earlier, bytes), gcLOAD_OK);
        EXPECT_FALSE(earlier.CodesKnownUnique());
        EXPECT_EQ(earlier.MakeUniqueCode(), c.unique ? 0 : 1);
        EXPECT_TRUE(earlier.CodesKnownUnique());
    }
}

TEST(CadPersistence, ARecordOfAKindNotKnownIsSkipped)
{
    // The earlier program meets the codes record as a kind it does not know: such a record,
    // where the save puts it, leaves the drawing loading whole.
    CCadManager src;
    AddPoint(src, "1");
    AddPoint(src, "2");
    auto bytes = Save(src);
    const auto records = Records(bytes);
    const size_t end = records.back().tag;
    bytes.insert(bytes.begin() + long(end), {0x66, 0x02, 0x01, 0x00});
    Reseal(bytes);
    CCadManager back;
    ASSERT_EQ(Load(back, bytes), gcLOAD_OK);
    EXPECT_EQ(back.GetEntityCount(), 2);
    EXPECT_TRUE(back.CodesKnownUnique());
}

TEST(CadPersistence, ACodesRecordThatDoesNotHoldIsNeverTaken)
{
    CCadManager src;
    AddPoint(src, "A1");
    AddPoint(src, "A2");
    const auto bytes = Save(src);
    const auto records = Records(bytes);
    const auto codes = std::find_if(records.begin(), records.end(), [&](const SRecord& r) { return bytes[r.tag] == 5; });
    ASSERT_NE(codes, records.end());
    ASSERT_EQ(bytes[codes->body], 1);
    // Forged in after the save: a repeated code, or a repeat the record is made to deny. The
    // checksum no longer holds, and the drawing is refused as damaged rather than loaded with
    // its repeats unchecked.
    auto repeat = bytes;
    const uint8_t a2[] = {'A', 0, '2', 0}; // the codes go as UTF-16
    const auto at = std::search(repeat.begin() + 24, repeat.end(), std::begin(a2), std::end(a2));
    ASSERT_NE(at, repeat.end());
    *(at + 2) = '1';
    CCadManager clash;
    AddPoint(clash, "B");
    AddPoint(clash, "b");
    auto denied = Save(clash);
    bool found = false;
    for (const SRecord& r : Records(denied))
        if (denied[r.tag] == 5) {
            ASSERT_EQ(denied[r.body], 0);
            denied[r.body] = 1;
            found = true;
        }
    ASSERT_TRUE(found);
    for (const auto* forged : {&repeat, &denied}) {
        CCadManager back;
        EXPECT_EQ(Load(back, *forged), gcLOAD_ERROR);
        EXPECT_EQ(back.GetLoadErrorNumber(), gcLOADERR_CORRUPT);
    }
}

TEST(CadPersistence, ADrawingChangedSinceItsLoadIsCheckedAgainAtTheSave)
{
    // Known unique from the stream, until a point comes in or a code changes: then the save
    // looks at the codes again and says what it finds.
    const struct {
        const char* what;
        std::function<void(CCadManager&)> change;
        bool unique;
    } cases[] = {
        {"nothing", [](CCadManager&) {}, true},
        {"a point with a code taken", [](CCadManager& m) { AddPoint(m, "p2"); }, false},
        {"a point with a code of its own", [](CCadManager& m) { AddPoint(m, "P9"); }, true},
        {"a code changed to one taken", [](CCadManager& m) { m.FirstEntityObj()->SetCode(QStringLiteral("P2")); },
         false},
        {"a code changed to empty", [](CCadManager& m) { m.FirstEntityObj()->SetCode(QString()); }, false},
        {"a code taken, the code index built",
         [](CCadManager& m) {
             ASSERT_NE(m.FindPointByUniqueCode(QStringLiteral("P1")), nullptr);
             AddPoint(m, "P1");
         },
         false},
        {"a code of its own, the code index built",
         [](CCadManager& m) {
             ASSERT_NE(m.FindPointByUniqueCode(QStringLiteral("P1")), nullptr);
             AddPoint(m, "P8");
         },
         true},
    };
    CCadManager src;
    for (const char* code : {"P1", "P2", "P3"})
        AddPoint(src, QString::fromLatin1(code));
    const auto bytes = Save(src);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCadManager m;
        ASSERT_EQ(Load(m, bytes), gcLOAD_OK);
        ASSERT_TRUE(m.CodesKnownUnique());
        c.change(m);
        auto saved = Save(m);
        EXPECT_EQ(TakeCodesRecord(saved), std::optional<uint8_t>(c.unique ? 1 : 0));
        EXPECT_EQ(m.CodesKnownUnique(), c.unique);
    }
}

namespace {
// The percentages a save reports, and whether its window was brought up.
struct TPercentLog final : IProgressInterface {
    std::vector<int> Percents;
    bool Hidden = true;
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    void SetTitle(const char16_t*) override {}
    void SetMessageLineCount(int) override {}
    void SetMessageLine(int, const char16_t*) override {}
    void SetPercent(int percent, bool* stop) override
    {
        Percents.push_back(percent);
        if (stop)
            *stop = true; // asked to stop: a save runs to its end all the same
    }
    void AddReportLine(int, const char16_t*) override {}
    void Begin() override { Hidden = false; }
    void End() override { Hidden = true; }
    void Suspend() override {}
    void Resume() override {}
    void SetMarquee(bool) override {}
    bool GetMarquee() override { return false; }
    bool IsHidden() override { return Hidden; }
};

const char16_t kProjectClassId[] = u"{6C3B1D52-9A44-4F0E-8B11-2D5F7A0C9E31}";

// The drawing saved into a project file at path, as the project's save does: a stream of a file
// system, committed when the drawing's save succeeded. The save's result and the commit's.
std::pair<HRESULT, HRESULT> SaveIntoProjectFile(CCadManager& m, const QString& path, IProgressInterface* progress = nullptr)
{
    TSmartRef<IStorage> root;
    if (HRESULT hr = StgCreateVirtualFileSystem(path.toStdU16String().c_str(), kProjectClassId, root.Put()); FAILED(hr))
        return {hr, hr};
    TSmartRef<IStream> s;
    if (HRESULT hr = root->CreateStream(u"CadData", STGM_CREATE_WRITE_EXCLUSIVE, s.Put()); FAILED(hr))
        return {hr, hr};
    m.SaveToStream(TGemraFileFilter(), QStringLiteral("title"), QStringLiteral("message"), progress, s.Get());
    s.Reset();
    const HRESULT saved = m.GetLastSaveResult();
    return {saved, SUCCEEDED(saved) ? root.As<IStgCommit>()->Commit(1) : E_ABORT};
}

std::vector<uint8_t> DrawingInProjectFile(const QString& path)
{
    TSmartRef<IStorage> root;
    TSmartRef<IStream> s;
    if (FAILED(StgOpenVirtualFileSystem(path.toStdU16String().c_str(), kProjectClassId, root.Put())) ||
        FAILED(root->OpenStream(u"CadData", STGM_READ_EXCLUSIVE, s.Put())))
        return {};
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    std::vector<uint8_t> bytes(size_t(st.cbSize));
    return SUCCEEDED(StreamReadExact(s.Get(), bytes.data(), uint32_t(bytes.size()))) ? bytes : std::vector<uint8_t>{};
}

QByteArray WholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A stream whose write throws, as a layer below might.
class TThrowingStream final : public TTestStreamBase {
public:
    HRESULT Write(const void*, uint32_t, uint32_t*) override { throw std::runtime_error("device gone"); }
    HRESULT Seek(int64_t, uint32_t, uint64_t* at) override
    {
        if (at)
            *at = 0;
        return S_OK;
    }
};
} // namespace

// The save of a big drawing brings its progress window up and moves it as the entities go out,
// the percentage only growing, to 100 at the end, whether it goes to a project file (stored as it
// is written) or to any other stream; the window's stop does not cut a save short.
TEST(CadPersistence, TheSaveOfABigDrawingReportsItsProgressAsItGoes)
{
    CCadManager src;
    AddCodedPoints(src, 60000, 4);
    QTemporaryDir dir;
    for (const bool projectFile : {true, false}) {
        SCOPED_TRACE(projectFile ? "into a project file" : "into a memory stream");
        TPercentLog progress;
        std::vector<uint8_t> saved;
        if (projectFile) {
            const QString path = dir.filePath("progress.gpf");
            const auto [save, commit] = SaveIntoProjectFile(src, path, &progress);
            ASSERT_EQ(save, S_OK);
            ASSERT_EQ(commit, S_OK);
            saved = DrawingInProjectFile(path);
        } else {
            TSmartRef<IStream> s = CreateMemoryStream();
            src.SaveToStream(TGemraFileFilter(), QStringLiteral("title"), QStringLiteral("message"), &progress, s.Get());
            ASSERT_EQ(src.GetLastSaveResult(), S_OK);
            saved = *MemoryStreamBytes(s.Get());
        }
        EXPECT_FALSE(progress.Hidden);
        ASSERT_GE(progress.Percents.size(), 5u);
        EXPECT_TRUE(std::is_sorted(progress.Percents.begin(), progress.Percents.end()));
        EXPECT_GT(progress.Percents.front(), 0);
        EXPECT_LT(progress.Percents.front(), 50);
        EXPECT_EQ(progress.Percents.back(), 100);
        EXPECT_EQ(saved, Save(src)); // the whole drawing, stopped by nothing
    }
}

// A drawing saved into a project file is written once and stored part by part as it goes: what
// the file holds reads back as the very stream a save into memory gives, and the drawing with it.
TEST(CadPersistence, ADrawingStoredPartByPartInAProjectFileReadsBackTheSame)
{
    CCadManager src;
    AddCodedPoints(src, 400000, 12); // some 10 MB: more than one part
    QTemporaryDir dir;
    const QString path = dir.filePath("parts.gpf");
    const auto [save, commit] = SaveIntoProjectFile(src, path);
    ASSERT_EQ(save, S_OK);
    ASSERT_EQ(commit, S_OK);
    const std::vector<uint8_t> stored = DrawingInProjectFile(path);
    const std::vector<uint8_t> memory = Save(src);
    ASSERT_GT(memory.size(), size_t(8) << 20);
    EXPECT_TRUE(stored == memory);
    CCadManager back;
    ASSERT_EQ(Load(back, stored), gcLOAD_OK);
    EXPECT_EQ(back.GetEntityCountByType(ECadObjType::Point), 400000);
}

// A save that fails on the way, whether the disk fills while its parts are stored or the stream
// below throws, fails at once with its reason (the disk full told as such) and leaves the project
// file as it was, byte for byte; nothing escapes the save.
TEST(CadPersistence, ASaveThatFailsOnTheWayLeavesTheProjectFileAsItWas)
{
    CCadManager src;
    AddCodedPoints(src, 200000, 12);
    QTemporaryDir dir;
    const QString path = dir.filePath("rilievo.gpf");
    CCadManager small;
    AddCodedPoints(small, 10, 4);
    {
        const auto [save, commit] = SaveIntoProjectFile(small, path);
        ASSERT_EQ(commit, S_OK);
    }
    const QByteArray old = WholeFile(path);
    ASSERT_FALSE(old.isEmpty());
    for (const int64_t room : {int64_t(64) << 10, int64_t(1) << 20, int64_t(3) << 20}) {
        SCOPED_TRACE(room);
        std::pair<HRESULT, HRESULT> result;
        {
            const TFullDisk disk(room);
            result = SaveIntoProjectFile(src, path);
        }
        EXPECT_EQ(result.first, STG_E_MEDIUMFULL); // at the file's making, or on the way
        EXPECT_TRUE(FAILED(result.second));
        EXPECT_TRUE(WholeFile(path) == old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"rilievo.gpf"});
    }
    TSmartRef<IStream> throwing = TSmartRef<IStream>::Adopt(new TThrowingStream);
    src.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, throwing.Get());
    EXPECT_EQ(src.GetLastSaveResult(), E_FAIL);
    EXPECT_EQ(DrawingInProjectFile(path), Save(small));
}
