// TINs and point clouds through a saved and reopened project.
#include "tests/document/ProjectFixture.h"

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "document/ProjectFileData.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

// Gives the drawing of the project's token 0, or null when that token or its document is absent.
// Most callers use the result unchecked, so they need a loaded project; only the round-trip test
// asserts it first.
CCadManager* Cad(CB3DProject* p)
{
    SPrjToken* t = p->GetToken(0, true);
    return t && t->Document ? t->Document->GetCadManager() : nullptr;
}

// Walks the drawing in entity order and returns the first entity that has both the name and the
// type T. An entity of the right name but another type does not end the search, and null means
// that no entity had both.
template <class T> T* FindByName(CCadManager* m, const QString& name)
{
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetName() == name)
            if (auto* x = dynamic_cast<T*>(e))
                return x;
    return nullptr;
}

// A model of a triangulated 20 x 20 grid, named.
CEntityTriangles* MakeTin(CCadManager* cad, const QString& name, double x0)
{
    auto* tin = new CEntityTriangles(cad, 7);
    tin->AutoCreateEUID();
    tin->SetName(name);
    TSmartRef<ITrgManager> mgr;
    GetTDIObject(mgr.Put());
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            // The corner goes to (x0, 5000000) and the grid is 19 units wide, so models made 100
            // apart in x0 do not overlap. Heights cycle through 100, 101 and 102: i = 2, j = 2
            // gives 100 + 4 % 3 = 101.
            STrgInputVertex v;
            v.x = x0 + i, v.y = 5000000 + j, v.z = 100 + (i * j) % 3;
            mgr->AddVertex(&v);
        }
    // EXPECT and not ASSERT: the fatal form returns without a value, which a function returning a
    // pointer cannot do.
    EXPECT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
    tin->SetTRGManagerObject(mgr.Get());
    return tin;
}

} // namespace

