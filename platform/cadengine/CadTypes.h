#pragma once
// Numbers, records and small value types of the CAD engine. Each numbering space is its own
// enum: an entity's type number, a walk class, an object list and a pick mask are never mixed.

#include "platform/geometry/GeoTypes.h"
#include <QString>

#include <cstdint>
#include <cstring>

class CCadEntity;

// Persistent 64-bit id of an entity (survives save/load and undo), printed "%016LX".
using gcUNIQUEID = uint64_t;
// Engine lengths are 32-bit floats in micrometres.
using gcTHICKNESSINMICRONS = float;
using gcSYMBOLSIZEINMICRONS = float;
using gcFONTSIZEINMICRONS = float;

// Entity type number (GetObjectID). The message with id 149 + type names the type.
enum class ECadObjType : int32_t {
    None = 0,
    Font = 1,
    PointSymbol = 3,
    PenSymbol = 4,
    BrushSymbol = 5,
    Layer = 6,
    Drawing = 7, // not listed by the program; chosen so it collides with nothing
    Point = 10,
    PLine = 11,
    Text = 12,
    Arc = 13,
    Triangles = 14,
    Image = 15,
    Group = 16,
    Reference = 17,
    PointCloud = 25,
    Hatch = 26,
    ImageCorrRefGrid = 28,
    ExternalView = 300,
};

// Walk and selection class (FirstEntityObjByType, per-class selection counters).
enum class EWalkClass : int32_t {
    Group = 1,
    Reference = 2,
    Point = 3,
    PLine = 4,
    Arc = 5,
    Text = 7,
    Image = 11,
    Triangles = 12,
    PointCloud = 14,
    Hatch = 15,
    ImageCorrRefGrid = 17,
};

// Object lists (GetObjectCount, GetObjectPtr, GetObjectByName; View only by name).
enum class EObjectList : int32_t {
    Fonts = 1,
    PointSymbols = 2,
    PenSymbols = 3,
    BrushSymbols = 4,
    Layers = 5,
    Drawings = 6,
    Views = 9,
};

// Pick kind mask (IGetSelEntityCount, IGetEntityCount).
enum class EPickMask : uint32_t { Points = 1, Texts = 2, PLines = 4, Arcs = 8, Others = 16, All = 31 };
constexpr EPickMask operator|(EPickMask a, EPickMask b)
{
    return EPickMask(uint32_t(a) | uint32_t(b));
}
constexpr bool PickMaskHas(EPickMask m, EPickMask bit)
{
    return (uint32_t(m) & uint32_t(bit)) != 0;
}

// The walk class of an entity type; 0 when the type has none.
EWalkClass WalkClassOfType(ECadObjType type);
// The pick mask bit of an entity type.
EPickMask PickMaskOfType(ECadObjType type);

// Arc build mode (CEntityArc::GetArcMode).
enum class EArcMode : int32_t { None = 0, By3Point = 1, ByTan = 2, ByOrto = 3, ByRay = 4, ByAngle = 5, ByCenter = 6 };

// Vertex insert positions besides an index.
inline constexpr int32_t gcVERTEXPOS_FIRST = -2;
inline constexpr int32_t gcVERTEXPOS_LAST = -3;

// Fixed EUIDs of the system objects.
inline constexpr uint32_t gcEUID_POINTSYMBOL = 101;
inline constexpr uint32_t gcEUID_PEN_SOLID = 201;
inline constexpr uint32_t gcEUID_PEN_DASHED = 202;
inline constexpr uint32_t gcEUID_PEN_DOTTED = 203;
inline constexpr uint32_t gcEUID_BRUSH_NONBUILDING = 300;
inline constexpr uint32_t gcEUID_BRUSH_BUILDING = 301;
inline constexpr uint32_t gcEUID_SYSTEMLAYER = 401;
// EUIDs below this are reserved for the fixed objects.
inline constexpr uint32_t gcEUID_FIRSTFREE = 1000;

// Colour: a kind byte and three value bytes.
enum : uint8_t {
    gcCOLOR_RGB = 0,
    gcCOLOR_RGBLIKE = 1,
    gcCOLOR_PALETTE = 2,
    gcCOLOR_PALETTELIKE = 3,
    gcCOLOR_BYLAYER = 254,
    gcCOLOR_ASENTITY = 255,
};
#pragma pack(push, 1)
struct tagCOLORSTRUCT {
    uint8_t kind = gcCOLOR_BYLAYER;
    uint8_t value[3] = {0, 0, 0};

