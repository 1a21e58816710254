/*
 * Maps entity types to walk classes and pick mask bits, compares colours, and implements vertices
 * and property values. A vertex tied to a point takes its coordinates from that point, and the
 * SVertex record is filled through the same getters. A property value carries a kind and the one
 * field that kind uses; reading and comparing check the kind first, so the other fields play no
 * part.
 */
#include "platform/cadengine/CadTypes.h"
#include "platform/core/CadBlockPool.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/PropertyValue.h"
#include "platform/cadengine/SVertex.h"

// The two numberings differ, so a cast will not do: Text is type 12 but walk class 7. The 0 for
// types without a class, such as Layer, is not a named enumerator.
EWalkClass WalkClassOfType(ECadObjType type)
{
    switch (type) {
    case ECadObjType::Group:
        return EWalkClass::Group;
    case ECadObjType::Reference:
        return EWalkClass::Reference;
    case ECadObjType::Point:
        return EWalkClass::Point;
    case ECadObjType::PLine:
        return EWalkClass::PLine;
    case ECadObjType::Arc:
        return EWalkClass::Arc;
    case ECadObjType::Text:
        return EWalkClass::Text;
    case ECadObjType::Image:
        return EWalkClass::Image;
    case ECadObjType::Triangles:
        return EWalkClass::Triangles;
    case ECadObjType::PointCloud:
        return EWalkClass::PointCloud;
    case ECadObjType::Hatch:
        return EWalkClass::Hatch;
    case ECadObjType::ImageCorrRefGrid:
        return EWalkClass::ImageCorrRefGrid;
    default:
        return EWalkClass(0);
    }
}

EPickMask PickMaskOfType(ECadObjType type)
{
    switch (type) {
    case ECadObjType::Point:
        return EPickMask::Points;
    case ECadObjType::Text:
        return EPickMask::Texts;
    case ECadObjType::PLine:
        return EPickMask::PLines;
    case ECadObjType::Arc:
        return EPickMask::Arcs;
    default:
        // Image, Hatch, Group and the rest share this bit, so the mask is never zero, not even for
        // a type that is no entity.
        return EPickMask::Others;
    }
}

bool CMP_GC_COLOR(const tagCOLORSTRUCT& a, const tagCOLORSTRUCT& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case gcCOLOR_RGB:
    case gcCOLOR_RGBLIKE:
        return std::memcmp(a.value, b.value, 3) == 0;
    case gcCOLOR_PALETTE:
    case gcCOLOR_PALETTELIKE:
        // Only the index counts: {5, 0, 0} and {5, 9, 9} are the same palette colour, although
        // Packed() differs.
        return a.value[0] == b.value[0];
    default:
        // Kinds such as by-layer carry no value, so equal kinds are enough.
        return true;
    }
}

void* CCadVertex::operator new(size_t n)
{
    return PooledNew<CCadVertex>(n);
}

// Pairs with operator new above: both use the pool templates for CCadVertex, so change them
// together.
void CCadVertex::operator delete(void* p, size_t n) noexcept
{
    PooledDelete<CCadVertex>(p, n);
}

double CCadVertex::GetX() const
{
    // While Point is set, the vertex's own X, Y and Z are not read and may differ from what the
    // getters give.
    return Point ? Point->GetX() : X;
}
double CCadVertex::GetY() const
{
    return Point ? Point->GetY() : Y;
}
double CCadVertex::GetZ() const
{
    return Point ? Point->GetZ() : Z;
}

void SVertex::FromVertex(const CCadVertex* v)
{
    if (!v) {
        *this = SVertex();
        return;
    }
    // The record keeps a pointer to the live vertex, so hVertex is good only while that vertex
    // exists.
    hVertex = const_cast<CCadVertex*>(v);
    // The getters, not the fields, so that a tied vertex gives its point's place. These are
    // copies: later moves do not reach them.
    X = v->GetX();
    Y = v->GetY();
    Z = v->GetZ();
    pPoint = v->Point;
    pOwner = v->Owner;
    Color = v->Color;
    Thick = v->Thick;
    Data1 = v->Data1;
    Data2 = v->Data2;
}

namespace {
// A value of one kind with the field that kind uses.
template <class T> SPropertyValue MakeProperty(uint8_t kind, T SPropertyValue::*field, const T& value)
{
    SPropertyValue v;
    v.Kind = kind;
    v.*field = value;
    return v;
}
} // namespace

SPropertyValue SPropertyValue::FromString(const QString& s)
{
    return MakeProperty(gcPVK_TEXT, &SPropertyValue::Text, s);
}
SPropertyValue SPropertyValue::FromBool(bool b)
{
    return MakeProperty(gcPVK_BOOL, &SPropertyValue::Bool, b);
}
SPropertyValue SPropertyValue::FromInt(int32_t i)
{
    return MakeProperty(gcPVK_INT, &SPropertyValue::Int, i);
}
SPropertyValue SPropertyValue::FromDouble(double d)
{
    return MakeProperty(gcPVK_DOUBLE, &SPropertyValue::Double, d);
}
SPropertyValue SPropertyValue::FromColor(const tagCOLORSTRUCT& c)
{
    return MakeProperty(gcPVK_COLOR, &SPropertyValue::Color, c);
}
SPropertyValue SPropertyValue::FromEUID(uint32_t euid)
{
    return MakeProperty(gcPVK_EUID, &SPropertyValue::EUID, euid);
}
SPropertyValue SPropertyValue::FromImageParams(const gcIMAGEPARAMS2& p)
{
    return MakeProperty(gcPVK_IMAGEPARAMS, &SPropertyValue::ImageParams, p);
}

void SPropertyValue::GetStringW(CLWideStr& out) const
{
    // Numbers and other kinds are not converted; they give an empty string.
    out.Assign(Kind == gcPVK_TEXT ? Text : QString());
}

bool SPropertyValue::Compare(const SPropertyValue& o) const
{
    // No conversion between kinds: the integer 1 and the double 1.0 differ.
    if (Kind != o.Kind)
        return false;
    switch (Kind) {
    case gcPVK_NONE:
        return true;
    case gcPVK_TEXT:
        return Text == o.Text;
    case gcPVK_BOOL:
        return Bool == o.Bool;
    case gcPVK_INT:
        return Int == o.Int;
    case gcPVK_DOUBLE:
        return Double == o.Double;
    case gcPVK_IMAGEPARAMS:
        // The struct is packed, so no padding bytes can upset the comparison. Unlike the Double
        // case, 0.0 and -0.0 count as different here.
        return std::memcmp(&ImageParams, &o.ImageParams, sizeof ImageParams) == 0;
    case gcPVK_COLOR:
        return CMP_GC_COLOR(Color, o.Color);
    case gcPVK_EUID:
        return EUID == o.EUID;
    }
    return false;
}
