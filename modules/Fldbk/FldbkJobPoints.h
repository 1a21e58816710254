#pragma once
// The points an instrument job brings into the drawing, and their placing.
//
// One point per distinct name, known points first, then stations, then measured points (station
// by station), each only with usable first and second coordinates (41, 42); the elevation is 43
// when usable, else the undefined one. Code = the job's point name, name = its remark or else its
// alternative text, code value = its code. Observations without coordinates of their own are
// reduced to coordinates from their station (FldbkJobReduction.h); a station that takes its
// coordinates from another point of its name is that point. What cannot be placed is counted by
// kind, so the report can say so.

#include "platform/strings/WideStr.h"
#include "drivers/host/DrJob.h"
#include "modules/Fldbk/FldbkJobReduction.h"

#include <QString>

#include <cstdint>
#include <vector>

struct ICadManager;

struct TFldbkJobPoint {
    QString code;
    QString name;
    QString codeValue;
    double x = 0;
    double y = 0;
    double z = 0;
};

struct TFldbkPointPlan {
    std::vector<TFldbkJobPoint> points;
    int64_t knownWithoutCoordinates = 0;
    int64_t stationsWithoutCoordinates = 0;
    int64_t observationsWithoutCoordinates = 0; // every observation neither given nor reduced
    int64_t observationsOfPlacedPoints = 0;     // backsights and shots taken again: not lost
    TFldbkJobReduction reduction;               // why, and what was reduced
    int64_t repeatedNames = 0;
    int64_t outOfRange = 0; // a coordinate not finite or beyond 1e45
    int64_t unnamed = 0;    // a point without a name has no code to take
    int64_t NotPlaced() const
    {
        return knownWithoutCoordinates + stationsWithoutCoordinates + observationsWithoutCoordinates + repeatedNames +
               outOfRange + unnamed;
    }
};

TFldbkPointPlan PlanJobPoints(const TDRJobImp& job);

// A pair of the duplicate-code rule: the code met in the drawing and the one the new point took.
struct TFldbkCodePair {
    QString existing;
    QString taken;
};

// Places every point of the plan through the CAD manager under its update lock, all or none: a
// point the manager refuses takes back those placed before it. The import's duplicate list is
// open meanwhile, so that a code the drawing has already gets the next free one; the pairs are
// returned. False (error set) when nothing was placed.
bool PlacePlannedPoints(ICadManager* cad, const TFldbkPointPlan& plan, std::vector<TFldbkCodePair>* pairs,
                        QString* error);
