/*
 * Runs commands for images, hatches, correction grids and references through ExpectExactUndo, then
 * checks single facts such as reference counts, display order and links between entities. The
 * helper leaves the step done after its last redo, so these checks see the drawing as a redo left
 * it. A create command gives its entity as an EUID, which the tests look up afterwards. A command
 * that needs an entity made in the same group is given the command that makes it.
 */
#include "tests/CmdEntity/CmdEntityFixture.h"

#include "document/CmdEntity/CUCmd_Hatch_Base.h"
#include "document/CmdEntity/CUCmd_ImageCorrRefGrid_Base.h"
#include "document/CmdEntity/CUCmd_Image_Base.h"
#include "document/CmdEntity/CUCmd_PLine_Base.h"
#include "document/CmdEntity/CUCmd_Reference.h"
#include "document/CmdEntity/CUCmd_Vertex_Base.h"
#include "document/CommandList.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/raster/RasterImage.h"

namespace {
uint32_t NewPicture()
{
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The caller owns the one reference this returns and has to release it.
    return rasterCreate(picture, QStringLiteral("foglio.tif"));
}
} // namespace

TEST_F(CmdEntityTest, AnImageHoldsItsPictureWhileItIsOut)
{
    const uint32_t picture = NewPicture();
    CUCmd_Image_CreateEntity_Params p;
    p.CadManager = Mgr();
    p.FileName = QStringLiteral("foglio.tif");
    p.Params.hImage = picture;
    p.Params.OriginX = 100;
    NewPoint(1, 1);
    auto* create = new CUCmd_Image_CreateEntity(p);
    rasterRelease(picture); // the command keeps its own reference
    ExpectExactUndo({create});
    auto* image = static_cast<CEntityImage*>(Mgr()->FindEntityByEUID(create->GetEntity()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetDisplayOrder(), 0); // new images lie under the vectors
    EXPECT_EQ(rasterRefCount(picture), 1);  // the entity's own
    // The undo removes the entity and its reference, so the command must hold one again or the
    // picture would be lost before a redo.
    ASSERT_TRUE(Undo());
    EXPECT_EQ(rasterRefCount(picture), 1); // now the command's
    m_Doc->GetUndoList()->Clear();         // discarded while out: the picture goes
    EXPECT_EQ(rasterRefCount(picture), 0);
}

TEST_F(CmdEntityTest, ARaisedImageComesBackWhereItWas)
{
    NewPoint(0, 0);
    auto* image = new CEntityImage(Mgr());
    image->AutoCreateEUID();
    NewPoint(1, 1);
    // Between the two points, unlike the 0 that a create command gives, so an undo that treated
    // the image as new would show.
    ASSERT_EQ(image->GetDisplayOrder(), 1);
    // Read now, because the delete makes the pointer useless; after the undo the image is found by
    // this number.
    const uint32_t euid = image->GetEUID();
    ExpectExactUndo({new CUCmd_Image_DeleteEntity(image)});
    ASSERT_TRUE(Undo());
    EXPECT_EQ(static_cast<CCadEntity*>(Mgr()->FindEntityByEUID(euid))->GetDisplayOrder(), 1);
}

TEST_F(CmdEntityTest, AGeoreferenceChangeSwapsAndSkipsAMissingImage)
{
    auto* image = new CEntityImage(Mgr());
    image->AutoCreateEUID();
    gcIMAGEPARAMS2 p;
    p.OriginX = 50;
    ExpectExactUndo({new CUCmd_Image_ChangeGeoRef(image, p)});
    gcIMAGEPARAMS2 now;
    image->GetParamsEx(&now);
    EXPECT_EQ(double(now.OriginX), 50);
    // Made while the image still exists, so it is the run that meets the missing image, not the
    // constructor.
    auto* orphan = new CUCmd_Image_ChangeGeoRef(image, p);
    delete image;
    EXPECT_TRUE(m_Doc->GetUndoList()->Add(orphan)); // nothing to change, still a step
}

TEST_F(CmdEntityTest, AnAssociativeHatchComesBackAfterItsBoundary)
{
    CEntityPLine* boundary = NewPLine({{0, 0}, {10, 0}, {10, 10}}, true);
    auto* hatch = new CEntityHatch(Mgr());
    hatch->SetAssociative(true);
    hatch->AddPath(boundary->GetGCADUniqueID(), 1);
    hatch->SetHatchFillMode(2);
    hatch->SetBrushSymbolRotation(0.3);
    hatch->AutoCreateEUID();
    // The hatch goes first, as it names the polyline by its unique id. A group is undone from its
    // last member back, so the polyline returns first, then its vertices from first to last, then
    // the hatch.
    std::vector<TCommandPerformer*> members{new CUCmd_Hatch_DeleteEntity(hatch)};
    SVertex v;
    for (bool ok = boundary->LastVertex(v); ok; ok = boundary->PrevVertex(v))
        members.push_back(new CUCmd_Vertex_Delete(Mgr(), v));
    members.push_back(new CUCmd_PLine_DeleteEntity(boundary));
    // Five members: the hatch, three vertices and the polyline. They are spelled out because an
    // initializer_list cannot be made from a vector.
    ExpectExactUndo({members[0], members[1], members[2], members[3], members[4]});

    // A free hatch with its own path vertices, created from a record.
    CUCmd_Hatch_CreateEntity_Params hp;
    hp.CadManager = Mgr();
    // Two paths with id 0 bring their own vertices: three in path 0, and one with bulge 0.5 in
    // path 1.
    hp.PathIDs = {0, 0};
    hp.PathVertices = {{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}, {{5, 5, 0.5, 0}}};
    auto* create = new CUCmd_Hatch_CreateEntity(hp);
    ExpectExactUndo({create});
    auto* h = static_cast<CEntityHatch*>(Mgr()->FindEntityByEUID(create->GetEntity()));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetPathCount(), 2);
    EXPECT_EQ(h->GetPathVertexCount(0), 3);
    EXPECT_EQ(h->GetPathVertex(1)->Bulge, 0.5);
}