// A model whose TIN section cannot be read opens empty with a warning that names it and says
// why; the project keeps its name, a save writes the section back as it was, and only a new
// triangulation replaces it.
TEST_F(ProjectTest, AnUnreadTinIsReportedAndSavedBackAsItWas)
{
    // The undamaged drawing. Each case below damages its own copy, so the cases do not build on
    // one another.
    std::vector<uint8_t> good;
    {
        CCadManager m;
        MakeTin(&m, QStringLiteral("Scavo nord"), 500000);
        MakeTin(&m, QStringLiteral("Piano"), 500100);
        auto s = CreateMemoryStream();
        m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        good = *MemoryStreamBytes(s.Get());
    }
    const QByteArray tag("TIN2");
    // The first tag found is taken for the section of "Scavo nord", the model made first; the
    // warnings expected below name it. With no tag in the bytes, at equals good.size() and the
    // next check stops the test before anything is read past the end.
    const size_t at = size_t(std::search(good.begin(), good.end(), tag.begin(), tag.end()) - good.begin());
    ASSERT_LT(at + 25, good.size());
    uint64_t meshBytes;
    std::memcpy(&meshBytes, &good[at + 17], 8); // no source ids: tag, view, flag, id count, mesh size
    // The 8-byte mesh size starts at 17 and ends at 25, where the mesh itself begins. The section
    // is therefore 25 bytes of header plus the mesh.
    const size_t sectionSize = 25 + size_t(meshBytes);
    struct Case {
        const char* name;
        size_t offset; // of the damaged byte, from the section's tag
        int reason;
    };
    // Offset 3 is the last character of the tag, so '2' (0x32) becomes '5' (0x35) and the tag
    // reads TIN5. Offset 25 is the first byte of the mesh, behind a header that is still intact.
    const Case cases[] = {
        {"unknown section", 3, 206710},
        {"mesh refused", 25, 206711},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        bytes[at + c.offset] ^= 0x07;
        // The payload length stands at byte 16, the payload starts at 24 and its checksum follows
        // it. The checksum is made again over the damaged payload, so that it matches and the load
        // gets as far as the section itself.
        uint64_t payload;
        std::memcpy(&payload, &bytes[16], 8);
        const uint32_t crc = CadCrc32c(bytes.data() + 24, payload, 0);
        std::memcpy(&bytes[24 + payload], &crc, 4);
        // Copied after the damage: the model has to keep these altered bytes, not the good ones.
        const std::vector<uint8_t> section(bytes.begin() + at, bytes.begin() + at + sectionSize);
        const QString file = Path(QStringLiteral("danneggiato.gpf"));
        WriteOneDrawingProject(file, bytes.data(), bytes.size());

        CB3DProject* p = Reopen();
        // Messages gathered before the load are dropped, so the comparison below sees just those
        // of this load.
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(file, false, false));
        EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 206706, QStringLiteral("Scavo nord"),
                                                       LoadLangString(c.reason))});
        // The expected text above comes from the same message loader, so it would also match if
        // the message left the name out. This looks for the name itself.
        EXPECT_TRUE(m_boxes.value(0).contains(QStringLiteral("Scavo nord")));
        EXPECT_FALSE(p->NeedsNewName());
        CEntityTriangles* tin = Cad(p)->GetTrianglesByName(QStringLiteral("Scavo nord"));
        ASSERT_NE(tin, nullptr);
        EXPECT_TRUE(tin->IsEmpty());
        EXPECT_EQ(tin->GetUnreadSection(), section);
        // The model after the damaged one must still be read, in both cases.
        EXPECT_FALSE(Cad(p)->GetTrianglesByName(QStringLiteral("Piano"))->IsEmpty());
        // A triangulation that fails (the drawing has no points) leaves the section as it was.
        EXPECT_FALSE(p->GetToken(0, true)->Document->Triangola(nullptr, QStringLiteral("Scavo nord"),
                                                               QStringLiteral("TIN"), tagCOLORSTRUCT::Palette(3),
                                                               0.0004, 1, 0, false));
        EXPECT_EQ(tin->GetUnreadSection(), section);
        m_boxes.clear();

        // Saved and opened again: the same section, the same warning.
        ASSERT_TRUE(p->SaveProjectAs(Path("salvato.gpf")));
        // The model is looked up again after each reopening, since the earlier pointer belongs to
        // the project that was open before.
        p = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(Path("salvato.gpf"), false, false));
        EXPECT_EQ(m_boxes.size(), 1);
        tin = Cad(p)->GetTrianglesByName(QStringLiteral("Scavo nord"));
        ASSERT_NE(tin, nullptr);
        EXPECT_EQ(tin->GetUnreadSection(), section);

        // A new triangulation is what the next save keeps, and the project then opens quietly.
        CEntityTriangles* fresh = MakeTin(Cad(p), QStringLiteral("Nuovo"), 500200);
        tin->SetTRGManagerObject(TSmartRef<ITrgManager>::Adopt(fresh->GetTRGManagerObject()).Get());
        ASSERT_TRUE(p->SaveProjectAs(Path("rifatto.gpf")));
        p = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(Path("rifatto.gpf"), false, false));
        EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('\n').toStdString();
        tin = Cad(p)->GetTrianglesByName(QStringLiteral("Scavo nord"));
        ASSERT_NE(tin, nullptr);
        EXPECT_FALSE(tin->IsEmpty());
        EXPECT_EQ(tin->GetModelLoadErrorKind(), CEntityTriangles::ELoadError::None);
    }
    // Two unread models: one warning that lists both.
    std::vector<uint8_t> both = good;
    // Changing the tag to TIN5 keeps the search from matching it again, and the step forward moves
    // on to the next section.
    for (auto it = both.begin(); (it = std::search(it, both.end(), tag.begin(), tag.end())) != both.end(); ++it)
        it[3] ^= 0x07;
    // One checksum after both changes, as it covers the whole payload.
    uint64_t payload;
    std::memcpy(&payload, &both[16], 8);
    const uint32_t crc = CadCrc32c(both.data() + 24, payload, 0);
    std::memcpy(&both[24 + payload], &crc, 4);
    WriteOneDrawingProject(Path("entrambi.gpf"), both.data(), both.size());
    CB3DProject* p = Reopen();
    m_boxes.clear();
    ASSERT_TRUE(p->LoadProject(Path("entrambi.gpf"), false, false));
    const QString why = LoadLangString(206710);
    // A single box again, but with the message for several models: one line for each, in the order
    // they were made, joined by a line break.
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(
                           HInstance, 206707,
                           LoadLangMessage(HInstance, 206708, QStringLiteral("Scavo nord"), why) + u'\n' +
                               LoadLangMessage(HInstance, 206708, QStringLiteral("Piano"), why))});
}

