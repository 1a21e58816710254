#pragma once
// The 2D roto-translation solver: least-squares estimation of a plane transformation from
// point couples (source -> destination), and the size-tagged records it exchanges.
//
// Calculation kinds and their models (s = source point, X' = its image; "weighted" kinds use
// the couple weights, the classic kinds give every used couple the same weight):
//   0   given coefficients (loaded with SetParameters only): X' = O' + k R(a) (s - O)
//   14  classic rigid              X' = k R(a) s + t with k = 1     closed form
//   15  classic isotropic          X' = k R(a) s + t                closed form
//   16  classic anisotropic        X' = R(a) diag(k, k r) s + t     iterated from the affine fit
//   11  barycentric rigid, w.      X' = D + R(a) (s - S)            closed form
//   8   barycentric isotropic, w.  X' = D + k R(a) (s - S)          closed form
//   20  barycentric anisotropic, w. (13 the same)
//                                  X' = D + Rcw(p) diag(k, m) (s - S) iterated from the affine fit
//   17  affine, w.                 X' = a x + b y + c, Y' = d x + e y + f        linear
//   18  homographic, w.            X' = (a x + b y + c) / (g x + h y + 1),
//                                  Y' = (d x + e y + f) / (g x + h y + 1)        iterated from the affine
//                                                                         fit or the DLT
// R(a) turns counter-clockwise by a. Kind 20 (and 13) keeps its angle p CLOCKWISE positive:
// Rcw(p) = R(-p), and the record holds cos(p) and sin(p). The main window's by-parameters step
// writes a clockwise-typed angle there with a positive sign, so a kind-20 record and a
// parametric object with the opposite (counter-clockwise) angle transform alike.
// S and D are the (weighted) centroids of the used source and destination points.
// Records of the classic kinds read X' = P + R(a) diag(k, k r) (s - P) + T; the solver writes
// the image of the origin t as the pivot P and R(a) diag(k, k r) t as T, so that the pivot
// fields carry the translation (the reports print them as dE, dN) and the formula still holds
// for records with any pivot, like the one the document builds for a parametric object.
//
// A negative (or NaN) weight: the couple is not used; the used weights count relative to the
// largest. Degenerate input (too few couples with a positive weight, coincident sources, sources
// on one line where the kind needs a plane, that is a spread across below GFXRT_THIN_SET of the
// spread along, a singular result) is refused by Solve with one of the GFXRT_E_* results below;
// an iterating fit that does not settle within its step cap gives GFXRT_E_NOCONVERGENCE.
//
// Residual-error statistics: the weighted root mean square of the East and North residuals of
// the used couples, sqrt(sum w rE^2 / sum w) (w = 1 for the classic kinds).

#include "platform/com/Factory.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/GeoTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Calculation kinds.
enum : uint32_t {
    GFXRT_KIND_PARAMS = 0,
    GFXRT_KIND_BARY_ISOTROPIC = 8,
    GFXRT_KIND_BARY_RIGID = 11,
    GFXRT_KIND_BARY_ANISOTROPIC_2 = 13,
    GFXRT_KIND_CLASSIC_RIGID = 14,
    GFXRT_KIND_CLASSIC_ISOTROPIC = 15,
    GFXRT_KIND_CLASSIC_ANISOTROPIC = 16,
    GFXRT_KIND_AFFINE = 17,
    GFXRT_KIND_HOMOGRAPHIC = 18,
    GFXRT_KIND_BARY_ANISOTROPIC = 20,
};

// Results of the solver besides S_OK, E_POINTER and E_INVALIDARG.
inline constexpr HRESULT GFXRT_E_UNKNOWNKIND = HResultFromBits(0x80040201u);   // kind not estimable
inline constexpr HRESULT GFXRT_E_TOOFEWCOUPLES = HResultFromBits(0x80040202u); // fewer than the kind needs
inline constexpr HRESULT GFXRT_E_DEGENERATE = HResultFromBits(0x80040203u);    // coincident / collinear / singular
inline constexpr HRESULT GFXRT_E_BADCOUPLE = HResultFromBits(0x80040204u);     // an unusable coordinate
inline constexpr HRESULT GFXRT_E_NOTSOLVED = HResultFromBits(0x80040205u);     // no transformation held
inline constexpr HRESULT GFXRT_E_NOCONVERGENCE = HResultFromBits(0x80040206u); // iteration did not settle

// Below this ratio of the sources' spread across their main direction to their spread along it, a
// control set is a line for the kinds that need a plane (1e-8: 10 um across 1 km).
inline constexpr double GFXRT_THIN_SET = 1e-8;

#pragma pack(push, 4)
// One couple handed to the solver (212 bytes): size word 212, the coordinates, the weight.
struct GfxRotoTransCouple {
    uint32_t size = sizeof(GfxRotoTransCouple);
    double srcX = 0, srcY = 0, dstX = 0, dstY = 0;
    double reserved[21] = {};
    double weight = 1.0;
};
#pragma pack(pop)
static_assert(sizeof(GfxRotoTransCouple) == 212);
static_assert(offsetof(GfxRotoTransCouple, srcX) == 4 && offsetof(GfxRotoTransCouple, srcY) == 12);
static_assert(offsetof(GfxRotoTransCouple, dstX) == 20 && offsetof(GfxRotoTransCouple, dstY) == 28);
static_assert(offsetof(GfxRotoTransCouple, weight) == 204);