    static tagCOLORSTRUCT Rgb(uint8_t r, uint8_t g, uint8_t b) { return {gcCOLOR_RGB, {r, g, b}}; }
    static tagCOLORSTRUCT Palette(uint8_t index) { return {gcCOLOR_PALETTE, {index, 0, 0}}; }
    static tagCOLORSTRUCT Kind(uint8_t k) { return {k, {0, 0, 0}}; }
    uint32_t Packed() const
    {
        return uint32_t(kind) | uint32_t(value[0]) << 8 | uint32_t(value[1]) << 16 | uint32_t(value[2]) << 24;
    }
    static tagCOLORSTRUCT FromPacked(uint32_t p)
    {
        return {uint8_t(p), {uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24)}};
    }
};
#pragma pack(pop)
static_assert(sizeof(tagCOLORSTRUCT) == 4);
// True when the two colours are the same (kind and the value bytes the kind uses).
bool CMP_GC_COLOR(const tagCOLORSTRUCT& a, const tagCOLORSTRUCT& b);

// Placement of a raster image; the byte layout is exchanged with its size (140).
#pragma pack(push, 1)
struct gcIMAGEPARAMS2 {
    uint32_t Size = 140;
    uint32_t hImage = 0;    // counted image object handle of the raster layer; 0 = none
    uint32_t Mode = 0;      // 0 origin/scale/angle, 1 affine (six coefficients from OriginX)
    double OriginX = 0;     // @12
    double OriginY = 0;     // @20
    double D28 = 1.0;       // @28
    double D36 = 1.0;       // @36
    double InvScaleX = 1.0; // @44
    double InvScaleY = 1.0; // @52
    double NegRotation = 0; // @60
    uint8_t Reserved[72] = {};
};
#pragma pack(pop)
static_assert(sizeof(gcIMAGEPARAMS2) == 140);
static_assert(offsetof(gcIMAGEPARAMS2, OriginX) == 12 && offsetof(gcIMAGEPARAMS2, NegRotation) == 60);

// One vertex of a hatch boundary path.
struct gcHATCHPATHVERTEX {
    double X = 0;
    double Y = 0;
    double Bulge = 0; // 0 straight segment to the next vertex
    uint32_t Flags = 0;
};

// Notice codes sent through the notify manager.
enum : uint32_t {
    gcNOTIFY_ENTITY_ADDED = 1,
    gcNOTIFY_OBJECT_REMOVED = 2,
    gcNOTIFY_BATCH_BEGIN = 4,
    gcNOTIFY_BATCH_END = 5,
    gcNOTIFY_VERTEX_REMOVED = 1026,
    gcNOTIFY_VERTEX_ATTR_CHANGED = 1029,
    gcNOTIFY_SELECTION_CHANGED = 1040, // receivers repaint
    gcNOTIFY_ENTITY_CHANGED = 1041,    // receivers repaint
    gcNOTIFY_OBJECT_REMOVED2 = 2048,
    gcNOTIFY_ENTITY_ADDED2 = 2049,
    gcNOTIFY_BEFORE_TRANSFORM = 2304,
    gcNOTIFY_AFTER_TRANSFORM = 2305,
    gcNOTIFY_BEFORE_DELETESEL = 2306,
    gcNOTIFY_AFTER_DELETESEL = 2307,
    gcNOTIFY_PROPDLG_OPEN = 2308,
    gcNOTIFY_PROPDLG_CLOSE = 2309,
    gcNOTIFY_FB_QUALITY = 2311,
    gcNOTIFY_FB_TYPOLOGY = 2313,
    gcNOTIFY_FB_FLAGS = 2314,
    gcNOTIFY_FB_PLANI_E = 2315,
    gcNOTIFY_FB_PLANI_N = 2316,
    gcNOTIFY_FB_ALTI_Z = 2317,
    gcNOTIFY_FB_PLANI_REL = 2318,
    gcNOTIFY_FB_ALTI_REL = 2319,
    gcNOTIFY_BEFORE_PLINEEDIT = 2320,
    gcNOTIFY_AFTER_PLINEEDIT = 2321,
    gcNOTIFY_BEFORE_VERTEXGROUP = 2322,
    gcNOTIFY_AFTER_VERTEXGROUP = 2323,
    gcNOTIFY_BEFORE_INVERT = 2324,
    gcNOTIFY_AFTER_INVERT = 2325,
};

