/*
 * Checks that triangulated models and point clouds survive saving and loading, and that the
 * drawing lists, orders, moves and exports them properly. Small helpers build a sloping grid or a
 * random cloud whose heights are known beforehand, so expected values can be worked out by hand.
 * Drawings go through memory streams, and the tests damage chosen bytes to see what loading makes
 * of them. Cloud points take a second path, through a project storage filled after the clouds
 * exist and read back into clouds already in the drawing.
 */
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"
#include "platform/tin/TinMesh.h"
#include "platform/tin/TinWriters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// Large offsets, as in real map coordinates, make lost precision show: near 5000000 a float steps
// by 0.5, half the spacing of the test grid, while a double holds these whole numbers exactly.
constexpr double kE = 500000.0, kN = 5000000.0;

// Returns a copy of the stream's bytes, since the stream does not outlive the call. A failed save
// is reported by EXPECT, because ASSERT cannot be used in a function that returns a value; the
// caller still gets whatever was written.
std::vector<uint8_t> SaveDrawing(CCadManager& m)
{
    auto s = CreateMemoryStream();
    m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
    EXPECT_EQ(m.GetLastSaveResult(), S_OK);
    return *MemoryStreamBytes(s.Get());
}

// Hands the load result to the caller, which asserts on it: 0 is what the tests take as success,
// even for a drawing with a damaged model inside.
int32_t LoadDrawing(CCadManager& m, const std::vector<uint8_t>& bytes)
{
    auto s = CreateMemoryStream(bytes);
    return m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
}

CEntityTriangles* MakeTin(CCadManager& m, const QString& name, double x0 = kE)
{
    auto* t = new CEntityTriangles(&m, 7);
    t->AutoCreateEUID();
    t->SetName(name);
    TSmartRef<ITrgManager> mgr;
    GetTDIObject(mgr.Put());
    std::vector<uint32_t> h;
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            STrgInputVertex v;
            v.x = x0 + i, v.y = kN + j, v.z = 100 + i * 0.5 - j * 0.25;
            h.push_back(mgr->AddVertex(&v));
        }
    // Handles are stored column by column, grid point (i, j) at i * 11 + j, so h[120] is (10, 10)
    // and the breakline runs along the whole diagonal from h[0], over the grid vertices between
    // them.
    STrgBreakline bl;
    const uint32_t b = mgr->AddBreakline(&bl);
    mgr->AddBreaklineVertex(b, h[0]);
    mgr->AddBreaklineVertex(b, h[120]);
    EXPECT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
    t->SetTRGManagerObject(mgr.Get());
    return t;
}

// The fixed seed makes each cloud of a given size the same on every run. Points fall in a square
// of 200 units from (kE, kN) with heights from 50 to 60. With n = 0 the cloud is still created and
// named, but holds no points.
CEntityPointCloud* MakeCloud(CCadManager& m, const QString& name, int n)
{
    auto* c = new CEntityPointCloud(&m);
    c->AutoCreateEUID();
    c->SetName(name);
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> d(0, 200);
    std::vector<tin::SCloudPoint> pts;
    // Odd points take their index as colour and even ones -1: point 3 gets 3, point 4 gets -1.
    // Mixed colours let a comparison notice points that were swapped or lost their colour.
    for (int i = 0; i < n; ++i)
        pts.push_back({kE + d(rng), kN + d(rng), 50 + d(rng) / 20, i % 2 ? int32_t(i) : -1});
    c->AddPoints(pts.data(), pts.size());
    return c;
}

} // namespace

