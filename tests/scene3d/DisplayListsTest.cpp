// The rebuild rules of the seven display lists, on a real scene.

#include "platform/scene3d/TBrvGLDisplayLists.h"
#include "tests/scene3d/SceneFixture.h"

#include <vector>

namespace {

// Checks which display lists are rebuilt, in what order, and which of them are drawn. WithRequired
// widens a requested set to what must be built, and Regen compiles that set, calling back once for
// each kind it starts. The fixture's recorder logs those calls in `drawn`, while Bits builds the
// sets to ask for or compare with. A list's id tells whether it is built: zero means it is not.
constexpr TBrvGLDisplayListsSet Bits(std::initializer_list<TBrvGLDisplayListType> kinds)
{
    TBrvGLDisplayListsSet s = 0;
    for (auto k : kinds)
        s |= DisplayListBit(k);
    return s;
}

} // namespace

class DisplayListsTest : public SceneFixture {
protected:
    TBrvGLDisplayLists lists;
    std::vector<int> drawn;
    // Kinds count from 0, so -1 fails none.
    int failKind = -1;

    // The callback captures `this`, so it reads `failKind` when it runs and must not outlive the
    // fixture.
    TBrvGLDisplayLists::DrawList Recorder()
    {
        return [this](TBrvGLDisplayListType k) {
            // Recorded before the forced error, so a kind whose compile fails still shows up in
            // `drawn`.
            drawn.push_back(k);
            // Starting a list inside a list is an OpenGL error: the compile of this kind fails.
            if (k == failKind)
                scene->GL()->glNewList(12345, GL_COMPILE);
        };
    }
};

TEST_F(DisplayListsTest, AFreshSetRebuildsEveryListInOrder)
{
    // Nothing is asked for, yet all seven come back because none has been built.
    EXPECT_EQ(lists.WithRequired(0), Bits({dltNormalTIN, dltNormalNonTIN, dltSelectable, dltSelected,
                                           dltHighlight, dltWalkPath, dltAnythingElse}));
    ASSERT_EQ(scene->FrameBegin(), 0);
    EXPECT_EQ(lists.Regen(*scene, lists.WithRequired(0), Recorder()), 0);
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    for (int k = 0; k < dltCount; ++k)
        EXPECT_NE(lists.Id(TBrvGLDisplayListType(k)), 0u) << k;
}

TEST_F(DisplayListsTest, AfterABuildOnlyTheAskedListsAndAnythingElseAreRebuilt)
{
    ASSERT_EQ(scene->FrameBegin(), 0);
    ASSERT_EQ(lists.Regen(*scene, lists.WithRequired(0), Recorder()), 0);
    EXPECT_EQ(lists.WithRequired(0), Bits({dltAnythingElse}));
    // The recorder only appends, so the first build's entries must go before the next check.
    drawn.clear();
    const std::uint32_t keptId = lists.Id(dltNormalTIN);
    EXPECT_EQ(lists.Regen(*scene, lists.WithRequired(Bits({dltHighlight, dltSelected})), Recorder()), 0);
    // The requested set carries no order; the rebuild goes by ascending kind.
    EXPECT_EQ(drawn, (std::vector<int>{dltSelected, dltHighlight, dltAnythingElse}));
    EXPECT_EQ(lists.Id(dltNormalTIN), keptId);
}

TEST_F(DisplayListsTest, AFailedCompileKeepsIdZeroStopsAndIsRetried)
{
    ASSERT_EQ(scene->FrameBegin(), 0);
    failKind = dltSelected;
    EXPECT_NE(lists.Regen(*scene, lists.WithRequired(0), Recorder()), 0);
    // Kinds 0 to 2 are built, kind 3 fails after its callback ran, and 4 to 6 are not started.
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(lists.Id(dltSelected), 0u);
    EXPECT_EQ(lists.Id(dltHighlight), 0u);
    EXPECT_NE(lists.Id(dltSelectable), 0u);
    // The next update builds what is missing.
    failKind = -1;
    drawn.clear();
    EXPECT_EQ(lists.Regen(*scene, lists.WithRequired(0), Recorder()), 0);
    // The first three lists kept their ids, so the retry starts at the one that failed.
    EXPECT_EQ(drawn, (std::vector<int>{3, 4, 5, 6}));
}

TEST_F(DisplayListsTest, RenderCallsEveryListButTheSelectableOne)
{
    // The selectable list paints everything red; the others draw nothing.
    ASSERT_EQ(scene->FrameBegin(), 0);
    ASSERT_EQ(lists.Regen(*scene, lists.WithRequired(0),
                          [&](TBrvGLDisplayListType k) {
                              if (k != dltSelectable)
                                  return;
                              // Lighting would shade the quad, and the test for a red of 255 below
                              // could then pass even if the list were drawn.
                              scene->EnableLighting(false);
                              scene->Begin(gpQuads);
                              scene->Color(255, 0, 0);
                              scene->Vertex(-5, -5, 0);
                              scene->Vertex(5, -5, 0);
                              scene->Vertex(5, 5, 0);
                              scene->Vertex(-5, 5, 0);
                              scene->End();
                          }),
              0);
    ASSERT_EQ(scene->FrameEnd(), 0);
    // A second frame holds nothing but the Render call, so the image read below shows what Render
    // draws outside selection mode.
    ASSERT_EQ(scene->FrameBegin(), 0);
    EXPECT_EQ(lists.Render(*scene), 0);
    ASSERT_EQ(scene->FrameEnd(), 0);
    EXPECT_NE(At(target->Image(), kW / 2, kH / 2).red(), 255);
    lists.DeleteAll(*scene);
    EXPECT_EQ(lists.Id(dltSelectable), 0u);
}
