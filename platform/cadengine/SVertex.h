#pragma once
// A vertex object of a polyline or an arc, and the SVertex record the vertex walks fill.

#include "platform/cadengine/CadTypes.h"
#include "platform/numbers/RealValue.h"

#include <cstddef>

class CEntityPoint;
class CCadEntity;

// One vertex of a polyline or an arc. A vertex linked to a point takes the point's coordinates;
// the vertices linked to one point form a chain through m_NextLinked.
struct CCadVertex {
    double X = UNDEFINED_REAL;
    double Y = UNDEFINED_REAL;
    double Z = UNDEFINED_REAL;
    CEntityPoint* Point = nullptr;
    CCadVertex* NextLinked = nullptr;
    CCadEntity* Owner = nullptr;
    CCadVertex* Prev = nullptr; // order inside a polyline
    CCadVertex* Next = nullptr;
    gcUNIQUEID UniqueID = 0;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
    gcTHICKNESSINMICRONS Thick = 100.0f;
    uint32_t Data1 = 0;
    uint32_t Data2 = 0;

    // A polyline of a hundred thousand vertices takes its vertices from fixed-size blocks, not the
    // general heap.
    static void* operator new(size_t n);
    static void operator delete(void* p, size_t n) noexcept;

    // Coordinates as drawn: the linked point's when there is one.
    double GetX() const;
    double GetY() const;
    double GetZ() const;
};

struct SVertex {
    CCadVertex* hVertex = nullptr; // null = none
    double X = UNDEFINED_REAL;
    double Y = UNDEFINED_REAL;
    double Z = UNDEFINED_REAL;
    CEntityPoint* pPoint = nullptr;
    CCadEntity* pOwner = nullptr;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_ASENTITY);
    gcTHICKNESSINMICRONS Thick = 100.0f;
    uint32_t Data1 = 0;
    uint32_t Data2 = 0;

    // Fills the record from a vertex object (all fields cleared when v is null).
    void FromVertex(const CCadVertex* v);
};