// Entity property ids (GetProperty/SetProperty).
enum EGCadProperty : int32_t {
    gcPROP_NAME = 1,
    gcPROP_CODE = 2,
    gcPROP_COLOR = 3,
    gcPROP_PENTHICK = 4,
    gcPROP_BRUSHTHICK = 5,
    gcPROP_PENSYMBOL = 6,
    gcPROP_BRUSHSYMBOL = 7,
    gcPROP_PENSYMBOLSIZE = 8,
    gcPROP_BRUSHSYMBOLSIZE = 9,
    gcPROP_LAYER = 10,
    gcPROP_VISIBLE = 11,
    gcPROP_FROZEN = 12,
    gcPROP_POSLOCK = 13,
    gcPROP_BRUSHROTATION = 15,
    gcPROP_BRUSHSCALE = 16,

    gcPROP_POINT_X = 100,
    gcPROP_POINT_Y = 101,
    gcPROP_POINT_Z = 102,
    gcPROP_POINT_SYMBOL = 103,
    gcPROP_POINT_SYMBOLSIZE = 104,
    gcPROP_POINT_USEINTIN = 105,
    gcPROP_POINT_SYMBOLROTATION = 106,

    gcPROP_PLINE_CLOSED = 200,
    gcPROP_PLINE_USEINTIN = 201,
    gcPROP_PLINE_CONSTRAINT = 202,
    gcPROP_PLINE_HOLE = 203,
    gcPROP_PLINE_SMOOTH = 204,
    gcPROP_PLINE_PERIMETER = 206,
    gcPROP_PLINE_CONTOUR = 207,
    gcPROP_PLINE_EXTRUSIONTYPE = 208,
    gcPROP_PLINE_EXTRUSIONVALUE = 209,
    gcPROP_PLINE_ENDSYMBOLS = 210,
    gcPROP_PLINE_ENDSYMBOLSIZE = 211,

    gcPROP_TEXT_X = 300,
    gcPROP_TEXT_Y = 301,
    gcPROP_TEXT_Z = 302,
    gcPROP_TEXT_TEXT = 305,
    gcPROP_TEXT_ROTATION = 306,
    gcPROP_TEXT_FONT = 307,
    gcPROP_TEXT_HEIGHT = 308,
    gcPROP_TEXT_USEINTIN = 309,
    gcPROP_TEXT_ALIGN = 310,
    gcPROP_TEXT_FLAGS = 311,

    gcPROP_ARC_INVERTED = 400,
    gcPROP_ARC_FULLCIRCLE = 401,
    gcPROP_ARC_RADIUS = 403,
    gcPROP_ARC_START = 404,
    gcPROP_ARC_END = 405,

    gcPROP_IMAGE_DRAWFLAGS = 505,
    gcPROP_IMAGE_PLACEMENT = 510,

    gcPROP_REF_X = 600,
    gcPROP_REF_Y = 601,
    gcPROP_REF_Z = 602,
    gcPROP_REF_ROTATION = 603,
    gcPROP_REF_SCALEX = 604,
    gcPROP_REF_SCALEY = 605,
    gcPROP_REF_CLIPPING = 606,

    // Field-book point properties, answered by the program's manager.
    gcPROP_FB_QUALITY = 2000,
    gcPROP_FB_TYPOLOGY = 2001,
    gcPROP_FB_FLAGS = 2003,
    gcPROP_FB_PLANI_E = 2004,
    gcPROP_FB_PLANI_N = 2005,
    gcPROP_FB_ALTI_Z = 2006,
    gcPROP_FB_PLANI_REL = 2007,
    gcPROP_FB_ALTI_REL = 2008,
    gcPROP_FB_COMMENT = 2009,
    gcPROP_FB_FIRST = 2000,
    gcPROP_FB_LAST = 2199,
};

// Arguments of SaveToStream/LoadFromStream: which parts of the drawing to write/read.
struct TGemraFileFilter {
    bool Flags[9] = {true, true, true, true, true, true, true, true, false};
};

// Load results of CCadManager::LoadFromStream.
enum : int32_t { gcLOAD_OK = 0, gcLOAD_OLDERFORM = 2, gcLOAD_ERROR = 4 };
// Engine load error numbers (shown as "E000n").
enum : int32_t {
    gcLOADERR_NONE = 0,
    gcLOADERR_READ = 1,       // the stream could not be read
    gcLOADERR_TRUNCATED = 2,  // the stream ends inside the drawing
    gcLOADERR_CORRUPT = 3,    // checksum or record structure wrong
    gcLOADERR_NEWER = 4,      // written by a newer engine
    gcLOADERR_MEMORY = 5,     // too large to load
    gcLOADERR_NOTDRAWING = 6, // the stream holds no drawing of this engine
};
