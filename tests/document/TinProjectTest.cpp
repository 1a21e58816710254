// TINs and point clouds through a saved and reopened project.
#include "tests/document/ProjectFixture.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/storage/VirtualFileSystem.h"

#include <random>

namespace {

CCadManager* Cad(CB3DProject* p)
{
    SPrjToken* t = p->GetToken(0, true);
    return t && t->Document ? t->Document->GetCadManager() : nullptr;
}

template <class T> T* FindByName(CCadManager* m, const QString& name)
{
    for (CCadEntity* e = m->FirstEntityObj(); e; e = m->NextEntityObj(e))
        if (e->GetName() == name)
            if (auto* x = dynamic_cast<T*>(e))
                return x;
    return nullptr;
}

} // namespace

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
            v.x = 500000 + i * 1.5, v.y = 5000000 + j * 1.5, v.z = 100 + (i * j) % 5;
            mgr->AddVertex(&v);
        }
    ASSERT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
    tin->SetTRGManagerObject(mgr.Get());
    cad->SetActiveTriangles(tin);
    auto* cloud = new CEntityPointCloud(cad);
    cloud->AutoCreateEUID();
    cloud->SetName("Nuvola");
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> d(0, 300);
    std::vector<tin::SCloudPoint> pts;
    for (int i = 0; i < 100000; ++i)
        pts.push_back({500000 + d(rng), 5000000 + d(rng), 100 + d(rng) / 30, int32_t(i & 0xFFFFFF)});
    cloud->AddPoints(pts.data(), pts.size());
    std::vector<uint8_t> tinBefore;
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
    ASSERT_EQ(c->GetPointCount(), pts.size());
    SPtCloudEnum en;
    c->BeginEnumPoints(en);
    double x, y, z;
    int32_t col;
    uint64_t i;
    while (c->ContinueEnumPoints(en, x, y, z, col, i)) {
        ASSERT_NEAR(x, pts[i].x, 1e-4);
        ASSERT_NEAR(y, pts[i].y, 1e-4);
        ASSERT_NEAR(z, pts[i].z, 1e-4);
        ASSERT_EQ(col, pts[i].color);
    }
}
