#pragma once
// One element of a walk path. Only straight elements exist; curves are sampled into them.

#include "platform/scene3d/Scene3DTypes.h"

class TBrvWalkPath;

enum TBrvWalkPathElemType : int {
    wpetNone = 0,
    wpetStraight = 1,
};

class TBrvWalkPathElem {
public:
    void MakeStraight(double x1, double y1, double z1, double x2, double y2, double z2);
    TBrvWalkPathElemType GetType() const { return type_; }
    // The point at parameter t (0 start, 1 end).
    TBrv3DVector Interpolate(double t) const;
    double GetLength() const;
    TBrv3DVector Start() const { return a_; }
    TBrv3DVector EndPoint() const { return b_; }
    // The neighbours on the path; none past either end, also on a closed path.
    const TBrvWalkPathElem* GetNext() const;
    const TBrvWalkPathElem* GetPrev() const;

private:
    friend class TBrvWalkPath;
    TBrvWalkPathElemType type_ = wpetNone;
    TBrv3DVector a_, b_;
    const TBrvWalkPath* path_ = nullptr;
    int index_ = -1;
};
