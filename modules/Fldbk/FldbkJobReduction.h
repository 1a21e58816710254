#pragma once
// Radiated observations of an instrument job reduced to coordinates, as a field book reduces them.
//
// A station with coordinates (its own, or those of a known point, another set-up or an earlier
// reduced observation of the same name: a traverse) turns each observation with a horizontal
// angle and a distance into a point:
//   E = E0 + d·sin(Az), N = N0 + d·cos(Az), H = H0 + hi + sd·cos(Z) - ht, Az = Hz + orientation,
// d the horizontal distance (given, or sd·sin(Z)). The orientation is the one the instrument gave
// the station; else the mean over its backsights to points of known coordinates; else, when the
// station opens with a backsight reading to a point the job does not name (no name and no
// distance: the set-up oriented on a backsight given by its azimuth), the instrument's setting on
// it, Hz taken as azimuth; else none (Hz taken as azimuth, as an oriented instrument records it,
// after the oriented stations). Such a backsight reading is the orientation, no point, no fault;
// a driver that reads the back bearing and the circle reading on it gives the station their
// difference as the instrument's orientation, which comes first.
// A reading with the telescope reversed (zenith beyond 200 gon, or one in the job's face-2
// values) is brought to face 1, and the two faces of one observation are averaged. Angles are
// radians and distances metres, as the job holds them. Observations with coordinates of their own
// keep them; an observation of a point whose coordinates are known already (a backsight, a point
// shot again) places nothing new.

#include "drivers/host/DrJob.h"

#include <QString>

#include <cstdint>
#include <vector>

enum class TFldbkOrientationRule {
    None,             // the station was not used (no coordinates, or no observation)
    Instrument,       // the orientation the instrument gave the station
    Backsight,        // from backsights to points of known coordinates
    UnnamedBacksight, // set on a backsight the job does not name: Hz is azimuth
    HzAsAzimuth,      // no orientation: the horizontal angles are azimuths
    Count
};

enum class TFldbkObservationFate {
    OwnCoordinates, // the observation has its coordinates (41, 42): not reduced
    Reduced,
    KnownTarget, // a point of that name is placed already (a backsight, a shot taken again)
    Orientation, // a backsight reading without a name or a distance opening its station: no point
    NoStation,   // its station has no coordinates (or it was made without a station)
    Incomplete,  // no horizontal angle, no distance, or a slope distance without a zenith angle
    BadDistance, // a distance of 0 or less
    BadZenith,   // a zenith angle of 0 or 200 gon: no horizontal distance or height from it
};

struct TFldbkReducedPoint {
    TFldbkObservationFate fate = TFldbkObservationFate::NoStation;
    double e = 0, n = 0, h = -1e100; // when reduced; h undefined without a station height
};

struct TFldbkStationReduction {
    bool hasCoordinates = false;
    bool ownCoordinates = false; // else taken from another point of its name
    double e = 0, n = 0, h = -1e100;
    TFldbkOrientationRule rule = TFldbkOrientationRule::None;
    double orientation = 0;                 // radians, added to Hz
    std::vector<TFldbkReducedPoint> points; // one per observation of the station
};

struct TFldbkJobReduction {
    std::vector<TFldbkStationReduction> stations; // one per station of the job, in job order
    int64_t reduced = 0;
    int64_t knownTargets = 0;
    int64_t fromStationWithoutCoordinates = 0;
    int64_t incomplete = 0;
    int64_t badDistance = 0;
    int64_t badZenith = 0;
    int64_t stationsByRule[int(TFldbkOrientationRule::Count)] = {}; // stations that reduced a point
};

TFldbkJobReduction ReduceJobObservations(const TDRJobImp& job);
