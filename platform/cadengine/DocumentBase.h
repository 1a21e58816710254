#pragma once
// Base of the program's document: the callbacks the engine's tools call, in their designed
// slot order, and the snap and selection-filter settings the tools read. Slots answer their
// neutral value until the program overrides them.

#include "platform/cadengine/CadTypes.h"

class CCadManager;
struct CCadVertex;
struct SVertex;
class CCadEntity;
class CEntityPLine;
class CEntityArc;
class CEntityText;
class CEntityPoint;
class CGhostPLine;
class CGhostArc;
struct SDrawSelParams;

struct SSnapDataRecord {
    bool SnapOn = false;
    bool Vertex = false, Point = false, Text = false, Intersection = false, Nearest = false, Center = false,
         Midpoint = false, PLineIntersection = false, ImageCorners = false;
    bool Unused[2] = {};
    bool Quadrants = false, RefOrigin = false, TinVertices = false, AngleSteps = false, Grid = false, PointSnap = false,
         ArcsAsCircles = false, ExcludeContours = false, ExcludeGuideLines = false;
    int32_t AngleMode = 0; // 0-4
    bool DynAngle = false, DynOrtho = false, DynTangent = false, DynParallel = false, DynExtension = false,
         DynCharPoints = false;
    bool UseMaxDistance = false;
    bool GridShown = false;
    double GridX = 10.0, GridY = 10.0;
    int32_t GridDrawMode = 1; // 1 none, 2 dots, 3 crosses
    int32_t GraphicCursorType = 0;
    double ApertureLogical = 0.004; // logical units (metres on screen); above 1e45: undefined
    double ApertureReal = 0;
};

struct SSelFilterRecord {
    // points, polylines, polygons, arcs, circles, texts, images, guide lines, contour lines,
    // references, (as constructed), (cleared)
    bool Switches[12] = {true, true, true, true, true, true, true, true, true, true, true, false};
    QString Text1, Text2;
    bool ElevationRange = false;
    double ElevationMin = 0, ElevationMax = 0;
    int32_t SelectionDistance = 2; // 1, 2 or 4
    int32_t PickAperture = 0;      // thousandths
};

class CDocumentBase {
public:
    explicit CDocumentBase(CCadManager* mgr = nullptr) : m_CadManager(mgr) {}
    CDocumentBase(const CDocumentBase&) = delete;
    CDocumentBase& operator=(const CDocumentBase&) = delete;

    virtual ~CDocumentBase() = default;                                                           // 1
    virtual bool AskCoordinates(double& x, double& y, double& z, bool extended) { return false; } // 2
    virtual bool AskCoordinatesEx(double& x, double& y, double baseAngle, double refX, double refY, double refZ,
                                  double& z)
    {
        return false;
    }                                                                                                             // 3
    virtual bool AskDistanceAndElevation(double& d, double& z) { return false; }                                  // 4
    virtual bool EditAngle(double& angle) { return false; }                                                       // 5
    virtual bool AskReal(const QString& caption, const QString& prompt, double& value) { return false; }          // 6
    virtual bool AskText(const QString& caption, const QString& prompt, char16_t* buf, int len) { return false; } // 7
    virtual bool AskRegularPolygon(int& sides, double& radius) { return false; }                                  // 8
    virtual bool AskPLineAttributes(tagCOLORSTRUCT& colour, float& thickness) { return false; }                   // 9
    virtual bool DragTransformSelection(int unused, SDrawSelParams* params, bool copy) { return false; }          // 10
    // A polyline vertex dragged to (x, y, z); point: the point the snap landed on, or null.
    virtual bool MoveVertexFromTracker(const SVertex& vertex, CCadEntity* point, double x, double y, double z)
    {
        return false;
    } // 11
    // A text turned to an angle (radians); with copy, a copy stays at the old angle.
    virtual bool RotateTextFromTracker(CEntityText* t, bool copy, double angle) { return false; } // 12
    // An image turned: the angle (radians) is added to its placement's rotation field, which holds
    // minus the turn; with copy, a copy stays.
    virtual bool RotateImageFromTracker(CCadEntity* image, bool copy, double angle) { return false; } // 13
    virtual CEntityPoint* CreatePointFromTracker(double x, double y, double z) { return nullptr; }    // 14
    virtual CEntityPLine* CreatePLineFromTracker(CGhostPLine* ghost, bool closed, bool contour)
    {
        return nullptr;
    }                                                                                                      // 15
    virtual CEntityArc* CreateArcFromGhost(CGhostArc* ghost) { return nullptr; }                           // 16
    virtual bool ReplacePLineFromGhost(CEntityPLine* p, CGhostPLine* ghost, bool closed) { return false; } // 17
    virtual bool SetArcFromGhost(CEntityArc* a, CGhostArc* ghost) { return false; }                        // 18
    virtual CEntityText* CreateTextEntity(const QString& text, uint16_t escapement, double x, double y, double z,
                                          float size, uint32_t parentEUID, int unused)
    {
        return nullptr;
    }                                                                                                            // 19
    // A text or image scaled by two factors, along its own X and its own Y axis.
    virtual bool ScaleTextOrImage(CCadEntity* e, double factorX, double factorY) { return false; } // 20
    // The correction grid of a four-vertex ghost, its corners in the ghost's order (row 0 col 0,
    // row 0 last col, last row last col, last row col 0); the grid made, or null.
    virtual CCadEntity* CreateImageCorrRefGrid(CGhostPLine* ghost) { return nullptr; } // 21
    virtual CEntityPoint* CreatePointWithCode(double x, double y, double z, const QString& code)
    {
        return nullptr;
    } // 22
    // A node (row, col) of a correction grid dragged to (x, y).
    virtual bool MoveImageCorrRefGridPtFromTracker(CCadEntity* grid, int row, int col, double x, double y)
    {
        return false;
    } // 23

    CCadManager* GetCadManager() const { return m_CadManager; }
    void SetCadManager(CCadManager* m) { m_CadManager = m; }
    SSnapDataRecord& SnapData() { return m_SnapData; }
    SSelFilterRecord& SelFilter() { return m_SelFilter; }

    // Settings block, in its designed order.
    struct SSettings {
        uint8_t First = 1;
        uint8_t Bytes15[15] = {};
        uint8_t DynConstraint[4] = {};
        uint8_t Pair[2] = {1, 1};
        uint8_t One = 0;
        double Doubles[2] = {1.0, 1.0};
        int32_t Int = 1;
        int32_t GraphCursor = 0;
        double ScreenSize = 0.01;
        double DrawingUnitSize = 0;
        uint8_t Last = 0;
    } Settings;

protected:
    SSnapDataRecord m_SnapData;
    SSelFilterRecord m_SelFilter;
    CCadManager* m_CadManager;
};
