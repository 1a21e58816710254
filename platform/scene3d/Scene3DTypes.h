#pragma once
// The records and enumerations the 3D scene and its callers share.

#include "platform/geometry/GeoTypes.h"

#include <cstdint>

// A vector or a point of three doubles.
struct TBrv3DVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};


// Two corners of a box.
struct T_RECT3D {
    double x1 = 0.0, y1 = 0.0, z1 = 0.0;
    double x2 = 0.0, y2 = 0.0, z2 = 0.0;
};

// A colour as the windowing side keeps it (0x00BBGGRR) and as OpenGL wants it.
struct TBrvGLColor {
    std::uint32_t colorref = 0;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // The colour of a COLORREF: each channel byte over 255, alpha 0.
    static TBrvGLColor FromColorRef(std::uint32_t colorref);
    std::uint8_t Red() const { return std::uint8_t(colorref & 0xFF); }
    std::uint8_t Green() const { return std::uint8_t((colorref >> 8) & 0xFF); }
    std::uint8_t Blue() const { return std::uint8_t((colorref >> 16) & 0xFF); }
};

constexpr std::uint32_t BrvRGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}

// What one pick found: the names of the hits, nearest hit first.
struct TBrvGLSelectionBufferData {
    static constexpr int kMaxNames = 64;
    std::uint32_t count = 0;   // names held, at most kMaxNames
    std::uint32_t zmin = 0;    // depth range of the nearest hit, as OpenGL reports it
    std::uint32_t zmax = 0;
    std::uint32_t names[kMaxNames] = {};
};

enum TBrvGLCameraViewPoint : int {
    cvpFront = 0,
    cvpRear = 1,
    cvpTop = 2,
    cvpBottom = 3,
    cvpRight = 4,
    cvpLeft = 5,
    cvpIsoSW = 6,
    cvpIsoSE = 7,
    cvpIsoNE = 8,
    cvpIsoNW = 9,
};

enum TBrvGLSceneRenderType : int {
    srtWireframe = 0,
    srtSolid = 1,
    srtSolidAndWireframe = 2,
    srtPoints = 3,
};

enum TBrvOpenGLShadingType : int {
    stFlat = 0,
    stVertexColorsFaceNormals = 1,
    stVertexNormals = 2,
};

enum TBrvGLColors : int {
    gcAmbient = 0,
    gcDiffuse = 1,
    gcSpecular = 2,
    gcBackground = 3,
    gcTexture = 4,
    gcSelection1 = 5,
    gcSelection2 = 6,
    gcGrid = 7,
    gcCount = 8,
};

// The display lists of a 3D view, drawn in this order.
enum TBrvGLDisplayListType : std::uint8_t {
    dltNormalTIN = 0,
    dltNormalNonTIN = 1,
    dltSelectable = 2,
    dltSelected = 3,
    dltHighlight = 4,
    dltWalkPath = 5,
    dltAnythingElse = 6,
    dltCount = 7,
};

// A set of display lists, bit n for kind n; every bit set stands for every list.
using TBrvGLDisplayListsSet = std::uint8_t;

constexpr TBrvGLDisplayListsSet DisplayListBit(TBrvGLDisplayListType t)
{
    return TBrvGLDisplayListsSet(1u << t);
}
constexpr TBrvGLDisplayListsSet kAllDisplayLists = 0xFF;

// The failure code of the scene operations (0 is success).
constexpr int kBrvGLFail = int(0x80004005u);
