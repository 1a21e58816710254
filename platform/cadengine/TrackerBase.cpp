#include "platform/cadengine/TrackerBase.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DocumentBase.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/GhostObject.h"

#include <cmath>

CTrackerBase::CTrackerBase(CDocumentBase* doc, CGCadView* view, int32_t kind, int32_t typeId, int32_t cursorId)
    : m_Doc(doc), m_View(view), m_Kind(kind), m_TypeId(typeId), m_CursorId(cursorId)
{
}

CTrackerBase::~CTrackerBase()
{
    delete m_Nested;
    // Only a ghost of this tool's own is taken off the view: a tool without one (the wheel's
    // zoom) must not match the empty slot of the tool the view shows and take its preview away.
    if (m_View && ((m_Ghost && m_View->GetTrackerGhost(0) == m_Ghost) ||
                   (m_Ghost2 && m_View->GetTrackerGhost(1) == m_Ghost2)))
        m_View->SetTrackerGhosts(nullptr, nullptr);
    delete m_Ghost;
    delete m_Ghost2;
}

void CTrackerBase::OfferTrackerUndo(std::function<bool()> undo)
{
    CCadManager* m = m_View ? m_View->GetCadManager() : nullptr;
    if (!m)
        return;
    // The manager outlives the tools that come and go on it: the offer must not call a tool that
    // has been deleted since.
    m->SetTrackerUndo([alive = std::weak_ptr<bool>(m_Alive), undo = std::move(undo)] {
        return !alive.expired() && undo();
    });
}

void CTrackerBase::WithdrawTrackerUndo()
{
    if (CCadManager* m = m_View ? m_View->GetCadManager() : nullptr)
        m->SetTrackerUndo({});
}

namespace {
// Marks a tool's question open for its length.
class CAskingScope {
public:
    explicit CAskingScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~CAskingScope() { m_Flag = false; }
    CAskingScope(const CAskingScope&) = delete;
    CAskingScope& operator=(const CAskingScope&) = delete;

private:
    bool& m_Flag;
};

bool UsableZ(double z)
{
    return std::isfinite(z) && std::fabs(z) <= 1e38;
}
} // namespace

bool CTrackerBase::TakePosition(T_POINT2D& p, double& z, bool relative, double fromX, double fromY, double fromZ)
{
    if (m_Asking)
        return false;
    if (!m_CoordInput)
        return true;
    if (!m_Doc)
        return false;
    double x = p.X, y = p.Y, zz = z;
    bool ok;
    {
        CAskingScope scope(m_Asking);
        if (relative && std::isfinite(fromX) && std::isfinite(fromY)) {
            // Without an elevation at the reference the difference in height starts at nought.
            const double refZ = UsableZ(fromZ) ? fromZ : zz;
            ok = m_Doc->AskCoordinatesEx(x, y, 0.0, fromX, fromY, refZ, zz);
        } else {
            ok = m_Doc->AskCoordinates(x, y, zz, false);
        }
    }
    if (!ok || !std::isfinite(x) || !std::isfinite(y))
        return false;
    p = T_POINT2D{x, y};
    z = UsableZ(zz) ? zz : -1e100;
    return true;
}

bool CTrackerBase::AskDistance(double& d, double& z, double minimum)
{
    if (m_Asking || !m_Doc)
        return false;
    CAskingScope scope(m_Asking);
    double shown = d, refused = NAN;
    for (;;) {
        double v = shown, vz = z;
        if (!m_Doc->AskDistanceAndElevation(v, vz))
            return false;
        // The smallest distance offered comes back as the dialog showed it, rounded to its
        // decimals, maybe a hair below: that is the smallest distance.
        if (std::isfinite(v) && v < minimum && v >= minimum * (1 - 1e-3))
            v = minimum;
        if (std::isfinite(v) && v > 0 && v >= minimum) {
            d = v;
            z = UsableZ(vz) ? vz : -1e100;
            return true;
        }
        // An answer that could not be used comes back shown at the smallest distance that can;
        // the same unusable answer again (nothing typed, or typed once more) ends the question.
        if (v == shown || v == refused || !(minimum > 0))
            return false;
        refused = v;
        shown = minimum;
    }
}

