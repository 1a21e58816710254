// The count of shown entities the drawing keeps, against a walk, through the document's edits,
// their undo and redo, and a load.
#include "app/core/LangSupport.h"
#include "document/CmdUndoProperty.h"
#include "document/CommandPerformerGroup.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Layer.h"
#include "platform/storage/Stream.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
// Sums IsVisible() over a fresh traversal of the manager's entities, each visible one adding 1. It
// takes nothing from the kept count, so it can serve as the reference for it; an empty drawing
// gives 0.
int WalkCount(const CCadManager& m)
{
    int n = 0;
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        n += e->IsVisible();
    return n;
}

struct VisibleCountFixture : ::testing::Test {
    static void SetUpTestSuite() { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
    CDocument doc{nullptr, nullptr, nullptr, 1};
    CCadManager* m = nullptr;
    CLayer* roads = nullptr;
    CLayer* walls = nullptr;
    CDrawing* proposal = nullptr;
    std::vector<uint32_t> made; // by EUID: an undone deletion brings back a new object
    // Looks the entity up anew on each call, so no step holds a pointer across a deletion. The
    // result is null while the entity is deleted, so a step may only use an index whose entity
    // exists at that point.
    CCadEntity* E(int i) const { return dynamic_cast<CCadEntity*>(m->FindEntityByEUID(made[size_t(i)])); }
    void SetUp() override
    {
        doc.CreateCadManager(nullptr);
        m = doc.GetCadManager();
        roads = new CLayer(m);
        roads->SetName(QStringLiteral("Strade"));
        roads->AutoCreateEUID();
        walls = new CLayer(m);
        walls->SetName(QStringLiteral("Muri"));
        walls->AutoCreateEUID();
        proposal = new CDrawing(m);
        proposal->SetName(QStringLiteral("Proposta"));
        proposal->AutoCreateEUID();
        for (int i = 0; i < 12; ++i) {
            CCadEntity* e;
            if (i % 3 == 2) {
                auto* l = new CEntityPLine(m);
                l->AddVertex(gcVERTEXPOS_LAST, i, 0, 0);
                l->AddVertex(gcVERTEXPOS_LAST, i, 5, 0);
                e = l;
            } else {
                auto* p = new CEntityPoint(m);
                p->SetXYZ(i, i, 0);
                e = p;
            }
            // Roads gets 0, 4 and 8, walls gets 1, 5 and 9, and layer zero the other six. As 2, 5,
            // 8 and 11 are polylines, each layer holds both kinds. The steps of the test pick
            // their indices by this split.
            e->SetLayer(i % 4 == 0 ? roads : i % 4 == 1 ? walls : m->GetLayerZero());
            made.push_back(e->AutoCreateEUID());
        }
    }
    void SelectOnly(std::initializer_list<int> which)
    {
        m->UnselectAllEntity();
        for (int i : which)
            m->SelectOneEntity(E(i));
    }
    // Builds one property command for each selected entity and hands them over as a single group,
    // so one Undo() takes the whole change back. The selection must be made first, as with
    // SelectOnly.
    void UndoableProperty(int32_t id, uint32_t euid)
    {
        auto* group = new TCommandPerformerGroup(0x33, QStringLiteral("prop"));
        for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
            group->Add(MakeUndoPropertyEUID(m, id, e, euid));
        doc.AddCommand(group);
    }
};
} // namespace

