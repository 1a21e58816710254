#pragma once
// Position markers a drawing panel shows over the drawing, kept by name: shapes (square, circle,
// triangle) at a drawing point, pictures placed on the panel, and markers their owner draws.

#include <QImage>

#include <stdexcept>

enum class PositionMarkerType : int32_t {
    PMT_SQUARE = 0,
    PMT_CIRCLE = 1,
    PMT_TRIANGLE = 2,
    PMT_RASTER = 3,
    PMT_OWNERDRAW = 4
};

struct SPositionMarkerHeader {
    explicit SPositionMarkerHeader(PositionMarkerType type) : Type(type) {}
    virtual ~SPositionMarkerHeader() = default;
    PositionMarkerType Type;
    float Reserved1 = 0, Reserved2 = 0;
};

struct SShapePositionMarker : SPositionMarkerHeader {
    // Refuses the picture and owner-draw kinds (std::invalid_argument).
    SShapePositionMarker(PositionMarkerType type, int sizeClass, int colorIndex, double x, double y)
        : SPositionMarkerHeader(type), SizeClass(sizeClass), ColorIndex(colorIndex), X(x), Y(y)
    {
        if (type == PositionMarkerType::PMT_RASTER)
            throw std::invalid_argument("GCADPanel: inType != PositionMarkerType::PMT_RASTER");
        if (type == PositionMarkerType::PMT_OWNERDRAW)
            throw std::invalid_argument("GCADPanel: inType != PositionMarkerType::PMT_OWNERDRAW");
    }
    int SizeClass;  // half size: 0 or 1 -> 5 pixels, 2 -> 15, other -> 10
    int ColorIndex; // 0 yellow, 1 red, 2 green, 3 blue, other black
    double X, Y;
};

struct SRasterPositionMarker : SPositionMarkerHeader {
    SRasterPositionMarker() : SPositionMarkerHeader(PositionMarkerType::PMT_RASTER) {}
    int OffsetX = 0, OffsetY = 0;
    QImage Picture;
    bool Visible = true;
    int Anchor = 0;   // 0 top-left ... 8 bottom-right, row by row
    int Rotation = 0; // degrees
};

struct SOwnerDrawPositionMarker : SPositionMarkerHeader {
    SOwnerDrawPositionMarker() : SPositionMarkerHeader(PositionMarkerType::PMT_OWNERDRAW) {}
    bool Visible = true;
};
