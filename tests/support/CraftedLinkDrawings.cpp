#include "tests/support/CraftedLinkDrawings.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/storage/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {
// EUIDs whose four bytes stand nowhere else in a saved drawing, so that a link can be rewritten.
constexpr uint32_t kMark = 0x7E5A0000;
constexpr uint32_t kLine = kMark + 1, kGroup = kMark + 2, kGroup2 = kMark + 3, kStandIn = kMark + 4,
                   kRef = kMark + 5, kRef2 = kMark + 6;

template <class T>
T* Make(CCadManager& m, uint32_t euid = 0)
{
    auto* e = new T(&m);
    if (euid)
        EXPECT_TRUE(e->SetEUID(euid));
    else
        e->AutoCreateEUID();
    return e;
}

CEntityPoint* StandIn(CCadManager& m)
{
    auto* p = Make<CEntityPoint>(m, kStandIn);
    p->SetXYZ(40, 0, 0); // away from the line, whose middle the tests look at
    p->SetCode(QStringLiteral("1"));
    return p;
}

std::vector<uint8_t> Save(CCadManager& m)
{
    auto s = CreateMemoryStream();
    m.SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
    return *MemoryStreamBytes(s.Get());
}

// The saved drawing with each link to `from` made a link to `to` (member lists, referenced
// entities) and its checksum made again.
std::vector<uint8_t> Relink(std::vector<uint8_t> bytes, uint32_t from, uint32_t to)
{
    constexpr size_t head = 8 + 4 + 4 + 8;
    uint64_t payload = 0;
    std::memcpy(&payload, bytes.data() + 16, 8);
    EXPECT_EQ(bytes.size(), head + payload + 4);
    int replaced = 0;
    for (size_t i = head; i + 4 <= head + payload; ++i)
        if (std::memcmp(&bytes[i], &from, 4) == 0) {
            std::memcpy(&bytes[i], &to, 4);
            ++replaced;
        }
    EXPECT_GT(replaced, 0);
    const uint32_t crc = CadCrc32c(bytes.data() + head, size_t(payload));
    std::memcpy(bytes.data() + head + payload, &crc, 4);
    return bytes;
}

// Two groups, each in the other (the first holds the line and the second).
std::vector<uint8_t> GroupsInEachOther()
{
    CCadManager m;
    auto* line = CraftedLine(m, kLine, 0, 0, 10, 10);
    auto* standIn = StandIn(m);
    auto* g1 = Make<CEntityGroup>(m, kGroup);
    auto* g2 = Make<CEntityGroup>(m, kGroup2);
    EXPECT_TRUE(g1->AddEntity(line));
    EXPECT_TRUE(g1->AddEntity(standIn));
    EXPECT_TRUE(g2->AddEntity(g1));
    return Relink(Save(m), kStandIn, kGroup2);
}

// A relative reference in the group that it shows.
std::vector<uint8_t> ReferenceInItsGroup()
{
    CCadManager m;
    auto* line = CraftedLine(m, kLine, 0, 0, 10, 10);
    auto* r = CraftedReference(m, kRef, StandIn(m), 20, 20);
    auto* g = Make<CEntityGroup>(m, kGroup);
    EXPECT_TRUE(g->AddEntity(line));
    EXPECT_TRUE(g->AddEntity(r));
    return Relink(Save(m), kStandIn, kGroup);
}

// A group of one line and ten references of itself.
std::vector<uint8_t> TenReferencesOfItsGroup()
{
    CCadManager m;
    auto* line = CraftedLine(m, kLine, 0, 0, 10, 10);
    auto* standIn = StandIn(m);
    auto* g = Make<CEntityGroup>(m, kGroup);
    EXPECT_TRUE(g->AddEntity(line));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(g->AddEntity(CraftedReference(m, 0, standIn, 3.0 * i, 12)));
    return Relink(Save(m), kStandIn, kGroup);
}

// Two references, each showing the other.
std::vector<uint8_t> ReferencesOfEachOther()
{
    CCadManager m;
    CraftedLine(m, kLine, 0, 0, 10, 10);
    auto* r1 = CraftedReference(m, kRef, StandIn(m), 20, 20);
    CraftedReference(m, kRef2, r1, 30, 30);
    return Relink(Save(m), kStandIn, kRef2);
}

