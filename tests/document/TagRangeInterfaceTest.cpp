// Destroying entities by a range of tags, as modules do with what they made: exactly the tagged
// entities go (never a protected one), labels included, the document asks to be saved, and an
// entity made again later with a destroyed entity's unique id gets that entity's EUID back,
// however many were destroyed.

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
class TagRangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
    }
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }
    CEntityPoint* Point(int tag)
    {
        auto* p = new CEntityPoint(Mgr());
        p->SetXYZ(tag, tag, 0);
        p->SetTag(tag);
        p->AutoCreateEUID();
        return p;
    }
    std::vector<uint32_t> Euids() const
    {
        std::vector<uint32_t> out;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            out.push_back(e->GetEUID());
        return out;
    }

    std::unique_ptr<CDocument> m_Doc;
};

TEST_F(TagRangeTest, DestroysExactlyTheTaggedEntitiesInRange)
{
    std::vector<uint32_t> kept;
    for (int tag = 0; tag < 10; ++tag) {
        CEntityPoint* p = Point(tag);
        if (tag < 3 || tag > 6)
            kept.push_back(p->GetEUID());
    }
    CEntityPoint* locked = Point(4);
    locked->SetNoDelete(true);
    kept.push_back(locked->GetEUID());
    // A label of a doomed point goes when it is tagged in range, and stays when it is not.
    CEntityPoint* parent = Point(5);
    CEntityText* label = parent->AddLabel(QStringLiteral("P5"));
    label->SetTag(5);
    label->AutoCreateEUID();
    CEntityText* freeText = parent->AddLabel(QStringLiteral("free"));
    freeText->SetTag(99);
    freeText->AutoCreateEUID();
    kept.push_back(freeText->GetEUID());
    auto* line = new CEntityPLine(Mgr());
    line->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    line->AddVertex(gcVERTEXPOS_LAST, 1, 1, 0);
    line->SetTag(6);
    line->AutoCreateEUID();

    IRav3OMain* d = m_Doc.get();
    EXPECT_EQ(d->DeleteEntitiesByTagRange(7, 3), S_OK) << "an empty range";
    EXPECT_FALSE(m_Doc->IsModified());
    EXPECT_EQ(d->DeleteEntitiesByTagRange(100, 200), S_OK);
    EXPECT_FALSE(m_Doc->IsModified()) << "nothing destroyed, nothing to save";

    EXPECT_EQ(d->DeleteEntitiesByTagRange(3, 6), S_OK);
    EXPECT_TRUE(m_Doc->IsModified());
    std::vector<uint32_t> left = Euids();
    std::sort(left.begin(), left.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(freeText->GetParent(), nullptr) << "the parent went, the text stays";
}

TEST_F(TagRangeTest, RebuiltEntitiesGetTheirEuidsBackAfterAMassDestruction)
{
    struct Gone {
        uint32_t euid;
        gcUNIQUEID uid;
    };
    std::vector<Gone> gone;
    for (int i = 0; i < 1000; ++i) {
        CEntityPoint* p = Point(i % 2 ? 1 : 2);
        if (i % 2)
            gone.push_back({p->GetEUID(), p->GetGCADUniqueID()});
    }
    ASSERT_EQ(m_Doc->DeleteEntitiesByTagRange(1, 1), S_OK);

    // Rebuilt in another order, interleaved with new entities and new destructions.
    for (size_t k = 0; k < gone.size(); k += 3) {
        const Gone& g = gone[gone.size() - 1 - k];
        EXPECT_EQ(Mgr()->FindEntityByEUID(g.euid), nullptr);
        auto* again = new CEntityPoint(Mgr());
        again->SetGCADUniqueID(g.uid);
        EXPECT_EQ(again->AutoCreateEUID(), g.euid) << k;
        CEntityPoint* fresh = Point(3);
        EXPECT_NE(fresh->GetEUID(), g.euid);
        delete Point(3);
    }
    // The latest destruction of a unique id wins.
    const Gone& g = gone[2]; // not rebuilt above
    auto* a = new CEntityPoint(Mgr());
    a->SetGCADUniqueID(g.uid);
    ASSERT_EQ(a->AutoCreateEUID(), g.euid);
    delete a;
    auto* b = new CEntityPoint(Mgr());
    b->SetGCADUniqueID(g.uid);
    ASSERT_TRUE(b->SetEUID(900000));
    for (int i = 0; i < 200; ++i) // many destructions after it
        delete Point(4);
    delete b;
    auto* c = new CEntityPoint(Mgr());
    c->SetGCADUniqueID(g.uid);
    EXPECT_EQ(c->AutoCreateEUID(), 900000u);
}

TEST_F(TagRangeTest, ScatteredDestructionsAreFoundAgainToo)
{
    // Deleted one by one in a shuffled order: no two in step, so the lookups sort them.
    std::vector<CEntityPoint*> points;
    for (int i = 0; i < 700; ++i)
        points.push_back(Point(1));
    std::vector<std::pair<uint32_t, gcUNIQUEID>> gone;
    for (size_t i = 0; i < points.size(); ++i) {
        CEntityPoint* p = points[(i * 389) % points.size()];
        gone.emplace_back(p->GetEUID(), p->GetGCADUniqueID());
        delete p;
    }
    for (size_t i = 0; i < gone.size(); ++i) {
        const auto& [euid, uid] = gone[(i * 211) % gone.size()];
        auto* again = new CEntityPoint(Mgr());
        again->SetGCADUniqueID(uid);
        ASSERT_EQ(again->AutoCreateEUID(), euid) << i;
        if (i % 50 == 0)
            delete Point(2); // deletions between the lookups
    }
}
} // namespace
