#pragma once
// The link between a document's drawing and its 3D view: a view of the CAD engine, so the engine
// tells it of changes, selection and colours as it tells the 2D views. It keeps the frame of the
// scene (box, centre, scale, Z factor), the display options, the selection colours and the
// entity under the cursor, and draws polylines and points into the display lists, each entity
// under its EUID as pick name.

#include "platform/cadengine/NotifyManager.h"
#include "platform/cadengine/ViewObject.h"
#include "platform/scene3d/IBrvGLDraw.h"
#include "platform/scene3d/TBrv3DBoundingBox.h"

#include <cstdint>
#include <vector>

class CCadEntity;
class CEntityPLine;
class CEntityPoint;
class CEntityPointCloud;
class CEntityTriangles;
class TBrvWalkPath;
struct SPtCloudSimplifiedMesh;
class IView3DHost;
struct ITrgManager;

class TView3DObject : public CViewObject, private INotifyReceiver {
public:
    TView3DObject(IView3DHost* host, CCadManager* mgr);
    ~TView3DObject() override;

    // CViewObject
    void OnDrawingChanged(bool full, const std::vector<SCadBox>& boxes, bool selection) override;
    int32_t SetPaperColor(const tagCOLORSTRUCT& background, const tagCOLORSTRUCT& foreground,
                          uint32_t tolerance) override;
    void OnManagerGone() override;

    // Box, centre and scale from the drawing, then a regeneration fitted to the unit box.
    void UpdateExtents();
    bool ComputeBoundingBox(TBrv3DBoundingBox& box) const;
    // The colour an entity is drawn in, as plain RGB.
    tagCOLORSTRUCT ResolveEntityColor(tagCOLORSTRUCT color, const CCadEntity* entity) const;
    // The colour of an entity's lit faces: as above, but a colour lost in the paper takes halfway
    // between it and the contrast colour, which light can show.
    tagCOLORSTRUCT ResolveFaceColor(tagCOLORSTRUCT color, const CCadEntity* entity) const;

    void DrawPolylines(IBrvGLDraw& gl, TBrvGLDisplayListType kind);
    void DrawPolyline(IBrvGLDraw& gl, TBrvGLDisplayListType kind, const CEntityPLine* pline);
    void DrawPoints(IBrvGLDraw& gl, TBrvGLDisplayListType kind);
    void DrawPoint(IBrvGLDraw& gl, TBrvGLDisplayListType kind, const CEntityPoint* point);
    // The TIN list for a render type: 0 wireframe, 1 solid, 2 solid and wireframe, 3 points.
    // Edges and clouds stay out of picking (selectionMode).
    void DrawModels(IBrvGLDraw& gl, int renderType, bool selectionMode, bool showNormals);
    void DrawTinEdges(IBrvGLDraw& gl, float width, bool selectionMode);
    void DrawShadedTins(IBrvGLDraw& gl);
    void DrawTinVertices(IBrvGLDraw& gl);
    void DrawPointClouds(IBrvGLDraw& gl, int renderType, bool selectionMode, bool showNormals);
    void DrawWalkPath(IBrvGLDraw& gl, const TBrvWalkPath& path);
    void DrawWalkPosition(IBrvGLDraw& gl, const TBrvWalkPath& path);
    // A TIN's or a cloud's own display switch.
    static bool IsModelShown(const CCadEntity* e);
    static void SetModelShown(CCadEntity* e, bool shown);

    // Scene units: (x - cx) × s, (y - cy) × s, (z - cz) × s × Z factor; and back.
    TBrv3DVector ToScene(double x, double y, double z) const;
    TBrv3DVector FromScene(double X, double Y, double Z) const;
    static bool IsValidCoord(double v) { return v >= -1e45 && v <= 1e45; }

    // The entity under the cursor, held by its EUID: one deleted meanwhile is simply not found.
    void SetHighlighted(uint32_t euid) { highlightEUID_ = euid; }
    uint32_t HighlightedEUID() const { return highlightEUID_; }
    CCadEntity* Highlighted() const;

    // True while the engine's notice is being handled (the drawing may be half-way through a change).
    bool InNotice() const { return inNotice_; }
    const TBrv3DBoundingBox& Box() const { return box_; }
    TBrv3DVector Centre() const { return centre_; }
    double Scale() const { return s_; }

    // Options (changed by the window, which regenerates what they affect).
    double zFactor = 1.0;
    double normalsFactor = 3.0;
    int pointSize = 1;
    int shadingType = 0;
    bool showTINs = true;
    bool showPolylines = false;
    bool showPoints = false;
    bool pointsAsDots = true;
    bool showContourLines = false;
    TBrvGLColor selColor1 = TBrvGLColor::FromColorRef(0x0000FF);
    TBrvGLColor selColor2 = TBrvGLColor::FromColorRef(0xFFFF00);

private:
    // INotifyReceiver: notices 1 and 2 refill the window's model list.
    void OnNotify(const SGCadNotice& notice) override;
    HRESULT QueryInterface(REFIID, void** ppv) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    tagCOLORSTRUCT ResolveColor(tagCOLORSTRUCT color, const CCadEntity* entity, bool face) const;
    void Marked(IBrvGLDraw& gl, TBrvGLDisplayListType kind, bool second);
    // How an entity goes into a list: not at all, in its own colour, or marked (dashed in the
    // selection colours) as selected or highlighted.
    enum class EStyle { Skip, Plain, Marked };
    static EStyle StyleFor(TBrvGLDisplayListType kind, bool selected, bool plainShown);
    void ApplyStyle(IBrvGLDraw& gl, TBrvGLDisplayListType kind, EStyle style, const CCadEntity* e);
    void ColorOf(IBrvGLDraw& gl, const TBrvGLColor& c) { gl.Color(c.Red(), c.Green(), c.Blue()); }
    // The colour of a lit face: a fifth of each channel, as colour or as material.
    static void FaceColor(IBrvGLDraw& gl, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // A colour value of a TIN vertex, triangle or cloud point as RGB; false for "no colour".
    bool ModelColor(std::uint32_t value, std::uint8_t fallback, std::uint8_t rgb[3]) const;
    void DrawWalls(IBrvGLDraw& gl);
    void DrawCloudPoints(IBrvGLDraw& gl, const CEntityPointCloud* cloud, bool showNormals);
    void DrawCloudMesh(IBrvGLDraw& gl, const CEntityPointCloud* cloud, const SPtCloudSimplifiedMesh& mesh, int what);
    // The valid vertices of a TIN into tinVertices_, in the engine's order.
    void ReadTinVertices(ITrgManager* trg);
    // Those vertices into arrays_: positions, and colours (their own, else c).
    void PushTinVertexColours(const tagCOLORSTRUCT& c);

    // A TIN's valid vertices, read once for a drawing: scene position, colour value, and for each
    // vertex handle its index + 1 (0: no valid vertex).
    struct STinVertices {
        std::vector<TBrv3DVector> at;
        std::vector<std::uint32_t> colour;
        std::vector<std::uint32_t> slot;
        std::int64_t Find(std::uint32_t h) const { return h < slot.size() && slot[h] ? std::int64_t(slot[h]) - 1 : -1; }
    };
    // Kept from one drawing to the next, so a rebuilt list does not grow them anew.
    STinVertices tinVertices_;
    TBrvGLVertexArrays arrays_;

    IView3DHost* host_;
    TBrv3DBoundingBox box_;
    TBrv3DVector centre_;
    double scales_[3] = {1, 1, 1};
    double s_ = 1.0;
    uint32_t highlightEUID_ = 0;
    bool registered_ = false;
    bool inNotice_ = false;
};
