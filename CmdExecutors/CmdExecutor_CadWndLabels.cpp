// Moves the labels of the selected points apart so that they no longer overlap; one run is one
// undo step.
#include "CmdExecutors/CmdExecutor_CadWnd.h"

#include "app/core/LangSupport.h"
#include "document/CmdToggles.h"
#include "document/CmdUndoProperty.h"
#include "document/Document.h"
#include "document/PendingCommandGroup.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/geometry/PlaneGeometry.h"

#include <cmath>
#include <vector>

namespace {
constexpr double kAngleStep = 0.7853981633974483; // 45 degrees
// Upper limit on the passes; the loop ends earlier once a pass finds no overlap.
constexpr int kPasses = 10;
// Eight steps of 45 degrees close the circle, so the ninth trial repeats the first direction, and
// a label that found no free place ends one step on from where it began.
constexpr int kTrials = 9;
constexpr double kMarginLogic = 0.005;
// A label centre closer to its point than this gives no usable direction, and the search then
// starts from north.
constexpr double kMinDistance = 0.0009;
constexpr int32_t kLabelAlignProperty = 310;
constexpr int32_t kLabelAlignByOffset = 17;
} // namespace

// Two labels overlap when a corner of either box lies in the other. A missing label or one without
// a text box overlaps nothing.
bool CCmdExecutor_CadWnd::TextRectsOverlap(const CGCadView*, const CEntityText* a, const CEntityText* b)
{
    T_POINT2D ca[4], cb[4];
    if (!a || !b || !a->GetTextBox(ca) || !b->GetTextBox(cb))
        return false;
    // Boxes that coincide are caught first, because their corners merely touch the other's outline
    // and the inside tests below cannot be relied on for them.
    bool same = true;
    for (int i = 0; i < 4 && same; ++i)
        same = std::fabs(ca[i].X - cb[i].X) <= 0.001 && std::fabs(ca[i].Y - cb[i].Y) <= 0.001;
    if (same)
        return true;
    for (int i = 0; i < 4; ++i)
        if (lcInPolyL(cb[i], ca, 4, false) || lcInPolyL(ca[i], cb, 4, false))
            return true;
    return false;
}

// Each pair of labels is tested both ways round, the label of a staying and that of b moving. The
// lock is declared after the group, so it is released before the group finishes.
void CCmdExecutor_CadWnd::AdjustPointLabels()
{
    if (!HasCadManager())
        return;
    CCadManager* m = CadManager();
    CGCadView* view = MainView();
    if (!view)
        return;
    // The group commits whatever happens (an exception abandons it whole); the lock is given back.
    TPendingCommandGroup group(m_Document, true, LoadLangString(20006));
    TUpdateLock lock(m);

    // The selected points in the manager's order, each with its first label (null: none).
    struct SLabelled {
        CEntityPoint* Point;
        CEntityText* Label;
    };
    std::vector<SLabelled> points;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        if (e->GetObjectID() == ECadObjType::Point) {
            auto* p = static_cast<CEntityPoint*>(e);
            points.push_back({p, p->GetFirstLabel()});
        }

    for (int pass = 0; pass < kPasses; ++pass) {
        int overlaps = 0;
        for (const SLabelled& a : points) {
            if (!a.Label)
                continue;
            for (const SLabelled& b : points) {
                if (b.Point == a.Point || !b.Label)
                    continue;
                CEntityText* lb = b.Label;
                T_POINT2D box[4];
                double h = 0, w = 0;
                const bool hasBox = lb->GetTextBox(box, &h, &w);
                // The label's size plus a margin on paper, in drawing units.
                const double s = view->LogicToRealSz(std::max(w, h) / view->GetScale() + kMarginLogic);
                // Position and box are read afresh for each pair, as an earlier pair in the same
                // pass may have moved this label.
                const T_POINT2D p{b.Point->GetX(), b.Point->GetY()};
                T_POINT2D c{lb->GetX(), lb->GetY()};
                if (hasBox)
                    c = {(box[0].X + box[1].X + box[2].X + box[3].X) / 4,
                         (box[0].Y + box[1].Y + box[2].Y + box[3].Y) / 4};
                const double d = lcCalcSqrtDistance(p, c);
                const double dir = d > kMinDistance ? lcAzimut(p, c) : 0.0;
                // The radius is at least the label's present distance, so a trial does not pull it
                // inwards: d = 2 and s = 3 give 3. From the seventh pass on it grows by a
                // fifteenth, here to 3.2, to reach free space further out.
                double r = std::max(d, s);
                if (pass > 5)
                    r += r / 15;
                if (!TextRectsOverlap(view, a.Label, lb))
                    continue;
                // Counted before the move, so a pass that resolves its overlaps is followed by
                // another that checks the result, within the limit.
                ++overlaps;
                for (int j = 1; j <= kTrials && TextRectsOverlap(view, a.Label, lb); ++j) {
                    // With dir 0 and r 3, the second trial has an angle of 90 degrees and puts the
                    // label 3 units east of its point. The loop tests again before each further
                    // trial and stops at the first free place.
                    const double angle = dir + j * kAngleStep;
                    double x, y, z;
                    lb->GetXYZ(x, y, z);
                    m_Document->AddCommand(MakeUndoPropertyLong(m, kLabelAlignProperty, lb, kLabelAlignByOffset));
                    // Azimuths run clockwise from north: east is the sine, north the cosine.
                    m_Document->AddCommand(
                        new CCmdTextSetPosition(lb, p.X + r * std::sin(angle), p.Y + r * std::cos(angle), z));
                }
            }
        }
        if (overlaps == 0)
            break;
    }
}