// Sets flags, source ids, options and a triangle colour away from what MakeTin leaves, then loads
// the saved bytes into a second manager after the first is gone, so nothing can be carried over
// except through the stream.
TEST(TinModels, TinIsSavedWithItsEntity)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> tinBefore;
    {
        CCadManager m;
        CEntityTriangles* t = MakeTin(m, "Terreno");
        t->SetShade(true);
        t->SetFastDraw(true);
        t->SetTrgMode(7);
        *t->GetListOfSourceEntityIDs(true) = {11, 12, 13};
        TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
        mgr->SetOption(4, 1);
        mgr->SetValue(0, 2.5);
        mgr->SetTriangleColor(mgr->FirstTriangle(), 9);
        // Taken after the last change to the mesh and just before the drawing is saved, so that it
        // describes the same state as the saved drawing.
        mgr->Save(&tinBefore);
        bytes = SaveDrawing(m);
    }
    CCadManager m;
    ASSERT_EQ(LoadDrawing(m, bytes), 0);
    auto* t = m.GetTrianglesByName("Terreno");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->GetShade());
    EXPECT_TRUE(t->GetFastDraw());
    // Never set above, so it must come back false: this would catch flags mixed up with their
    // neighbours.
    EXPECT_FALSE(t->GetHideEdges());
    EXPECT_EQ(t->GetTrgMode(), 7u);
    ASSERT_NE(t->GetListOfSourceEntityIDs(false), nullptr);
    EXPECT_EQ(*t->GetListOfSourceEntityIDs(false), (std::vector<gcUNIQUEID>{11, 12, 13}));
    TSmartRef<ITrgManager> mgr = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    ASSERT_TRUE(mgr);
    std::vector<uint8_t> tinAfter;
    mgr->Save(&tinAfter);
    EXPECT_EQ(tinAfter, tinBefore); // geometry, constraints, colours, options
    EXPECT_EQ(mgr->GetIntOption(4), 1);
    EXPECT_DOUBLE_EQ(mgr->GetRealOption(0), 2.5);
    double minX, minY, maxX, maxY;
    ASSERT_TRUE(t->GetExtents(minX, minY, maxX, maxY));
    EXPECT_EQ(minX, kE);
    EXPECT_EQ(maxY, kN + 10);
    double a2, a3;
    t->CalcTotalAreas(a2, a3);
    // The flat area is the 10 by 10 square. The surface area is larger by the slope, sqrt(1 + 0.5²
    // + 0.25²), about 1.146, so near 114.6.
    EXPECT_DOUBLE_EQ(a2, 100);
    EXPECT_GT(a3, a2);
}

// A damaged TIN section leaves the model empty with the reason, and is saved back byte for byte
// until the model gets a new triangulation: the file never loses what a later program may read.
TEST(TinModels, OlderOrDamagedTinRecordsLoadAnEmptyModel)
{
    CCadManager m;
    CEntityTriangles* t = MakeTin(m, "A");
    CCadStreamWriter w;
    t->SaveData(w);
    const std::vector<uint8_t> full(w.Data(), w.Data() + w.Size());
    // the older form: mode and an opaque block only
    CCadStreamWriter old;
    // Gives the mode and block with nothing after them. This must load as an empty model without
    // an error, unlike a section that starts and then breaks off.
    old.PutU32(3);
    old.PutBlob(QByteArray("opaque"));
    using E = CEntityTriangles::ELoadError;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        E error;
    };
    // The section's tag starts at byte 8, after two four-byte fields. Cutting at 14 keeps the
    // whole tag and two of the four bytes that follow it, so the section is recognised but
    // incomplete.
    std::vector<Case> cases = {{"older form", {old.Data(), old.Data() + old.Size()}, E::None},
                               {"truncated", {full.begin(), full.begin() + full.size() / 2}, E::SectionCut},
                               {"section cut short", {full.begin(), full.begin() + 14}, E::SectionCut}};
    auto corrupt = full;
    corrupt[4 + 4 + 4 + 4 + 1 + 8 + 8 + 8] ^= 0x55; // the TIN stream's version word
    cases.push_back({"corrupt", corrupt, E::MeshRefused});
    auto otherTag = full;
    otherTag[4 + 4 + 3] = '3'; // "TIN3": a section of a later program
    cases.push_back({"unknown section", otherTag, E::UnknownSection});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEntityTriangles e(&m);
        CCadStreamReader r(c.bytes.data(), c.bytes.size());
        EXPECT_TRUE(e.LoadData(r)); // the drawing goes on loading
        EXPECT_TRUE(r.Ok());
        EXPECT_TRUE(e.IsEmpty());
        EXPECT_EQ(e.GetModelLoadErrorKind(), c.error);
        // The message must be there exactly when there is an error: both a missing reason and a
        // reason given for a good load fail here.
        EXPECT_EQ(!e.GetModelLoadError().isEmpty(), c.error != E::None) << e.GetModelLoadError().toStdString();
        // The older form reports no error, so the checks below, about a section kept unread and
        // later replaced, apply to the other four cases only.
        if (c.error == E::None)
            continue;
        CCadStreamWriter again;
        e.SaveData(again);
        EXPECT_EQ(std::vector<uint8_t>(again.Data(), again.Data() + again.Size()), c.bytes);
        // A new triangulation replaces what could not be read, and is what is saved.
        CEntityTriangles* fresh = MakeTin(m, "B");
        e.SetTRGManagerObject(TSmartRef<ITrgManager>::Adopt(fresh->GetTRGManagerObject()).Get());
        EXPECT_EQ(e.GetModelLoadErrorKind(), E::None);
        EXPECT_TRUE(e.GetUnreadSection().empty());
        CCadStreamWriter rebuilt;
        e.SaveData(rebuilt);
        CEntityTriangles back(&m);
        CCadStreamReader rr(rebuilt.Data(), rebuilt.Size());
        ASSERT_TRUE(back.LoadData(rr));
        EXPECT_EQ(back.GetModelLoadErrorKind(), E::None);
        EXPECT_FALSE(back.IsEmpty());
        // Clearing the model drops the kept section too.
        CEntityTriangles cleared(&m);
        CCadStreamReader rc(c.bytes.data(), c.bytes.size());
        cleared.LoadData(rc);
        cleared.SetTRGManagerObject(nullptr);
        EXPECT_TRUE(cleared.GetUnreadSection().empty());
    }
}

