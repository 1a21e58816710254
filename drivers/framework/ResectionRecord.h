#pragma once
// A free station handed to the host: the driver makes a ResectionBlock, the job's
// CreateResection (kind 1) points it at a host-owned ResectionRecord, the driver fills the fields
// it knows (raising ObservationCount for each observation slot it fills, from slot 0), then calls
// SolveResection and ApplyResection with the block. The texts are host-provided handles the driver
// assigns into. Our own 64-bit layout (the records hold pointers), fixed below.

#include "platform/strings/WideStr.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t RESECTION_MAX_OBSERVATIONS = 16;
inline constexpr int32_t RESECTION_KIND_FREE_STATION = 1;

struct ResectionObservation {
    CLWideStr* TargetName;
    double TargetE; // attributes 41, 42, 43 of the target point
    double TargetN;
    double TargetH;
    double TargetHeight; // metres
    double Hz;           // attribute 51, radians
    double SlopeDistance; // attribute 54, metres
    double V;            // attribute 52, radians
};
static_assert(sizeof(ResectionObservation) == 64);

struct ResectionRecord {
    CLWideStr* StationName;
    double InstrumentHeight;
    int32_t ObservationCount; // 0..16
    int32_t Reserved;
    ResectionObservation Observations[RESECTION_MAX_OBSERVATIONS];
    double StationE; // attributes 41, 42, 43 of the station
    double StationN;
    double StationH;
    CLWideStr* OrientationName;
    double OrientationE;
    double OrientationN;
    double OrientationH;
    double OrientationAngle; // radians
    int32_t MeasuredPointIndex[RESECTION_MAX_OBSERVATIONS]; // index within the station
};
static_assert(offsetof(ResectionRecord, ObservationCount) == 16);
static_assert(offsetof(ResectionRecord, Observations) == 24);
static_assert(offsetof(ResectionRecord, StationE) == 1048);
static_assert(offsetof(ResectionRecord, OrientationName) == 1072);
static_assert(offsetof(ResectionRecord, OrientationAngle) == 1104);
static_assert(offsetof(ResectionRecord, MeasuredPointIndex) == 1112);
static_assert(sizeof(ResectionRecord) == 1176);

struct ResectionBlock {
    uint32_t Size = sizeof(ResectionBlock);
    uint32_t State = 0; // 0 no record prepared, 1 a record is prepared
    ResectionRecord* Record = nullptr;
};
static_assert(sizeof(ResectionBlock) == 16 && offsetof(ResectionBlock, Record) == 8);

// Whether an observation slot can still be filled.
inline bool ResectionHasRoom(const ResectionRecord& r)
{
    return r.ObservationCount >= 0 && r.ObservationCount < RESECTION_MAX_OBSERVATIONS;
}