TEST_F(CmdEntityTest, CorrectionGridsComeFromCornersOrEveryNode)
{
    CUCmd_ImageCorrRefGrid_CreateEntity_Params p;
    p.CadManager = Mgr();
    p.Rows = 3;
    p.Cols = 4;
    p.Corner[0] = {0, 0};
    p.Corner[1] = {30, 0};
    p.Corner[2] = {30, 20};
    p.Corner[3] = {0, 20};
    auto* create = new CUCmd_ImageCorrRefGrid_CreateEntity(p);
    ExpectExactUndo({create});
    auto* g = static_cast<CEntityImageCorrRefGrid*>(Mgr()->FindEntityByEUID(create->GetEntity()));
    ASSERT_NE(g, nullptr);
    T_POINT2D mid;
    // Four columns over 30 are 30 / 3 = 10 apart and three rows over 20 are 20 / 2 = 10 apart, so
    // node (1, 1) lies at (10, 10).
    ASSERT_TRUE(g->GetGridPtCoordsByRC(1, 1, mid));
    EXPECT_NEAR(mid.X, 10, 1e-9);
    EXPECT_NEAR(mid.Y, 10, 1e-9);
    g->SetGridPtCoordsByRC(1, 1, {11, 9}); // an inner node moved by hand comes back as it is
    // The corners alone would give (10, 10) again, so the delete command has to keep the nodes
    // themselves to bring back (11, 9).
    ExpectExactUndo({new CUCmd_ImageCorrRefGrid_DeleteEntity(g)});

    // A point list that is neither empty nor one per node is refused, not read past.
    p.Points = {{0, 0}, {1, 1}};
    const QString before = Print();
    // The grid has 3 * 4 = 12 nodes and the list only 2 points.
    EXPECT_FALSE(m_Doc->GetUndoList()->Add(new CUCmd_ImageCorrRefGrid_CreateEntity(p)));
    EXPECT_EQ(before, Print());
}

TEST_F(CmdEntityTest, AReferenceIsClippedAfterEveryRedoAndNeedsItsSource)
{
    CEntityPoint* source = NewPoint(1, 2, 3, QStringLiteral("S"));
    CUCmd_PLine_CreateEntity_Params lp;
    lp.CadManager = Mgr();
    lp.Closed = true;
    // The polyline does not exist until the group runs, so the vertex and reference commands below
    // take this command and must come after it in the group.
    auto* clip = new CUCmd_PLine_CreateEntity(lp);
    auto* v1 = new CUCmd_Vertex_Create(Mgr(), 0, 0, 0, 0, clip, 0, tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY), 100);
    auto* v2 = new CUCmd_Vertex_Create(Mgr(), 5, 0, 0, 1, clip, 0, tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY), 100);
    auto* ref = new CUCmd_Reference(Mgr(), false, QStringLiteral("rif"), QStringLiteral("R1"), source->GetEUID(), clip,
                                    0, 0, 0, 100, 100, 2000, 5000, tagCOLORSTRUCT::Palette(2), 10, 20, 0, 2, 2, 0.5, 0);
    ExpectExactUndo({clip, v1, v2, ref});
    auto* r = static_cast<CEntityReference*>(Mgr()->FindEntityByEUID(ref->GetEntity()));
    ASSERT_NE(r, nullptr);
    // Compared after the third redo, so the reference must be clipped by the polyline that exists
    // now, not by one from an earlier run.
    EXPECT_EQ(r->GetPLineClipping(), Mgr()->FindEntityByEUID(clip->GetEntity()));
    EXPECT_EQ(r->GetReferenced(), source);

    ExpectExactUndo({new CUCmd_Reference(r)});
    // Deleted outside the undo list, so the undo that should bring the reference back finds no
    // source for it.
    delete source;
    EXPECT_EQ(m_Doc->GetUndoList()->Undo(1), 1u);        // the step is taken off...
    EXPECT_EQ(m_Doc->GetUndoList()->GetRedoCount(), 0u); // ...and dropped, as it failed
}