// A solved transformation (308 bytes, byte layout fixed: reports, the cadastre stream and the
// field-book module read it). The kind-dependent doubles lie on 4-byte boundaries, so they are
// reached by offset through Real/SetReal.
struct GfxRotoTransStreamableCoeffs {
    uint32_t size = sizeof(GfxRotoTransStreamableCoeffs);
    uint32_t reserved1 = 0;
    uint32_t reserved2 = 0;
    uint32_t kind = 0;
    unsigned char data[292] = {};

    // Offsets of the kind-dependent fields.
    enum : size_t {
        // 14, 15, 16: flags word, angle (counter-clockwise), pivot, scale k, Y/X scale ratio,
        // translation; X' = P + R(a) diag(k, k r) (s - P) + T.
        CL_FLAGS = 52,
        CL_ANGLE = 56,
        CL_PIVOTX = 64,
        CL_PIVOTY = 72,
        CL_SCALE = 80,
        CL_RATIO = 88,
        CL_TRANSX = 112,
        CL_TRANSY = 120,
        // 0: X' = F84 + F76 (x - F52) - F68 (y - F60), Y' = F92 + F68 (x - F52) + F76 (y - F60)
        P0_PIVOTX = 52,
        P0_PIVOTY = 60,
        P0_KSIN = 68,
        P0_KCOS = 76,
        P0_DSTX = 84,
        P0_DSTY = 92,
        // 8: source centroid, b = k sin, a = k cos, destination centroid
        B8_XB = 52,
        B8_YB = 60,
        B8_B = 68,
        B8_A = 76,
        B8_DSTX = 100,
        B8_DSTY = 108,
        // 11: source centroid, sin, cos, destination centroid
        B11_XB = 52,
        B11_YB = 60,
        B11_SIN = 68,
        B11_COS = 76,
        B11_DSTX = 84,
        B11_DSTY = 92,
        // 20, 13: source centroid, scale X, scale Y, cos and sin of the clockwise angle, destination centroid
        B20_XB = 52,
        B20_YB = 60,
        B20_K = 68,
        B20_M = 76,
        B20_COS = 84,
        B20_SIN = 92,
        B20_DSTX = 100,
        B20_DSTY = 108,
        // 17, 18: coefficients a..h
        AF_A = 52,
        AF_B = 60,
        AF_C = 68,
        AF_D = 76,
        AF_E = 84,
        AF_F = 92,
        AF_G = 100,
        AF_H = 108,
    };
    // Bits of the classic kinds' flags word.
    enum : uint32_t { CL_FLAG_SCALE = 1, CL_FLAG_ANISOTROPIC = 2, CL_FLAG_NOROTATION = 4 };

    double Real(size_t offset) const
    {
        double v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(this) + offset, sizeof v);
        return v;
    }
    void SetReal(size_t offset, double v)
    {
        std::memcpy(reinterpret_cast<unsigned char*>(this) + offset, &v, sizeof v);
    }
    uint32_t Word(size_t offset) const
    {
        uint32_t v;
        std::memcpy(&v, reinterpret_cast<const unsigned char*>(this) + offset, sizeof v);
        return v;
    }
    void SetWord(size_t offset, uint32_t v)
    {
        std::memcpy(reinterpret_cast<unsigned char*>(this) + offset, &v, sizeof v);
    }
};
static_assert(sizeof(GfxRotoTransStreamableCoeffs) == 308);
static_assert(offsetof(GfxRotoTransStreamableCoeffs, kind) == 12);
static_assert(offsetof(GfxRotoTransStreamableCoeffs, data) == 16);
static_assert(alignof(GfxRotoTransStreamableCoeffs) == 4);

struct IGfxRotoTrans : IUnknown {
    GEMRA_INTERFACE_ID("{5C973B82-00A3-46D2-8772-8878017F789E}");
    // Forgets the couples and the solution.
    virtual HRESULT Clear() = 0;
    virtual HRESULT SetKind(uint32_t kind) = 0;
    // E_INVALIDARG for a record whose size word is not 212.
    virtual HRESULT AddCouple(const GfxRotoTransCouple* couple) = 0;
    // S_OK when solved; otherwise a GFXRT_E_* result and no solution held.
    virtual HRESULT Solve() = 0;
    virtual HRESULT Transform(const T_POINT2D* in, T_POINT2D* out) = 0;
    virtual HRESULT InverseTransform(const T_POINT2D* in, T_POINT2D* out) = 0;
    virtual HRESULT TransformPoints(const T_POINT2D* in, T_POINT2D* out, int count) = 0;
    // Counter-clockwise rotation (radians) of the image of the X axis; 0 when nothing is solved.
    virtual double GetRotation() = 0;
    virtual HRESULT GetResidualErrors(double* errE, double* errN) = 0;
    // S_OK when a solved transformation is held, else S_FALSE.
    virtual HRESULT IsSolved() = 0;
    virtual uint32_t GetKind() = 0;
    virtual HRESULT GetParameters(GfxRotoTransStreamableCoeffs* params) = 0;
    // Loads a transformation (any kind above, 0 included); the solver then transforms by it.
    virtual HRESULT SetParameters(const GfxRotoTransStreamableCoeffs* params) = 0;
};
GEMRA_COM_CREATOR_ANCHOR(GfxRotoTrans);

// A new solver (the factory gives the same). Exported from the program for add-on modules.
__attribute__((visibility("default"))) TSmartRef<IGfxRotoTrans> CreateGfxRotoTrans();
