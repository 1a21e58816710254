#pragma once
// What the property dialog loaded from the selection: for each property the value every selected
// entity shares (or its start value), the working copies its numeric fields edit, and the
// selection counts. The apply step compares what the controls give back with these values.

#include "platform/cadengine/CadTypes.h"
#include "platform/numbers/RealValue.h"

#include <QString>

class CLayer;
class CPenSymbol;
class CBrushSymbolBrevant;
class CPointSymbol;
class CFont;

// Marks a coordinate whose values differ between the selected points.
inline constexpr double kDifferingReal = -1e101;

struct SPropertyDlgData {
    // Selection counts (after the hatch filtering only Total is taken again).
    int Total = 0, Points = 0, Texts = 0, PLines = 0, Arcs = 0, Images = 0, References = 0, Hatches = 0;
    int SurveyPoints = 0;
    int TotalShown = 0;

    // Global.
    QString Name, Code; // texts compare as the engine holds them (UTF-16)
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Palette(7);
    float PenThick = 0, BrushThick = 0;
    float PenSymSize = 0, BrushSymSize = 0;
    double PenSymSizeM = 0, BrushSymSizeM = 0; // fields, metres
    double BrushRotation = 0, BrushRotationW = 0;
    double BrushScale = 1.0, BrushScaleW = 1.0;
    CLayer* Layer = nullptr;
    CPenSymbol* PenSymbol = nullptr;
    CBrushSymbolBrevant* BrushSymbol = nullptr;
    bool Visible = false, Frozen = false;

    // Point.
    QString Typology;
    double X = UNDEFINED_REAL, Y = UNDEFINED_REAL, Z = UNDEFINED_REAL;
    double XW = UNDEFINED_REAL, YW = UNDEFINED_REAL, ZW = UNDEFINED_REAL;
    double PtSymRotation = 0, PtSymRotationW = 0;
    CPointSymbol* PointSymbol = nullptr;
    float PtSymSize = 0;
    double PtSymSizeM = 0;
    bool PtUseInTin = false;

    // Polyline.
    int32_t ExtrusionType = 0;
    double ExtrusionValue = UNDEFINED_REAL, ExtrusionValueW = UNDEFINED_REAL;
    bool Closed = false, Constraint = false, PlUseInTin = false, Hole = false, Perimeter = false, Contour = false;
    int32_t Smooth = 0;
    int SmoothLevelW = 0;
    float EndSymSize = 0;
    double EndSymSizeM = 0;
    int32_t EndSymbols = 0;
    bool EndSymbolsCommon = false;

    // Text.
    int32_t Align = 32, TextFlags = 0;
    QString Text;
    CFont* Font = nullptr;
    double TX = UNDEFINED_REAL, TY = UNDEFINED_REAL, TZ = UNDEFINED_REAL;
    double TXW = UNDEFINED_REAL, TYW = UNDEFINED_REAL, TZW = UNDEFINED_REAL;
    int32_t Rotation = 0; // tenths of a degree
    double RotationW = 0; // radians
    float TextHeight = 0;
    double TextHeightM = 0;
    bool TxUseInTin = false;

    // Arc.
    bool ArcInverted = false, ArcCircle = false;

    // Image: origin X, origin Y, scale X, scale Y, angle.
    double Placement[5] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    double PlacementW[5] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    int32_t ImageFlags = 0;
    QString ImageFileName;

    // Reference: X, Y, Z, rotation, scale X, scale Y (ids 600..605).
    double Ref[6] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    double RefW[6] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};

    // Survey book.
    int32_t Quality = 0;
    bool QualityCommon = false;
    int32_t BookFlags = 0;
    double Fid[3] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL}; // 2004 east, 2005 north, 2006 elevation
    double FidW[3] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    int32_t PlaniRel = 0, AltiRel = 0;
    QString Comment;

    // Info sums.
    double Len2D = 0, Len3D = 0, Area = 0, Perim2D = 0, Perim3D = 0;
    double ZMin = UNDEFINED_REAL, ZMax = UNDEFINED_REAL;
};