void CTrackerBase::Start()
{
    m_Finished = false;
    m_Running = false;
}

void CTrackerBase::Abort()
{
    const bool was = m_Running;
    m_Running = false;
    if (was && OnFinish)
        OnFinish(this, true);
}

void CTrackerBase::Note(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    m_Pixel = pixel;
    m_Snapped = snapped;
    m_Real = real;
}

void CTrackerBase::Begin(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
}

bool CTrackerBase::Continue(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    return false;
}

bool CTrackerBase::End(const QPoint& pixel, const T_POINT2D& snapped, const T_POINT2D& real)
{
    Note(pixel, snapped, real);
    return false;
}

bool CTrackerBase::KeyPress(int32_t)
{
    return false;
}

void CTrackerBase::SetLastPoint(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    m_Ref = T_POINT2D{x, y};
    m_HasRef = true;
}

void CTrackerBase::SetNestedTracker(CTrackerBase* t)
{
    if (t == m_Nested)
        return;
    delete m_Nested;
    m_Nested = t;
}

void CTrackerBase::SetHelp(const QString& text)
{
    if (text == m_HelpText)
        return;
    m_HelpText = text;
    if (OnHelpText)
        OnHelpText(this, text);
}

double CTrackerBase::StepElevation() const
{
    if (std::isfinite(m_Elevation) && std::fabs(m_Elevation) <= 1e38)
        return m_Elevation;
    if (m_SnapEntity && m_SnapEntity->GetObjectID() == ECadObjType::Point) {
        const double z = static_cast<const CEntityPoint*>(m_SnapEntity)->GetZ();
        if (std::isfinite(z) && std::fabs(z) <= 1e38)
            return z;
    }
    return -1e100;
}

void CTrackerBase::Finish(bool cancelled)
{
    m_Running = false;
    m_Finished = true;
    if (OnFinish)
        OnFinish(this, cancelled);
}

void CTrackerBase::GhostChanged()
{
    if (m_Ghost)
        m_Ghost->Update();
    if (m_Ghost2)
        m_Ghost2->Update();
    if (m_View)
        m_View->DrawGhostNow();
}

double CTrackerBase::PickDistance() const
{
    double aperture = 2.0, distance = 2.0;
    if (m_Doc) {
        const SSelFilterRecord& f = m_Doc->SelFilter();
        if (f.PickAperture >= 1)
            aperture = f.PickAperture;
        if (f.SelectionDistance >= 1)
            distance = f.SelectionDistance;
    }
    const double logical = aperture / 1000.0 * distance;
    return m_View ? m_View->LogicToRealSz(logical) : logical;
}

CCadEntity* CTrackerBase::PickEntity(double x, double y) const
{
    CCadManager* mgr = m_View ? m_View->GetCadManager() : (m_Doc ? m_Doc->GetCadManager() : nullptr);
    if (!mgr)
        return nullptr;
    SSelFilterRecord filter = m_Doc ? m_Doc->SelFilter() : SSelFilterRecord{};
    // The tool's kinds narrow the filter: points; texts; lines of every sort; arcs and circles;
    // images and the rest.
    const EPickMask mask = PickMask();
    auto narrow = [&](EPickMask bit, std::initializer_list<int> switches) {
        if (!PickMaskHas(mask, bit))
            for (int i : switches)
                filter.Switches[i] = false;
    };
    narrow(EPickMask::Points, {0});
    narrow(EPickMask::Texts, {5});
    narrow(EPickMask::PLines, {1, 2, 7, 8});
    narrow(EPickMask::Arcs, {3, 4});
    narrow(EPickMask::Others, {6, 9});
    return mgr->FindNearestEntityObj(x, y, PickDistance(), filter);
}
