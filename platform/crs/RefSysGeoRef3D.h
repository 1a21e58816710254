#pragma once
// The 3D georeference: a similarity (translation, rotations about the three axes, one scale)
// fitted to couples of points known in two reference systems, and the applier that carries
// points by a fitted result.
//
// The result's matrix is in the 4x4 column-major layout of refsysFromEuler (element (r, c) is
// value 4c + r) and holds scale times rotation and the translation; the angles are those of
// refsysFromEuler's XYZ order, so that refsysFromEuler(angles, XYZ) times the scale is the
// matrix's rotation part.

#include "platform/com/SmartRef.h"
#include "platform/com/Unknown.h"

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One couple: the two point entities by EUID (0 for a typed position), source and destination
// coordinates, two reserved reals and the weight. A coordinate of -1e100 is undefined.
struct SGeoRef3DCouple {
    uint32_t srcEUID = 0;
    uint32_t dstEUID = 0;
    double src[3] = {0, 0, 0};
    double dst[3] = {0, 0, 0};
    double reserved[2] = {0, 0};
    double weight = 1.0;
};

// The solver's result and the applier's input. Kind 1: translation at values 0-2, rotations at
// 3-5, scale at 6; kind 2: translation at 1-3, rotations at 4-6, scales at 7-9; kinds 3 and 4:
// translation at 0-2, rotations at 3-5.
struct SGeoRef3DResult {
    int32_t kind = 0;
    int32_t error = 1; // 0 = a valid result
    double matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double values[64] = {};
};
#pragma pack(pop)
static_assert(sizeof(SGeoRef3DCouple) == 80);
static_assert(offsetof(SGeoRef3DCouple, weight) == 72);
static_assert(sizeof(SGeoRef3DResult) == 648);
static_assert(offsetof(SGeoRef3DResult, matrix) == 8);
static_assert(offsetof(SGeoRef3DResult, values) == 136);

struct CRefSysGeoRef3D : IUnknown {
    GEMRA_INTERFACE_ID("{6B0D4C31-8E2A-4F57-9C1B-3A7E20D5F611}");
    // 1 (one scale for the three axes) and 2 (the 3D dialog's computation) both fit the
    // seven-parameter similarity; any other mode gives no result.
    virtual void SetMode(int mode) = 0;
    virtual void ClearCouples() = 0;
    virtual void AddCouple(const SGeoRef3DCouple* couple) = 0;
    virtual int GetCoupleCount() const = 0;
    // False for an index outside 0..count-1.
    virtual bool GetCouple(int index, SGeoRef3DCouple* out) const = 0;
    virtual bool SetCouple(int index, const SGeoRef3DCouple* couple) = 0;
    virtual bool DeleteCouple(int index) = 0;
    // The result, held by the solver until the next Solve. Its error flag is set when fewer than
    // three couples are usable (all six coordinates finite and defined, weight above 0), when
    // the sources or the destinations are collinear, or when the fit is not finite.
    virtual const SGeoRef3DResult* Solve() = 0;

protected:
    ~CRefSysGeoRef3D() = default;
};

struct CRefSysGeoRef3DApplier : IUnknown {
    GEMRA_INTERFACE_ID("{6B0D4C32-8E2A-4F57-9C1B-3A7E20D5F611}");
    // False (and Apply then hands points back unchanged) for a null record or one with its
    // error flag set.
    virtual bool Init(const SGeoRef3DResult* result) = 0;
    // out = matrix * (in, 1); false when not initialised with a valid record.
    virtual bool Apply(const double in[3], double out[3]) const = 0;

protected:
    ~CRefSysGeoRef3DApplier() = default;
};

// Both give a new object with one reference for the caller.
HRESULT refsysAllocGeoRef3D(CRefSysGeoRef3D** out);
HRESULT refsysAllocGeoRef3DApplier(CRefSysGeoRef3DApplier** out);
