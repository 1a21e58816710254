// What the drawing tools change by dragging: a polyline vertex moved (maybe onto a point), a
// text turned, an image turned, a node of a correction grid moved; each change one undo step,
// the turns optionally on a copy.

#include "document/Document.h"
#include "document/DocumentRepaint.h"

#include "document/CmdEntity/CUCmd_Image_Base.h"
#include "document/CmdToggles.h"
#include "document/CommandList.h"
#include "document/CommandPerformerGroup.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/numbers/RealValue.h"

#include <cmath>
#include <memory>

namespace {
// Tenths of a degree in a radian, exactly.
constexpr double kTenthsPerRadian = 1800.0 / M_PI;
} // namespace

bool CDocument::EscapementFromAngle(double angle, uint16_t& escapement)
{
    if (!std::isfinite(angle))
        return false;
    // Any turn, however many times round, lands in 0..2pi before it becomes tenths.
    double a = std::fmod(angle, 2 * M_PI);
    if (a < 0)
        a += 2 * M_PI;
    escapement = uint16_t(uint32_t(a * kTenthsPerRadian) % 3600u);
    return true;
}

void CDocument::SetVertexCoordinates(const SVertex& vertex, CCadEntity* point, double x, double y, double z,
                                     TCommandPerformerGroup* group)
{
    CCadManager* m = GetCadManager();
    if (!m || !m_UndoList)
        return;
    m->LockUpdate();
    auto* cmd = new CCmdSetVertexCoord(m, vertex, point, x, y, z);
    if (group) {
        group->Add(cmd);
    } else {
        auto own = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3006));
        own->Add(cmd);
        AddCommand(own.release());
    }
    m->UnlockUpdate();
    RepaintAllViews(m);
}

bool CDocument::MoveVertexFromTracker(const SVertex& vertex, CCadEntity* point, double x, double y, double z)
{
    if (!GetCadManager() || !m_UndoList)
        return false;
    SetVertexCoordinates(vertex, point, x, y, z, nullptr);
    return true;
}

bool CDocument::RotateTextFromTracker(CEntityText* text, bool copy, double angle)
{
    CCadManager* m = GetCadManager();
    uint16_t e = 0;
    if (!m || !m_UndoList || !text || !EscapementFromAngle(angle, e))
        return false;
    m->LockUpdate();
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(copy ? 3008 : 3007));
    if (copy)
        CopySelectionInPlace(group.get()); // the copies keep the old angle
    group->Add(new CCmdSetTextEscapement(text, e));
    AddCommand(group.release());
    m->UnlockUpdate();
    RepaintAllViews(m);
    return true;
}

bool CDocument::RotateImageFromTracker(CCadEntity* image, bool copy, double angle)
{
    CCadManager* m = GetCadManager();
    if (!m || !m_UndoList || !image)
        return false;
    m->LockUpdate();
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(copy ? 3026 : 3025));
    if (copy)
        CopySelectionInPlace(group.get());
    if (auto* img = dynamic_cast<CEntityImage*>(image); img && std::isfinite(angle)) {
        gcIMAGEPARAMS2 params;
        params.Size = 140;
        img->GetParamsEx(&params);
        // Only an image placed by its own values has a rotation to turn.
        if (params.Size == 140 && params.Mode == 0) {
            params.NegRotation += angle;
            group->Add(new CUCmd_Image_ChangeGeoRef(image, params));
        }
    }
    if (group->GetCount() > 0)
        AddCommand(group.release());
    m->UnlockUpdate();
    m->UnselectAllEntity();
    RepaintAllViews(m);
    return true;
}

bool CDocument::MoveImageCorrRefGridPtFromTracker(CCadEntity* grid, int row, int col, double x, double y)
{
    CCadManager* m = GetCadManager();
    auto* g = dynamic_cast<CEntityImageCorrRefGrid*>(grid);
    if (!m || !m_UndoList || !g || row < 0 || col < 0 || row >= g->GetRowCount() || col >= g->GetColCount() ||
        !std::isfinite(x) || !std::isfinite(y))
        return false;
    // The command finds the grid again by its id, at each undo and redo.
    g->AutoCreateEUID();
    m->LockUpdate();
    auto group = std::make_unique<TCommandPerformerGroup>(cpfDefault, GetUndoName(3006));
    group->Add(new CCmdImageCorrRefGridEditGridPt(m, g, row, col, T_POINT2D{x, y}));
    AddCommand(group.release());
    m->UnlockUpdate();
    RepaintAllViews(m);
    return true;
}