// Ten references of a group of ten references of ... of a group of the line, eight deep: 10^8
// copies. Nothing in it is refused: only the walks' budgets keep it from taking hours.
std::vector<uint8_t> CopiesOfCopies()
{
    CCadManager m;
    auto* bottom = Make<CEntityGroup>(m);
    EXPECT_TRUE(bottom->AddEntity(CraftedLine(m, kLine, 0, 0, 10, 10)));
    CCadEntity* shown = bottom;
    for (int level = 0; level < 8; ++level) {
        auto* g = Make<CEntityGroup>(m);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(g->AddEntity(CraftedReference(m, 0, shown, 20 + i, 20 + level)));
        shown = g;
    }
    return Save(m);
}
} // namespace

CEntityPLine* CraftedLine(CCadManager& m, uint32_t euid, double x0, double y0, double x1, double y1)
{
    auto* l = Make<CEntityPLine>(m, euid);
    l->AddVertex(gcVERTEXPOS_LAST, x0, y0, 0.0);
    l->AddVertex(gcVERTEXPOS_LAST, x1, y1, 0.0);
    l->SetColor(tagCOLORSTRUCT::Rgb(255, 0, 0));
    return l;
}

CEntityReference* CraftedReference(CCadManager& m, uint32_t euid, CCadEntity* shown, double x, double y)
{
    auto* r = Make<CEntityReference>(m, euid);
    r->SetInsertionPoint(x, y, 0);
    EXPECT_TRUE(r->SetReferenced(shown, false));
    return r;
}

std::vector<uint8_t> CraftedReferenceChain(int references)
{
    CCadManager m;
    auto* line = CraftedLine(m, kLine, 0, 0, 10, 10);
    line->SetNodeCoords(0, 0, 0); // what a reference of it puts on its insertion point
    // Made first and linked from the top down: each link is then weighed against what already
    // lies below it, nothing, so that the chain can pass the depth a reference is refused at.
    std::vector<CEntityReference*> chain;
    for (int k = 1; k <= references; ++k) {
        chain.push_back(Make<CEntityReference>(m));
        chain.back()->SetInsertionPoint(kCraftedChainStep * k, 0, 0);
    }
    for (int k = references; k >= 1; --k)
        EXPECT_TRUE(chain[size_t(k - 1)]->SetReferenced(k > 1 ? static_cast<CCadEntity*>(chain[size_t(k - 2)]) : line, false));
    return Save(m);
}

std::vector<uint8_t> CraftedGroupChain(int groups)
{
    constexpr uint32_t kStandIns = kMark + 0x1000; // the points' EUIDs, from the outermost group's
    CCadManager m;
    auto* line = CraftedLine(m, kLine, 0, 0, 10, 10);
    std::vector<CEntityGroup*> chain;
    for (int k = 0; k < groups; ++k)
        chain.push_back(Make<CEntityGroup>(m));
    for (int k = 0; k + 1 < groups; ++k) {
        auto* p = Make<CEntityPoint>(m, kStandIns + uint32_t(k));
        p->SetXYZ(40 + k, 0, 0);
        p->SetCode(QString::number(k + 1)); // a code of its own, as points have
        EXPECT_TRUE(chain[size_t(k)]->AddEntity(p));
    }
    if (groups > 0)
        EXPECT_TRUE(chain.back()->AddEntity(line));
    std::vector<uint8_t> bytes = Save(m);
    // Every link to a point made one to the next group, in one pass (as Relink does for one).
    constexpr size_t head = 8 + 4 + 4 + 8;
    uint64_t payload = 0;
    std::memcpy(&payload, bytes.data() + 16, 8);
    int replaced = 0;
    for (size_t i = head; i + 4 <= head + payload; ++i) {
        uint32_t v;
        std::memcpy(&v, &bytes[i], 4);
        if (v >= kStandIns && v - kStandIns + 1 < uint32_t(groups)) {
            const uint32_t next = chain[v - kStandIns + 1]->GetEUID();
            std::memcpy(&bytes[i], &next, 4);
            ++replaced;
        }
    }
    EXPECT_EQ(replaced, std::max(groups - 1, 0));
    const uint32_t crc = CadCrc32c(bytes.data() + head, size_t(payload));
    std::memcpy(bytes.data() + head + payload, &crc, 4);
    return bytes;
}

const std::vector<SCraftedLinkDrawing>& CraftedLinkDrawings()
{
    static const std::vector<SCraftedLinkDrawing> all = {
        {"groups-in-each-other", GroupsInEachOther, 1},
        {"reference-in-its-group", ReferenceInItsGroup, 1},
        {"ten-references-of-its-group", TenReferencesOfItsGroup, 10},
        {"references-of-each-other", ReferencesOfEachOther, 1},
        {"copies-of-copies", CopiesOfCopies, 1},
        {"groups-past-the-depth", [] { return CraftedGroupChain(1000); }, 1},
    };
    return all;
}
