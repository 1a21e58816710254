#pragma once
// The orders of the live entity lists: strict less-than relations on two entities, each by one
// value with the code as the tie-break. Every comparator is defined through a key computed from
// one entity, so that a list sorts a million rows by computing each row's key once and
// comparing keys, in exactly the order the comparator itself gives.

#include "platform/com/SmartRef.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class CCadEntity;
struct IFBPoint;

// First before second; false when either is null.
using TEntityComparator = bool (*)(const CCadEntity* a, const CCadEntity* b);

// Keys 1 to 14 of the lists' SortByKey.
bool LessByType(const CCadEntity* a, const CCadEntity* b);
bool LessByCode(const CCadEntity* a, const CCadEntity* b);
bool LessByName(const CCadEntity* a, const CCadEntity* b);
bool LessByLayer(const CCadEntity* a, const CCadEntity* b);
bool LessByColour(const CCadEntity* a, const CCadEntity* b);
bool LessBySymbol(const CCadEntity* a, const CCadEntity* b);
bool LessByBrushSymbol(const CCadEntity* a, const CCadEntity* b);
bool LessByPerimeter(const CCadEntity* a, const CCadEntity* b);
bool LessByLength(const CCadEntity* a, const CCadEntity* b);
bool LessByArea(const CCadEntity* a, const CCadEntity* b);
bool LessByVertexCount(const CCadEntity* a, const CCadEntity* b);
bool LessByRefX(const CCadEntity* a, const CCadEntity* b);
bool LessByRefY(const CCadEntity* a, const CCadEntity* b);
bool LessByRefZ(const CCadEntity* a, const CCadEntity* b);
// Points only (false unless both are points): the field-book values the point list shows.
bool LessByFieldBookKind(const CCadEntity* a, const CCadEntity* b);
bool LessByPointCodeValue(const CCadEntity* a, const CCadEntity* b);
bool LessByFieldBookColumn900(const CCadEntity* a, const CCadEntity* b);
bool LessByFieldBookColumn1000(const CCadEntity* a, const CCadEntity* b);
bool LessByFieldBookX(const CCadEntity* a, const CCadEntity* b);
bool LessByFieldBookY(const CCadEntity* a, const CCadEntity* b);
bool LessByFieldBookZ(const CCadEntity* a, const CCadEntity* b);

// The field-book point of a UID; none for 0, an unknown UID, or a point that reports itself
// void.
TSmartRef<IFBPoint> FindFieldBookPoint(uint32_t uid);

// The order of the codes: whole numbers first in numeric order, then every other code in text
// order; -1, 0 or 1. A strict weak order, as sorting needs.
int ComparePointCodes(QStringView a, QStringView b);

// ---- keys ----

// A code taken apart once: whether it is a whole number, and its digits without leading zeros.
struct SCodeKey {
    QStringView Whole;
    QStringView Digits;
    bool Number = false;
    static SCodeKey Of(QStringView code);
};
int CompareCodeKeys(const SCodeKey& a, const SCodeKey& b);

// A code's key squeezed into two integers, for sorting many codes: where two of them differ
// they order as CompareCodeKeys does; where they are equal CompareCodeKeys decides. Whole
// numbers of up to 19 digits are their value, other codes their first four characters.
struct SCompactCodeKey {
    uint64_t Prefix = 0;
    uint32_t Class = 0;
    static SCompactCodeKey Of(const SCodeKey& code);
};
// -1 or 1 where the compact keys decide, 0 where CompareCodeKeys must.
inline int CompareCompactCodeKeys(const SCompactCodeKey& a, const SCompactCodeKey& b)
{
    if (a.Class != b.Class)
        return a.Class < b.Class ? -1 : 1;
    if (a.Prefix != b.Prefix)
        return a.Prefix < b.Prefix ? -1 : 1;
    return 0;
}

// One entity's sort key: a number (value, or rank of a text among the texts of one sort), a
// text for the orders by a free text, and the code.
struct SEntitySortKey {
    double Num = 0;
    QString Text;
    SCodeKey Code;
};

// Which key a comparator compares; None for a comparator that is not one of the above.
enum class EEntitySortKey {
    None,
    Type,
    Code,
    Name,
    Layer,
    Colour,
    Symbol,
    BrushSymbol,
    Perimeter,
    Length,
    Area,
    VertexCount,
    RefX,
    RefY,
    RefZ,
    FieldBookKind,
    PointCodeValue,
    FieldBookColumn900,
    FieldBookColumn1000,
    FieldBookX,
    FieldBookY,
    FieldBookZ,
};
EEntitySortKey SortKeyOfComparator(TEntityComparator comparator);
bool SortKeyHasText(EEntitySortKey key);
bool SortKeyIsPointOnly(EEntitySortKey key);

// Computes the keys of many entities (null entities get a key that sorts last); texts that
// rank (layers and symbols) are ranked once for the whole set.
void MakeSortKeys(EEntitySortKey key, const std::vector<CCadEntity*>& items, std::vector<SEntitySortKey>& keys);
// Whether a key is a number alone (a value, or a rank) with the code as the tie-break: a list
// sorts by the numbers, then by code only within runs of equal numbers.
bool SortKeyIsNumberAndCode(EEntitySortKey key);
// The numbers of such a key, HUGE_VAL for a null entity (as MakeSortKeys gives them).
void MakeSortNumbers(EEntitySortKey key, const std::vector<CCadEntity*>& items, std::vector<double>& nums);
// -1, 0 or 1 for two keys of one kind (code included).
int CompareSortKeys(EEntitySortKey key, const SEntitySortKey& a, const SEntitySortKey& b);