// Through a whole drawing: the model whose section is damaged is saved back as it was, next to
// the models that load.
TEST(TinModels, AnUnreadModelIsSavedBackUnchangedInTheDrawing)
{
    std::vector<uint8_t> good;
    {
        CCadManager m;
        MakeTin(m, "Danneggiato");
        MakeTin(m, "Sano", kE + 100);
        good = SaveDrawing(m);
    }
    // The search stops at the first tag, which must belong to "Danneggiato", made first. The
    // checks by name below would fail if the damage had landed in the other model.
    const QByteArray tag("TIN2");
    const auto at = std::search(good.begin(), good.end(), tag.begin(), tag.end());
    ASSERT_NE(at, good.end());
    const size_t section = size_t(at - good.begin());
    struct Case {
        const char* name;
        size_t offset; // from the section's tag
        CEntityTriangles::ELoadError error;
    };
    // Offsets count from the tag. The first changes its last character, '2' ^ 0x07 giving '5', so
    // the tag reads "TIN5"; the second, 33 bytes on, hits the mesh's version word.
    const Case cases[] = {
        {"unknown section", 3, CEntityTriangles::ELoadError::UnknownSection},
        {"mesh refused", 4 + 4 + 1 + 8 + 8 + 8, CEntityTriangles::ELoadError::MeshRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        bytes[section + c.offset] ^= 0x07;
        // the drawing's checksum over the payload, as a program that wrote it so would have it
        uint64_t payload;
        // The payload's length is a 64-bit number at byte 16, the payload starts at 24 and its
        // checksum follows directly. The checksum has to be renewed after the damage, so that the
        // test reaches the model's own checks with a drawing that is otherwise consistent.
        std::memcpy(&payload, &bytes[16], 8);
        const uint32_t crc = CadCrc32c(bytes.data() + 24, payload, 0);
        std::memcpy(&bytes[24 + payload], &crc, 4);
        CCadManager m;
        ASSERT_EQ(LoadDrawing(m, bytes), 0);
        CEntityTriangles* damaged = m.GetTrianglesByName("Danneggiato");
        ASSERT_NE(damaged, nullptr);
        EXPECT_TRUE(damaged->IsEmpty());
        EXPECT_EQ(damaged->GetModelLoadErrorKind(), c.error);
        ASSERT_NE(m.GetTrianglesByName("Sano"), nullptr);
        EXPECT_FALSE(m.GetTrianglesByName("Sano")->IsEmpty());
        // Compares the whole file, so the unread section, the intact model and the checksum must
        // all be written exactly as they were read.
        EXPECT_EQ(SaveDrawing(m), bytes);
    }
}

// The plain point made first is no model: it must neither be counted nor shift the indices, which
// follow the order in which the models were made.
TEST(TinModels, ModelListActiveModelAndElevation)
{
    CCadManager m;
    auto* p = new CEntityPoint(&m);
    p->AutoCreateEUID();
    CEntityTriangles* a = MakeTin(m, "A");
    CEntityPointCloud* c = MakeCloud(m, "Nuvola", 20000);
    CEntityTriangles* b = MakeTin(m, "B", kE + 100);
    EXPECT_EQ(m.I3DModelsList_GetCount(), 3);
    // Starts as true so that the false expected next must have been written by the call; the later
    // check for true likewise starts from that false.
    bool active = true;
    EXPECT_EQ(m.I3DModelsList_GetModelByIndex(0, &active), static_cast<I3DModel*>(a));
    EXPECT_FALSE(active);
    EXPECT_EQ(m.I3DModelsList_GetModelByIndex(1, nullptr), static_cast<I3DModel*>(c));
    EXPECT_EQ(m.I3DModelsList_GetModelByIndex(3, nullptr), nullptr);
    EXPECT_EQ(m.I3DModelsList_GetModelByIndex(-1, nullptr), nullptr);
    ASSERT_TRUE(m.I3DModelsList_SetActiveModel(b));
    EXPECT_EQ(m.GetActive3DModel(), static_cast<I3DModel*>(b));
    m.I3DModelsList_GetModelByIndex(2, &active);
    EXPECT_TRUE(active);
    EXPECT_EQ(b->I3DModel_GetKind(), 16);
    EXPECT_EQ(c->I3DModel_GetKind(), 4096);
    EXPECT_EQ(c->I3DModel_CastToPointCloud(), c);
    // 3.5 east and 2 north of the model's corner the plane gives 100 + 1.75 - 0.5 = 101.25.
    EXPECT_NEAR(b->I3DModel_GetElevation(kE + 103.5, kN + 2), 100 + 3.5 * 0.5 - 0.5, 1e-9);
    // This point lies 100 units west of the model, and -1e100 is the answer for a place without a
    // height. Callers must test for it before using the result.
    EXPECT_EQ(b->I3DModel_GetElevation(kE, kN), -1e100);
    const double z = c->I3DModel_GetElevation(kE + 100, kN + 100);
    EXPECT_GT(z, 50);
    EXPECT_LT(z, 60);
    // translation moves the vertices
    ASSERT_TRUE(a->I3DModel_Translate(1000, 0, 1));
    EXPECT_NEAR(a->I3DModel_GetElevation(kE + 1003.5, kN + 2), 101 + 3.5 * 0.5 - 0.5, 1e-9);
    a->SetNoChange(true);
    EXPECT_TRUE(a->I3DModel_IsLockedAgainstChange());
    // Deleting the active model must also clear the manager's active pointer, or it would go on
    // pointing at a destroyed entity.
    delete b;
    EXPECT_EQ(m.GetActive3DModel(), nullptr);
}

TEST(TinModels, AdjustEntitiesRelOrder)
{
    CCadManager m;
    auto* p = new CEntityPoint(&m);
    CEntityTriangles* a = MakeTin(m, "A");
    auto* q = new CEntityPoint(&m);
    CEntityPointCloud* c = MakeCloud(m, "C", 10);
    CEntityTriangles* b = MakeTin(m, "B");
    CCadEntity* list[] = {a, c, b};
    // The numbers rank a third, c first and b second. The listed entities only trade the places
    // they already hold, second, fourth and fifth, so p and q stay put and p, a, q, c, b becomes
    // p, c, q, b, a.
    const int32_t numbers[] = {3, 1, 2};
    ASSERT_TRUE(m.AdjustEntitiesRelOrder(3, list, numbers));
    std::vector<CCadEntity*> order;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        order.push_back(e);
    EXPECT_EQ(order, (std::vector<CCadEntity*>{p, c, q, b, a}));
    // An entity listed twice would have two ranks, so the call must refuse it.
    CCadEntity* repeated[] = {a, a};
    EXPECT_FALSE(m.AdjustEntitiesRelOrder(2, repeated, numbers));
}

TEST(TinModels, CloudPointsThroughTheProjectStorage)
{
    QTemporaryDir dir;
    const std::u16string path = dir.filePath("p.gpf").toStdU16String();
    const char16_t* cls = u"{74C8FA88-AF3C-46F4-AF50-435149842449}";
    std::vector<uint8_t> drawing;
    std::vector<tin::SCloudPoint> before;
    {
        CCadManager m;
        CEntityPointCloud* c = MakeCloud(m, "Nuvola", 150000);
        tin::gcPTCLOUD3DTRANSFORMPARAMS g;
        g.flagValid = g.flagActive = 1;
        g.translation[0] = 10, g.rotation[2] = 0.3;
        ASSERT_TRUE(c->Set3DTransformParams(g));
        c->SetDotSizeInPixels(3);
        MakeCloud(m, "Vuota", 0);
        // Records the points after the transform is set, as the enumeration gives them. They are
        // looked up by idx later, which relies on this first pass numbering them from 0 in order.
        SPtCloudEnum en;
        c->BeginEnumPoints(en);
        tin::SCloudPoint p;
        uint64_t idx;
        while (c->ContinueEnumPoints(en, p.x, p.y, p.z, p.color, idx))
            before.push_back(p);
        drawing = SaveDrawing(m);
        TSmartRef<IStorage> root;
        ASSERT_EQ(StgCreateVirtualFileSystem(path.c_str(), cls, root.Put()), S_OK);
        TSmartRef<IStorage> pc;
        ASSERT_EQ(root->CreateStorage(u"PointClouds", STGM_CREATE_WRITE_EXCLUSIVE, pc.Put()), S_OK);
        ASSERT_EQ(m.SavePointCloudsToStorage(pc.Get(), "t", "m", nullptr), S_OK);
        // The sub-storage is let go before the root is committed, and the root itself at the end
        // of the block, so the file is closed when it is opened again below.
        pc.Reset();
        ASSERT_EQ(root.As<IStgCommit>()->Commit(0), S_OK);
    }
    CCadManager m;
    // The drawing is loaded first, because it brings the cloud entities that the storage then
    // fills with points.
    ASSERT_EQ(LoadDrawing(m, drawing), 0);
    TSmartRef<IStorage> root, pc;
    ASSERT_EQ(StgOpenVirtualFileSystem(path.c_str(), cls, root.Put()), S_OK);
    ASSERT_EQ(root->OpenStorage(u"PointClouds", STGM_READ_EXCLUSIVE, pc.Put()), S_OK);
    QStringList errors;
    ASSERT_EQ(m.LoadPointCloudsFromStorage(pc.Get(), "t", "m", nullptr, &errors), S_OK)
        << errors.join(';').toStdString();
    CEntityPointCloud* c = nullptr;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        if (e->GetName() == "Nuvola")
            c = dynamic_cast<CEntityPointCloud*>(e);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetDotSizeInPixels(), 3u);
    ASSERT_EQ(c->GetPointCount(), before.size());
    SPtCloudEnum en;
    c->BeginEnumPoints(en);
    tin::SCloudPoint p;
    uint64_t idx;
    while (c->ContinueEnumPoints(en, p.x, p.y, p.z, p.color, idx)) {
        ASSERT_NEAR(p.x, before[idx].x, 1e-4); // every point back within 0.1 mm
        ASSERT_NEAR(p.y, before[idx].y, 1e-4);
        ASSERT_NEAR(p.z, before[idx].z, 1e-4);
        ASSERT_EQ(p.color, before[idx].color);
    }
}

