#pragma once
// The pad design: for every side of the perimeter a cut and/or a fill plane falling or rising
// outwards with the side's slope, met with the reference TIN; the slope lines are trimmed and
// filtered and, when wanted, replaced by one closed outline. All of it is one undo step.

#include "platform/cadengine/CadTypes.h"
#include "platform/geometry/GeoTypes.h"

#include <vector>

class CCadManager;
class CDocument;
class CEntityPLine;
class CGCadView;
class CGhostPLine;
class TFormPiazzola;
struct I3DModel;
struct IProgressInterface;
struct SLatoRecord;

struct SPadSideParams {
    IProgressInterface* Progress = nullptr;
    bool Inside = false; // the pad lies to the right of the perimeter's walk
    int32_t SideTag = 0;
    T_POINT3D A; // the side's end vertex
    T_POINT3D B; // the side's start vertex
};

struct SPadOutlineParams {
    IProgressInterface* Progress = nullptr;
    CGhostPLine* Ghost = nullptr;
    std::vector<T_POINT2D> Perimeter; // plan coordinates, vertex order
    T_POINT2D Centre;
};

// False, with nothing changed, when the design cannot run (no CAD manager or model, fewer than
// two perimeter vertices, the sides' tags beyond the largest tag; the last says so).
bool DesignPadSlopes(CGCadView* view, CDocument* document, I3DModel* model, CEntityPLine* perimeter, bool outlineWanted,
                     const TFormPiazzola* dialog);
void BuildSideSlopeLines(I3DModel* model, CDocument* document, const SLatoRecord& side, const SPadSideParams& params);
// Selects the slope lines of side `sideIndex` that are to go.
void SelectStraySlopeLines(CCadManager* manager, const std::vector<T_POINT2D>& perimeter, int32_t sideTag,
                           int sideIndex);
void BuildPadOutline(CCadManager* manager, int32_t firstTag, int32_t lastTag, const SPadOutlineParams& params);
