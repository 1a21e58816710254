/*
 * Moves a point along a chain of straight elements at a set speed. The position is a single
 * number, travelled_, the distance from the start; Walk adds speed times elapsed clock time to it,
 * and Locate turns it into an element and a fraction of that element. Run, Resume and Reset
 * restamp lastTime_, so time spent standing still does not turn into distance. ConvertToBSpline
 * swaps the elements for many short ones on a smooth curve, and walking then works as before.
 */
#include "platform/scene3d/TBrvWalkPath.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

TBrv3DVector Lerp(const TBrv3DVector& a, const TBrv3DVector& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

bool Same(const TBrv3DVector& a, const TBrv3DVector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Uniform cubic B-spline span with weights that sum to 1. At t = 0 they are 1/6, 4/6, 1/6 and 0,
// so the curve passes near p1 rather than through it. At t = 1 they are 0, 1/6, 4/6 and 1/6, which
// is where the next span begins.
TBrv3DVector BSpline(const TBrv3DVector& p0, const TBrv3DVector& p1, const TBrv3DVector& p2,
                     const TBrv3DVector& p3, double t)
{
    const double it = 1.0 - t;
    const double b0 = it * it * it / 6.0;
    const double b1 = (3 * t * t * t - 6 * t * t + 4) / 6.0;
    const double b2 = (-3 * t * t * t + 3 * t * t + 3 * t + 1) / 6.0;
    const double b3 = t * t * t / 6.0;
    return {b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y,
            b0 * p0.z + b1 * p1.z + b2 * p2.z + b3 * p3.z};
}

// Samples run from t = 0 to 7/8; t = 1 is left out because the next span starts there.
constexpr int kSamplesPerSpan = 8;

} // namespace

void TBrvWalkPathElem::MakeStraight(double x1, double y1, double z1, double x2, double y2, double z2)
{
    type_ = wpetStraight;
    a_ = {x1, y1, z1};
    b_ = {x2, y2, z2};
}

TBrv3DVector TBrvWalkPathElem::Interpolate(double t) const
{
    return Lerp(a_, b_, t);
}

double TBrvWalkPathElem::GetLength() const
{
    const double dx = b_.x - a_.x, dy = b_.y - a_.y, dz = b_.z - a_.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

const TBrvWalkPathElem* TBrvWalkPathElem::GetNext() const
{
    // GetElem answers null outside the path, so the last element has no next one, even on a closed
    // path.
    return path_ ? path_->GetElem(index_ + 1) : nullptr;
}

const TBrvWalkPathElem* TBrvWalkPathElem::GetPrev() const
{
    return path_ ? path_->GetElem(index_ - 1) : nullptr;
}

TBrvWalkPath::TBrvWalkPath()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // The lambda shares ownership of the timer, so copies of the clock read the same one. The
    // clock counts seconds.
    clock_ = [timer] { return double(timer->nsecsElapsed()) * 1e-9; };
}

void TBrvWalkPath::SetClock(Clock clock)
{
    // An empty function is ignored, because clock_ is called without a check.
    if (clock)
        clock_ = std::move(clock);
}

void TBrvWalkPath::Clear()
{
    // Speed, repeat setting and clock survive a Clear.
    elems_.clear();
    closed_ = false;
    running_ = paused_ = false;
    travelled_ = 0.0;
}

void TBrvWalkPath::AddElem(const TBrvWalkPathElem& elem)
{
    elems_.push_back(elem);
    Renumber();
}

// GetNext and GetPrev work from the path pointer and index set here, so this must run after
// elements are added or replaced.
void TBrvWalkPath::Renumber()
{
    for (size_t i = 0; i < elems_.size(); ++i) {
        elems_[i].path_ = this;
        elems_[i].index_ = int(i);
    }
}

const TBrvWalkPathElem* TBrvWalkPath::GetElem(int i) const
{
    return i >= 0 && i < int(elems_.size()) ? &elems_[size_t(i)] : nullptr;
}

void TBrvWalkPath::Reset(bool stop)
{
    travelled_ = 0.0;
    lastTime_ = clock_();
    if (stop)
        running_ = paused_ = false;
}

void TBrvWalkPath::ConvertToBSpline()
{
    std::vector<TBrvWalkPathElem> out;
    size_t i = 0;
    while (i < elems_.size()) {
        // One run of joined elements.
        size_t j = i + 1;
        // Joined means exactly equal coordinates; the smallest gap starts a new run, which is
        // smoothed on its own.
        while (j < elems_.size() && Same(elems_[j - 1].b_, elems_[j].a_))
            ++j;
        std::vector<TBrv3DVector> corners{elems_[i].a_};
        for (size_t k = i; k < j; ++k)
            corners.push_back(elems_[k].b_);
        // Smoothed as a ring only when the path is marked closed and one run covers all of it and
        // ends where it began.
        const bool loop = closed_ && i == 0 && j == elems_.size() && Same(corners.front(), corners.back());
        std::vector<TBrv3DVector> pts;
        if (loop && corners.size() >= 4) {
            // The last corner repeats the first and would count twice in the ring. A triangle has
            // corners A, B, C, A; three remain, giving 3 spans of 8 samples and the closing point,
            // 25 in all.
            corners.pop_back();
            const size_t n = corners.size();
            for (size_t s = 0; s < n; ++s)
                for (int k = 0; k < kSamplesPerSpan; ++k)
                    pts.push_back(BSpline(corners[s], corners[(s + 1) % n], corners[(s + 2) % n],
                                          corners[(s + 3) % n], double(k) / kSamplesPerSpan));
            pts.push_back(pts.front());
        } else if (!loop && corners.size() >= 3) {
            // The ends repeated three times make the curve start and end at them.
            std::vector<TBrv3DVector> q{corners.front(), corners.front()};
            q.insert(q.end(), corners.begin(), corners.end());
            q.push_back(corners.back());
            q.push_back(corners.back());
            // Two elements A-B and B-C give q = A, A, A, B, C, C, C, so 4 spans and 32 samples,
            // plus the exact end point.
            for (size_t s = 0; s + 3 < q.size(); ++s)
                for (int k = 0; k < kSamplesPerSpan; ++k)
                    pts.push_back(BSpline(q[s], q[s + 1], q[s + 2], q[s + 3], double(k) / kSamplesPerSpan));
            pts.push_back(corners.back());
        }
        // Too few corners for a curve, such as a single element or a there-and-back loop of two:
        // the run is kept as it was.
        if (pts.empty()) {
            out.insert(out.end(), elems_.begin() + long(i), elems_.begin() + long(j));
        } else {
            for (size_t k = 1; k < pts.size(); ++k) {
                // Equal neighbours would make an element with no length and no direction.
                if (Same(pts[k - 1], pts[k]))
                    continue;
                TBrvWalkPathElem e;
                e.MakeStraight(pts[k - 1].x, pts[k - 1].y, pts[k - 1].z, pts[k].x, pts[k].y, pts[k].z);
                out.push_back(e);
            }
        }
        i = j;
    }
    elems_ = std::move(out);
    Renumber();
    // Lengths along the curve differ from those of the old elements, so the old distance no longer
    // fits.
    travelled_ = 0.0;
}

void TBrvWalkPath::SetSpeed(double metresPerSecond)
{
    if (std::isfinite(metresPerSecond) && metresPerSecond >= 0)
        speed_ = metresPerSecond;
}

bool TBrvWalkPath::Run(bool reset)
{
    if (elems_.empty())
        return false;
    if (reset)
        travelled_ = 0.0;
    running_ = true;
    paused_ = false;
    // Without this stamp the next Walk would count the time since the clock was last read.
    lastTime_ = clock_();
    return true;
}

void TBrvWalkPath::Stop()
{
    running_ = paused_ = false;
}

void TBrvWalkPath::Pause()
{
    if (running_)
        paused_ = true;
}

void TBrvWalkPath::Resume()
{
    if (running_ && paused_) {
        paused_ = false;
        lastTime_ = clock_();
    }
}

double TBrvWalkPath::GetTotalLength() const
{
    double l = 0.0;
    for (const TBrvWalkPathElem& e : elems_)
        l += e.GetLength();
    return l;
}

// Finds the element holding distance d and the fraction t along it. With lengths 4 and 6, d = 5
// gives element 1 and t = 1/6; d = 4 gives the start of element 1, since the comparison is strict.
// A d at or past the total keeps the defaults, the end of the last element. The path must not be
// empty, or elem comes back as -1.
void TBrvWalkPath::Locate(double d, int& elem, double& t) const
{
    elem = int(elems_.size()) - 1;
    t = 1.0;
    double at = 0.0;
    for (size_t i = 0; i < elems_.size(); ++i) {
        const double l = elems_[i].GetLength();
        if (d < at + l) {
            elem = int(i);
            t = l > 0 ? (d - at) / l : 0.0;
            return;
        }
        at += l;
    }
}

namespace {
TBrv3DVector Direction(const TBrvWalkPathElem& e)
{
    const TBrv3DVector a = e.Start(), b = e.EndPoint();
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
    // An element without length faces along +y, which avoids dividing by zero.
    if (!(l > 0))
        return {0, 1, 0};
    return {dx / l, dy / l, dz / l};
}
} // namespace

// Advances the walk and gives the new position and direction. False means an empty path, with the
// outputs untouched, or the end reached, with the outputs set to the end point.
bool TBrvWalkPath::Walk(TBrv3DVector& pos, TBrv3DVector& dir)
{
    if (elems_.empty())
        return false;
    const double now = clock_();
    if (running_ && !paused_) {
        // A clock that steps back adds nothing instead of moving the walker backwards.
        const double dt = std::max(0.0, now - lastTime_);
        travelled_ += speed_ * dt;
    }
    // Stamped while paused or stopped as well, so that time is not walked later.
    lastTime_ = now;
    const double total = GetTotalLength();
    bool more = true;
    if (travelled_ >= total) {
        if (autoRepeat_ && total > 0) {
            // With a total of 10 and 11 travelled, a repeating path continues at 1; otherwise the
            // distance is held at 10.
            travelled_ = std::fmod(travelled_, total);
        } else {
            travelled_ = total;
            more = false;
        }
    }
    int e = 0;
    double t = 0;
    Locate(travelled_, e, t);
    pos = elems_[size_t(e)].Interpolate(t);
    dir = Direction(elems_[size_t(e)]);
    return more;
}

// Looks dist ahead of the current position, or behind it when negative, without moving the walk or
// reading the clock.
bool TBrvWalkPath::WalkPeek(double dist, TBrv3DVector& pos, TBrv3DVector& dir) const
{
    if (elems_.empty() || !std::isfinite(dist))
        return false;
    const double total = GetTotalLength();
    double d = travelled_ + dist;
    if (d > total || d < 0) {
        if (!(closed_ || autoRepeat_) || !(total > 0))
            return false;
        d = std::fmod(d, total);
        // fmod keeps the sign: 2 travelled and dist -5 on a total of 10 give -3, which becomes 7.
        if (d < 0)
            d += total;
    }
    int e = 0;
    double t = 0;
    Locate(d, e, t);
    pos = elems_[size_t(e)].Interpolate(t);
    dir = Direction(elems_[size_t(e)]);
    return true;
}

bool TBrvWalkPath::GetCurrElemLength(double& length) const
{
    const TBrvWalkPathElem* e = GetCurrElem();
    if (!e)
        return false;
    length = e->GetLength();
    return true;
}

const TBrvWalkPathElem* TBrvWalkPath::GetCurrElem() const
{
    if (elems_.empty())
        return nullptr;
    int e = 0;
    double t = 0;
    Locate(travelled_, e, t);
    // Points into elems_, so adding, clearing or converting elements invalidates it.
    return &elems_[size_t(e)];
}

TBrv3DVector TBrvWalkPath::GetCurrPos() const
{
    if (elems_.empty())
        return {};
    int e = 0;
    double t = 0;
    // Uses the distance as the last Walk left it; time passed since then is not included.
    Locate(travelled_, e, t);
    return elems_[size_t(e)].Interpolate(t);
}