TEST(TinModels, DamagedCloudStorageLeavesThatCloudEmpty)
{
    QTemporaryDir dir;
    const std::u16string path = dir.filePath("p.gpf").toStdU16String();
    const char16_t* cls = u"{74C8FA88-AF3C-46F4-AF50-435149842449}";
    CCadManager m;
    // Large enough to need more than one block, so that a later block can be damaged while the
    // first stays whole.
    CEntityPointCloud* a = MakeCloud(m, "A", 70000);
    CEntityPointCloud* b = MakeCloud(m, "B", 100);
    TSmartRef<IStorage> root, pc;
    ASSERT_EQ(StgCreateVirtualFileSystem(path.c_str(), cls, root.Put()), S_OK);
    ASSERT_EQ(root->CreateStorage(u"PointClouds", STGM_CREATE_WRITE_EXCLUSIVE, pc.Put()), S_OK);
    ASSERT_EQ(m.SavePointCloudsToStorage(pc.Get(), "t", "m", nullptr), S_OK);
    // cut A's second block short
    TSmartRef<IStorage> sa;
    ASSERT_EQ(
        pc->OpenStorage(QString::number(a->GetGCADUniqueID()).toStdU16String().c_str(), STGM_READ_EXCLUSIVE, sa.Put()),
        S_OK);
    TSmartRef<IStream> blk;
    ASSERT_EQ(sa->OpenStream(u"B00000001", STGM_READ_EXCLUSIVE, blk.Put()), S_OK);
    blk->SetSize(100);
    // The stream was opened for exclusive use and has to be released before the load reads the
    // same block.
    blk.Reset();
    QStringList errors;
    // S_FALSE tells that loading went on but something was left out. A, which still had its 70000
    // points in memory, must end with none rather than keep old or half-read ones, while B is
    // filled as usual.
    EXPECT_EQ(m.LoadPointCloudsFromStorage(pc.Get(), "t", "m", nullptr, &errors), S_FALSE);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("A: "));
    EXPECT_EQ(a->GetPointCount(), 0u);
    EXPECT_EQ(b->GetPointCount(), 100u);
}