TEST_F(ProjectTest, TinsAndCloudsSurviveSaveAndLoad)
{
    ASSERT_TRUE(AddDocument(1, QStringLiteral("Rilievo"), 0));
    CCadManager* cad = Cad(Project());
    auto* tin = new CEntityTriangles(cad, 7);
    tin->AutoCreateEUID();
    tin->SetName("Terreno");
    TSmartRef<ITrgManager> mgr;
    GetTDIObject(mgr.Put());
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j) {
            STrgInputVertex v;
            // A 30 x 30 grid at a spacing of 1.5, so 43.5 units wide, with heights from 100 to
            // 104.
            v.x = 500000 + i * 1.5, v.y = 5000000 + j * 1.5, v.z = 100 + (i * j) % 5;
            mgr->AddVertex(&v);
        }
    ASSERT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
    tin->SetTRGManagerObject(mgr.Get());
    cad->SetActiveTriangles(tin);
    auto* cloud = new CEntityPointCloud(cad);
    cloud->AutoCreateEUID();
    cloud->SetName("Nuvola");
    // The fixed seed repeats the same cloud on each run, so a failure can be reproduced.
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> d(0, 300);
    std::vector<tin::SCloudPoint> pts;
    // With 100000 points the mask changes nothing and the colour equals the point's index. A point
    // returned under the wrong index therefore shows in its colour as well as in its position.
    for (int i = 0; i < 100000; ++i)
        pts.push_back({500000 + d(rng), 5000000 + d(rng), 100 + d(rng) / 30, int32_t(i & 0xFFFFFF)});
    cloud->AddPoints(pts.data(), pts.size());
    std::vector<uint8_t> tinBefore;
    // The triangulation's own bytes, taken before the project is saved. Comparing them with those
    // of the reloaded one covers the whole mesh without walking it.
    mgr->Save(&tinBefore);

    ASSERT_TRUE(Project()->SaveProjectAs(Path("m.gpf")));
    CB3DProject* p = Reopen();
    ASSERT_TRUE(p->LoadProject(Path("m.gpf"), false, true));
    CCadManager* back = Cad(p);
    ASSERT_NE(back, nullptr);
    CEntityTriangles* t = back->GetActiveTriangles();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetName(), "Terreno");
    TSmartRef<ITrgManager> m2 = TSmartRef<ITrgManager>::Adopt(t->GetTRGManagerObject());
    ASSERT_TRUE(m2);
    std::vector<uint8_t> tinAfter;
    m2->Save(&tinAfter);
    EXPECT_EQ(tinAfter, tinBefore);
    auto* c = FindByName<CEntityPointCloud>(back, "Nuvola");
    ASSERT_NE(c, nullptr);
    // The count must match before the loop, because the index from the enumeration is used on pts.
    ASSERT_EQ(c->GetPointCount(), pts.size());
    SPtCloudEnum en;
    c->BeginEnumPoints(en);
    double x, y, z;
    int32_t col;
    uint64_t i;
    // The enumeration reports each point's index in i, and that picks the point to compare with,
    // so the order of the points does not matter. Coordinates may differ by up to 1e-4, colours
    // not at all.
    while (c->ContinueEnumPoints(en, x, y, z, col, i)) {
        ASSERT_NEAR(x, pts[i].x, 1e-4);
        ASSERT_NEAR(y, pts[i].y, 1e-4);
        ASSERT_NEAR(z, pts[i].z, 1e-4);
        ASSERT_EQ(col, pts[i].color);
    }
}