TEST_F(VisibleCountFixture, FollowsEveryChangeAndItsUndo)
{
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps run in this order on one document, and each starts from the state the last one
    // left. Several repeat a cause of hiding: entity 4 is already on hidden roads when it is
    // hidden itself, so it must not be subtracted twice, and it must stay out of the count when
    // roads is shown again. Moving a step changes what the later ones exercise.
    const Step steps[] = {
        {"made", [] {}},
        {"layer hidden", [&] { roads->SetVisible(false); }},
        {"hidden twice", [&] { roads->SetVisible(false); }},
        {"entity hidden", [&] { E(3)->SetHidden(true); }},
        {"entity on a hidden layer hidden too", [&] { E(4)->SetHidden(true); }},
        {"moved to a hidden layer", [&] { E(2)->SetLayer(roads); }},
        {"layer shown", [&] { roads->SetVisible(true); }},
        {"into a drawing",
         [&] {
             E(5)->SetDrawing(proposal);
             E(6)->SetDrawing(proposal);
         }},
        {"drawing hidden", [&] { proposal->SetHidden(true); }},
        {"hidden by property",
         [&] {
             SPropertyValue v;
             v.Kind = gcPVK_BOOL;
             v.Bool = false;
             E(7)->SetProperty(gcPROP_VISIBLE, v);
         }},
        {"deleted",
         [&] {
             // The three differ in state: 0 is on roads, 9 is on walls, and 5 sits in the drawing
             // hidden two steps earlier. Deleting and restoring 5 must therefore leave the count
             // alone.
             SelectOnly({0, 5, 9});
             doc.DeleteSelection(nullptr);
         }},
        {"delete undone", [&] { doc.Undo(); }},
        {"delete redone", [&] { doc.Redo(); }},
        {"delete undone again", [&] { doc.Undo(); }},
        {"layer hidden as a step",
         [&] {
             SelectOnly({1});
             doc.HideLayersOfSelection(true);
         }},
        {"hiding undone", [&] { doc.Undo(); }},
        {"layer changed as a step",
         [&] {
             // Walls is hidden directly, outside the undo history, so the next Undo() reverts only
             // the layer change. Entities 0 and 8 come from roads and 10 from layer zero, all
             // moving onto a hidden layer.
             walls->SetVisible(false);
             SelectOnly({0, 8, 10});
             UndoableProperty(gcPROP_LAYER, walls->GetEUID());
         }},
        {"layer change undone", [&] { doc.Undo(); }},
        {"layer change redone", [&] { doc.Redo(); }},
        {"layer deleted",
         [&] {
             // From here on the walls pointer must not be used: undoing the deletion makes a new
             // layer object. Later code finds it by name.
             auto* group = new TCommandPerformerGroup(0x33, QStringLiteral("del"));
             doc.AddDeleteLayerCommand(group, walls);
             doc.AddCommand(group);
         }},
        {"layer delete undone", [&] { doc.Undo(); }},
        {"new entity on the current layer",
         [&] {
             // The point gets no SetLayer call, so it has to be counted through the layer it
             // receives on creation.
             m->SetSelected(EObjectList::Layers, roads);
             auto* p = new CEntityPoint(m);
             p->SetXYZ(50, 50, 0);
         }},
        {"plain delete", [&] { delete E(11); }},
        {"drawing shown", [&] { proposal->SetHidden(false); }},
    };
    for (const Step& s : steps) {
        s.run();
        // EXPECT lets the remaining steps run after a mismatch, and the step's name tells where
        // the count first drifted.
        EXPECT_EQ(m->IGetVisibleEntityCount(), WalkCount(*m)) << s.what;
    }
    // A saved and loaded drawing counts what it holds, hidden layers and drawings included. The
    // layer deleted and brought back is another object now.
    m->GetLayerByName(QStringLiteral("Muri"))->SetVisible(false);
    auto out = CreateMemoryStream();
    m->SaveToStream(TGemraFileFilter(), {}, {}, nullptr, out.Get());
    auto in = CreateMemoryStream(*MemoryStreamBytes(out.Get()));
    ASSERT_EQ(m->LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, in.Get()), gcLOAD_OK);
    EXPECT_EQ(m->IGetVisibleEntityCount(), WalkCount(*m));
    // Looked up again because the load has built the drawing's contents anew. Showing this layer
    // then checks that the loaded count also follows later changes.
    CLayer* loadedWalls = m->GetLayerByName(QStringLiteral("Muri"));
    ASSERT_NE(loadedWalls, nullptr);
    loadedWalls->SetVisible(true);
    EXPECT_EQ(m->IGetVisibleEntityCount(), WalkCount(*m));
    // Guards against the comparisons above holding merely because both sides are 0.
    EXPECT_GT(WalkCount(*m), 0);
}