TEST(TinModels, ExportsThroughTheModelView)
{
    QTemporaryDir dir;
    CCadManager m;
    CEntityTriangles* t = MakeTin(m, "T");
    CEntityPointCloud* c = MakeCloud(m, "C", 5000);
    tin::S3DModelExportRequest r;
    const std::u16string grid = dir.filePath("t.asc").toStdU16String();
    std::copy(grid.begin(), grid.end(), r.path);
    r.u.cellSize = 1.0;
    QString err;
    ASSERT_EQ(t->I3DModel_Export(r, &err), S_OK) << err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("t.asc")));
    ASSERT_EQ(c->I3DModel_Export(r, &err), S_OK) << err.toStdString();
    r.format = 1;
    const char16_t* prj = u"Progetto";
    r.u.names.projectName = prj;
    // With no name given the export falls back on the entity's own, which is why the surface is
    // expected to be called "T".
    r.u.names.tinName = nullptr;
    const std::u16string xml = dir.filePath("t.xml").toStdU16String();
    // The copy writes no terminator, so the zeros put here end the new path and remove any rest of
    // the old one.
    std::fill(std::begin(r.path), std::end(r.path), 0);
    std::copy(xml.begin(), xml.end(), r.path);
    ASSERT_EQ(t->I3DModel_Export(r, &err), S_OK) << err.toStdString();
    QFile f(dir.filePath("t.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<Surface name=\"T\">"));
    EXPECT_LT(c->I3DModel_Export(r, &err), 0); // a cloud has no LandXML surface
    // Only the size differs from the request that succeeded for this model above, so the refusal
    // must come from checking that field.
    r.size = 40;
    EXPECT_LT(t->I3DModel_Export(r, &err), 0);
}
