#pragma once
// A path the eye walks along at a set speed, measured by a clock (settable, for tests).

#include "platform/scene3d/TBrvWalkPathElem.h"

#include <functional>
#include <vector>

class TBrvWalkPath {
public:
    using Clock = std::function<double()>; // seconds

    TBrvWalkPath();
    TBrvWalkPath(const TBrvWalkPath&) = delete;
    TBrvWalkPath& operator=(const TBrvWalkPath&) = delete;

    void SetClock(Clock clock);

    void Clear();
    void AddElem(const TBrvWalkPathElem& elem);
    int GetElemCount() const { return int(elems_.size()); }
    const TBrvWalkPathElem* GetElem(int i) const;
    void SetClosed(bool closed) { closed_ = closed; }
    bool IsClosed() const { return closed_; }
    // Back to the start of the first element; with stop true it also stops.
    void Reset(bool stop);
    // Replaces every run of joined elements of three or more corners by straight elements that
    // sample a cubic B-spline through the run's corners (ends kept; closed runs stay closed).
    void ConvertToBSpline();
    void SetSpeed(double metresPerSecond);
    double GetSpeed() const { return speed_; }
    void SetAutoRepeat(bool on) { autoRepeat_ = on; }
    bool GetAutoRepeat() const { return autoRepeat_; }

    // Starts walking (from the start when reset is true); false without elements.
    bool Run(bool reset);
    void Stop();
    void Pause();
    void Resume();
    bool IsRunning() const { return running_ && !paused_; }
    bool IsPaused() const { return running_ && paused_; }

    // Advances by speed × the time since the last call and gives the position and the direction
    // of travel; false (position at the end) once a path that does not repeat is walked through.
    bool Walk(TBrv3DVector& pos, TBrv3DVector& dir);
    // The position and direction `dist` ahead, without moving; false beyond the end of a path
    // that does not repeat.
    bool WalkPeek(double dist, TBrv3DVector& pos, TBrv3DVector& dir) const;
    bool GetCurrElemLength(double& length) const;
    const TBrvWalkPathElem* GetCurrElem() const;
    TBrv3DVector GetCurrPos() const;
    double GetTotalLength() const;

private:
    friend class TBrvWalkPathElem;
    bool Wraps() const { return closed_ || autoRepeat_; }
    // The element and parameter at a distance from the start (0 ≤ d ≤ total length).
    void Locate(double d, int& elem, double& t) const;
    void Renumber();

    std::vector<TBrvWalkPathElem> elems_;
    Clock clock_;
    bool closed_ = false;
    bool autoRepeat_ = false;
    double speed_ = 1.0;
    bool running_ = false;
    bool paused_ = false;
    double lastTime_ = 0.0;
    double travelled_ = 0.0; // along the path from the start of the first element
};
