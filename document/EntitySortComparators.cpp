/*
 * Orders entities by turning each one into a key of a number, a text and its code, and then
 * comparing keys. A comparator builds two keys per call through LessBy. A list instead builds one
 * key or number per row with MakeSortKeys or MakeSortNumbers, where layer and symbol names are
 * replaced by ranks worked out once for the whole set. Both ways read the entity through MakeKey
 * or through the ranking helpers, which have to agree on names and order. Code keys hold views,
 * not copies, so the code texts must outlive the keys made from them.
 */
#include "document/EntitySortComparators.h"

#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/numbers/RealValue.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

namespace {
// Only the digits 0 to 9 count, so "-5", "1.5" and " 7" are texts. An empty code is a text too and
// sorts first among them.
bool IsWholeNumber(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QStringView WithoutLeadingZeros(QStringView s)
{
    // The last character is kept even when it is a zero: "007" gives "7" and "000" gives "0", so a
    // number never ends up without digits.
    qsizetype i = 0;
    while (i + 1 < s.size() && s[i] == u'0')
        ++i;
    return s.mid(i);
}

// QString comparisons promise only the sign of their result; this brings it to the -1, 0 or 1 that
// the compare functions answer.
int Sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A NaN would make the order inconsistent (every comparison with it false): it sorts as the
// undefined value does.
double Sortable(double v)
{
    return std::isnan(v) ? UNDEFINED_REAL : v;
}

// The symbols' order: the user's locale, ignoring case.
const QCollator& SymbolCollator()
{
    // Built at the first use and then kept, so a default locale set later does not change the
    // order.
    static const QCollator c = [] {
        QCollator x{QLocale()};
        x.setCaseSensitivity(Qt::CaseInsensitive);
        return x;
    }();
    return c;
}

// The name for comparing two entities directly. An entity without a symbol takes the name "<A>"
// and sorts among the real names; RankObjects uses the same substitute, and the two must stay
// equal.
QString SymbolNameOf(const CCadEntity* e, EEntitySortKey key)
{
    const CBaseEntity* s = nullptr;
    if (key == EEntitySortKey::BrushSymbol)
        s = e->GetBrushSymbol();
    else if (e->GetObjectID() == ECadObjType::Point)
        s = static_cast<const CEntityPoint*>(e)->GetSymbol();
    else
        s = e->GetPenSymbol();
    return s ? s->GetName() : QStringLiteral("<A>");
}

// An arc counts as closed without being asked; a polyline decides for itself, and any other kind
// is not a closed figure.
bool IsClosedFigure(const CCadEntity* e)
{
    if (e->GetObjectID() == ECadObjType::PLine)
        return static_cast<const CEntityPLine*>(e)->IsClosed();
    return e->GetObjectID() == ECadObjType::Arc;
}

// The axis is an index into the three coordinates and must be 0, 1 or 2.
double RefCoord(const CCadEntity* e, int axis)
{
    // A point whose coordinates are not usable still gives them (undefined sorts first); an
    // entity without a reference point leaves 0.
    double c[3] = {0, 0, 0};
    e->GetReferencePoint(c[0], c[1], c[2]);
    return c[axis];
}

// The entity must be a point, as the cast is not checked; MakeKey tests the type before it calls.
// A point without a field-book point gets a substitute for each kind of value: 1000 for the kind,
// -1 for the two list columns and DBL_MAX for a coordinate.
double FieldBookValue(const CCadEntity* e, EEntitySortKey key)
{
    const auto* p = static_cast<const CEntityPoint*>(e);
    TSmartRef<IFBPoint> fb = FindFieldBookPoint(uint32_t(p->GetFieldBookUID()));
    switch (key) {
    case EEntitySortKey::FieldBookKind:
        return fb ? double(fb->GetQuality()) : 1000.0;
    case EEntitySortKey::FieldBookColumn900:
    case EEntitySortKey::FieldBookColumn1000:
        return fb ? double(fb->GetListInteger(key == EEntitySortKey::FieldBookColumn900 ? 0 : 1)) : -1.0;
    default: {
        if (!fb)
            return DBL_MAX;
        // Filled beforehand, so that a coordinate the call leaves alone reads as undefined.
        double xyz[3] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
        fb->GetFieldBookXYZ(&xyz[0], &xyz[1], &xyz[2]);
        // The index is the distance from FieldBookX, for example 2 for FieldBookZ, so the X, Y and
        // Z keys must stay next to each other in the enum.
        return Sortable(xyz[int(key) - int(EEntitySortKey::FieldBookX)]);
    }
    }
}

// The key of one entity. Texts that a whole set ranks (layer, symbol) are kept as texts here.
void MakeKey(EEntitySortKey key, const CCadEntity* e, SEntitySortKey& k)
{
    // Filled in for every key, because the code breaks the ties of all the orders.
    k.Code = SCodeKey::Of(e->GetCodeView());
    // The number and text are reset because MakeSortNumbers uses one key object for all its rows.
    // Without this, an open polyline would keep the area of the row before it.
    k.Num = 0;
    k.Text.clear();
    switch (key) {
    case EEntitySortKey::None:
    case EEntitySortKey::Code:
        break;
    case EEntitySortKey::Type:
        k.Num = int(e->GetObjectID());
        break;
    case EEntitySortKey::Name:
        // Lower case makes the plain text comparison ignore case: "Wall" and "WALL" tie here, and
        // their codes decide.
        k.Text = e->GetName().toLower();
        break;
    case EEntitySortKey::Layer:
        if (const CLayer* l = e->GetLayer()) {
            k.Num = 1; // entities without a layer first
            k.Text = l->GetName().toLower();
        }
        break;
    case EEntitySortKey::Colour: {
        const tagCOLORSTRUCT c = e->GetColor();
        // The third component weighs most and the first least: the values 10, 2, 1 give 10 + 512 +
        // 65536 = 66058. A double holds such a sum exactly.
        k.Num = double(c.value[0]) + 256.0 * c.value[1] + 65536.0 * c.value[2];
        break;
    }
    case EEntitySortKey::Symbol:
    case EEntitySortKey::BrushSymbol:
        k.Text = SymbolNameOf(e, key);
        break;
    case EEntitySortKey::Perimeter:
    case EEntitySortKey::Area:
        // Anything that is not closed keeps 0, so those entities form one run ordered by code.
        if (IsClosedFigure(e)) {
            const bool perimeter = key == EEntitySortKey::Perimeter;
            if (e->GetObjectID() == ECadObjType::PLine) {
                auto* p = static_cast<const CEntityPLine*>(e);
                k.Num = Sortable(perimeter ? p->GetPerimetro() : p->GetArea());
            } else {
                auto* a = static_cast<const CEntityArc*>(e);
                k.Num = Sortable(perimeter ? a->GetPerimetro() : a->GetArea());
            }
        }
        break;
    case EEntitySortKey::Length:
        k.Num = Sortable(e->GetLength());
        break;
    case EEntitySortKey::VertexCount:
        if (e->GetObjectID() == ECadObjType::PLine)
            k.Num = static_cast<const CEntityPLine*>(e)->GetVertexCount();
        break;
    case EEntitySortKey::RefX:
    case EEntitySortKey::RefY:
    case EEntitySortKey::RefZ:
        // As with the field-book coordinates, the axis comes from the enum distance, so RefX, RefY
        // and RefZ must stay consecutive.
        k.Num = Sortable(RefCoord(e, int(key) - int(EEntitySortKey::RefX)));
        break;
    case EEntitySortKey::PointCodeValue:
        if (e->GetObjectID() == ECadObjType::Point)
            k.Text = static_cast<const CEntityPoint*>(e)->GetPCodeValue().toLower();
        break;
    case EEntitySortKey::FieldBookKind:
    case EEntitySortKey::FieldBookColumn900:
    case EEntitySortKey::FieldBookColumn1000:
    case EEntitySortKey::FieldBookX:
    case EEntitySortKey::FieldBookY:
    case EEntitySortKey::FieldBookZ:
        // Not a point: after every point (the comparator itself refuses to order it).
        k.Num = e->GetObjectID() == ECadObjType::Point ? FieldBookValue(e, key) : HUGE_VAL;
        break;
    }
}

template <EEntitySortKey K> bool LessBy(const CCadEntity* a, const CCadEntity* b)
{
    // A null is neither before nor after anything, so the answer is false both ways round.
    if (!a || !b)
        return false;
    if (SortKeyIsPointOnly(K) && (a->GetObjectID() != ECadObjType::Point || b->GetObjectID() != ECadObjType::Point))
        return false;
    // Both keys are computed afresh on each call. That suits single comparisons; for a long list
    // MakeSortKeys reads each entity once.
    SEntitySortKey ka, kb;
    MakeKey(K, a, ka);
    MakeKey(K, b, kb);
    return CompareSortKeys(K, ka, kb) < 0;
}

// Ties a comparator's address to its key, so that a caller holding only the function pointer can
// change over to the key-based sort.
struct SComparatorOfKey {
    TEntityComparator Comparator;
    EEntitySortKey Key;
};
// A comparator missing from this table is reported as None by SortKeyOfComparator, so a new one
// needs an entry here as well as its enum value.
constexpr SComparatorOfKey kComparators[] = {
    {LessByType, EEntitySortKey::Type},
    {LessByCode, EEntitySortKey::Code},
    {LessByName, EEntitySortKey::Name},
    {LessByLayer, EEntitySortKey::Layer},
    {LessByColour, EEntitySortKey::Colour},
    {LessBySymbol, EEntitySortKey::Symbol},
    {LessByBrushSymbol, EEntitySortKey::BrushSymbol},
    {LessByPerimeter, EEntitySortKey::Perimeter},
    {LessByLength, EEntitySortKey::Length},
    {LessByArea, EEntitySortKey::Area},
    {LessByVertexCount, EEntitySortKey::VertexCount},
    {LessByRefX, EEntitySortKey::RefX},
    {LessByRefY, EEntitySortKey::RefY},
    {LessByRefZ, EEntitySortKey::RefZ},
    {LessByFieldBookKind, EEntitySortKey::FieldBookKind},
    {LessByPointCodeValue, EEntitySortKey::PointCodeValue},
    {LessByFieldBookColumn900, EEntitySortKey::FieldBookColumn900},
    {LessByFieldBookColumn1000, EEntitySortKey::FieldBookColumn1000},
    {LessByFieldBookX, EEntitySortKey::FieldBookX},
    {LessByFieldBookY, EEntitySortKey::FieldBookY},
    {LessByFieldBookZ, EEntitySortKey::FieldBookZ},
};
} // namespace

// ---- codes ----

SCodeKey SCodeKey::Of(QStringView code)
{
    // Digits stays empty for a text code and is read only when Number is set. Both views point
    // into the caller's text.
    SCodeKey k;
    k.Whole = code;
    k.Number = IsWholeNumber(code);
    if (k.Number)
        k.Digits = WithoutLeadingZeros(code);
    return k;
}

int CompareCodeKeys(const SCodeKey& a, const SCodeKey& b)
{
    // Whole numbers first, in numeric order (any length: compared as digit strings); every other
    // code after them, in text order. Comparing the kind first keeps the order transitive, and
    // the whole text last makes "01" and "1" differ, so that the order is strict.
    if (a.Number != b.Number)
        return a.Number ? -1 : 1;
    if (a.Number) {
        // Without leading zeros the longer number is the larger one: "10" has two digits and comes
        // after "9", though as text it would come before it. With equal lengths, text order and
        // numeric order are the same.
        if (a.Digits.size() != b.Digits.size())
            return a.Digits.size() < b.Digits.size() ? -1 : 1;
        if (const int c = a.Digits.compare(b.Digits))
            return Sign(c);
    }
    // "01" and "1" arrive here with the same digits "1", and the whole text puts "01" first.
    return Sign(a.Whole.compare(b.Whole));
}

// The class follows the order of kinds in CompareCodeKeys: 0 for numbers of up to 19 digits, 1 for
// longer ones, 2 for texts. A tie means "not decided here", not "equal".
SCompactCodeKey SCompactCodeKey::Of(const SCodeKey& code)
{
    SCompactCodeKey k;
    if (code.Number) {
        // Up to 19 digits the value orders as the digits do; longer numbers come after them
        // all, and CompareCodeKeys orders them among themselves.
        if (code.Digits.size() > 19) {
            // The prefix stays 0, so two numbers of this class always tie.
            k.Class = 1;
            return k;
        }
        // The largest 19-digit number, 9999999999999999999, still fits into 64 unsigned bits,
        // while a 20-digit one may not. "01" and "1" both give 1 and are left to the full
        // comparison.
        for (QChar c : code.Digits)
            k.Prefix = k.Prefix * 10 + uint64_t(c.unicode() - u'0');
        return k;
    }
    // Text: the first four UTF-16 units, the first one highest; a shorter text is padded with
    // the lowest unit, so that it comes before the texts it begins. The units are ranked as the
    // text comparison ranks them (code units, or code points where surrogates sort last).
    static const bool codePointOrder = QStringView(u"\uFFFD").compare(QStringView(u"\U00010000")) < 0;
    // The probe above sets U+FFFD against U+10000, which is stored as surrogates starting at
    // 0xD800. By code units the first is the larger, by code points the smaller, so the result
    // shows which order the text comparison follows.
    k.Class = 2;
    for (qsizetype i = 0; i < 4; ++i) {
        uint32_t u = i < code.Whole.size() ? code.Whole[i].unicode() : 0;
        // Moves the surrogates above the other units without leaving 16 bits: 0xE000 to 0xFFFF go
        // down to 0xD800 to 0xF7FF, and 0xD800 to 0xDFFF go up to 0xF800 to 0xFFFF.
        if (codePointOrder && u >= 0xD800)
            u = u >= 0xE000 ? u - 0x800 : u + 0x2000;
        // "AB" becomes 0x0041004200000000 and "ABC" 0x0041004200430000, so "AB" comes first. Texts
        // that share their first four units tie.
        k.Prefix = k.Prefix << 16 | u;
    }
    return k;
}

// Takes both codes apart on each call; a sort of many codes does better to keep the SCodeKey of
// each.
int ComparePointCodes(QStringView a, QStringView b)
{
    return CompareCodeKeys(SCodeKey::Of(a), SCodeKey::Of(b));
}

// ---- keys ----

bool SortKeyHasText(EEntitySortKey key)
{
    // CompareSortKeys looks at the text only for these keys, so a key for which MakeKey fills in a
    // text must be listed here or that text is ignored.
    switch (key) {
    case EEntitySortKey::Name:
    case EEntitySortKey::Layer:
    case EEntitySortKey::Symbol:
    case EEntitySortKey::BrushSymbol:
    case EEntitySortKey::PointCodeValue:
        return true;
    default:
        return false;
    }
}

bool SortKeyIsPointOnly(EEntitySortKey key)
{
    // Relies on the enum order: FieldBookKind and everything after it apply to points alone,
    // PointCodeValue included. A key for other entities must be placed before FieldBookKind.
    return key >= EEntitySortKey::FieldBookKind;
}

// The number decides first, then the text, then the code. Both keys must come from the same
// source: for layers and symbols MakeKey gives a name and MakeSortKeys a rank, and the two cannot
// be compared with each other.
int CompareSortKeys(EEntitySortKey key, const SEntitySortKey& a, const SEntitySortKey& b)
{
    // This needs numbers free of NaN, which would differ from everything and give 1 both ways
    // round. Two infinities are equal, so null rows tie and go on to their empty codes.
    if (a.Num != b.Num)
        return a.Num < b.Num ? -1 : 1;
    if (SortKeyHasText(key)) {
        // Ranked keys have empty texts, which compare equal and leave the decision to the code.
        // RankObjects repeats this choice between collator and plain comparison, so change both
        // together.
        const int c = (key == EEntitySortKey::Symbol || key == EEntitySortKey::BrushSymbol)
                          ? SymbolCollator().compare(a.Text, b.Text)
                          : a.Text.compare(b.Text);
        if (c != 0)
            return Sign(c);
    }
    return CompareCodeKeys(a.Code, b.Code);
}

namespace {
// The layer or symbol an entity is ordered by (null: none).
const CBaseEntity* RankedObjectOf(const CCadEntity* e, EEntitySortKey key)
{
    // Has to choose the same layer or symbol as MakeKey and SymbolNameOf, or a sorted list would
    // differ from its comparator.
    if (key == EEntitySortKey::Layer)
        return e->GetLayer();
    if (key == EEntitySortKey::BrushSymbol)
        return e->GetBrushSymbol();
    if (e->GetObjectID() == ECadObjType::Point)
        return static_cast<const CEntityPoint*>(e)->GetSymbol();
    return e->GetPenSymbol();
}
} // namespace

namespace {
// Entity names and point code values are left out: they are free texts that may differ in every
// row, so ranking them would save little.
bool IsRankedKey(EEntitySortKey key)
{
    return key == EEntitySortKey::Layer || key == EEntitySortKey::Symbol || key == EEntitySortKey::BrushSymbol;
}

// A drawing has few layers and symbols: their names are ranked once, and a million rows
// compare the ranks. Equal names share a rank; no layer ranks 0, before every layer.
std::unordered_map<const CBaseEntity*, double> RankObjects(EEntitySortKey key, const std::vector<CCadEntity*>& items)
{
    // The first pass collects the distinct objects, null among them; the second sorts their names
    // and numbers them.
    std::unordered_map<const CBaseEntity*, double> rankOf;
    const CBaseEntity* last = nullptr;
    bool any = false;
    for (CCadEntity* e : items) {
        if (!e)
            continue;
        const CBaseEntity* o = RankedObjectOf(e, key);
        // Neighbouring rows often share an object, and this spares them the map. The flag is
        // needed because the first object may itself be null and so equal the initial value of
        // last.
        if (!any || o != last)
            rankOf.emplace(o, 0.0);
        last = o;
        any = true;
    }
    std::vector<std::pair<QString, const CBaseEntity*>> names;
    for (const auto& [object, rank] : rankOf) {
        // The null layer keeps the 0 it was entered with. A null symbol is not skipped: it is
        // ranked under its substitute name.
        if (key == EEntitySortKey::Layer && !object)
            continue;
        const QString name = object ? object->GetName() : QStringLiteral("<A>");
        names.push_back({key == EEntitySortKey::Layer ? name.toLower() : name, object});
    }
    auto less = [&](const QString& a, const QString& b) {
        return key == EEntitySortKey::Layer ? a < b : SymbolCollator().compare(a, b) < 0;
    };
    std::sort(names.begin(), names.end(), [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    double r = 1;
    for (size_t i = 0; i < names.size(); ++i) {
        // In sorted order the earlier name is never greater, so "less" here means "different".
        // Layers "Road", "ROAD" and "Wall" get the ranks 1, 1 and 2.
        if (i > 0 && less(names[i - 1].first, names[i].first))
            ++r;
        rankOf[names[i].second] = r;
    }
    return rankOf;
}

// Calls f(i, rank) for each row that has an entity; rows in a run on one object look it up once.
template <class F>
void ForEachRank(EEntitySortKey key, const std::vector<CCadEntity*>& items,
                 const std::unordered_map<const CBaseEntity*, double>& rankOf, F&& f)
{
    // The map must have been made from the same key and items; at() throws for an object it does
    // not hold.
    const CBaseEntity* last = nullptr;
    double lastRank = 0;
    bool have = false;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i])
            continue;
        const CBaseEntity* o = RankedObjectOf(items[i], key);
        if (!have || o != last) {
            lastRank = rankOf.at(o);
            last = o;
            have = true;
        }
        f(i, lastRank);
    }
}
} // namespace

void MakeSortKeys(EEntitySortKey key, const std::vector<CCadEntity*>& items, std::vector<SEntitySortKey>& keys)
{
    // A reused vector keeps its old keys through the resize, so both branches below must overwrite
    // every field.
    keys.resize(items.size());
    if (!IsRankedKey(key)) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i]) {
                MakeKey(key, items[i], keys[i]);
            } else {
                keys[i] = SEntitySortKey{};
                keys[i].Num = HUGE_VAL;
            }
        }
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        SEntitySortKey& k = keys[i];
        // A text left from an earlier sort would still be compared for these keys and upset the
        // ranks.
        k.Text.clear();
        // Stays for a null row, since ForEachRank passes over it; infinity lies behind every rank.
        k.Num = HUGE_VAL;
        k.Code = items[i] ? SCodeKey::Of(items[i]->GetCodeView()) : SCodeKey{};
    }
    ForEachRank(key, items, RankObjects(key, items), [&](size_t i, double rank) { keys[i].Num = rank; });
}

bool SortKeyIsNumberAndCode(EEntitySortKey key)
{
    // Layers and symbols have texts but qualify because ranks stand in for them. Name and
    // PointCodeValue do not: their numbers are all 0, and the order lies in the text.
    return key != EEntitySortKey::None && (!SortKeyHasText(key) || IsRankedKey(key));
}

void MakeSortNumbers(EEntitySortKey key, const std::vector<CCadEntity*>& items, std::vector<double>& nums)
{
    // Meant for keys that SortKeyIsNumberAndCode accepts; for another key the numbers alone would
    // lose the text order.
    nums.assign(items.size(), HUGE_VAL);
    if (IsRankedKey(key)) {
        ForEachRank(key, items, RankObjects(key, items), [&](size_t i, double rank) { nums[i] = rank; });
        return;
    }
    if (key == EEntitySortKey::Code) {
        // the code alone: every entity's number is 0, and no entity need be read
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i])
                nums[i] = 0;
        return;
    }
    SEntitySortKey k;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i]) {
            MakeKey(key, items[i], k);
            nums[i] = k.Num;
        }
    }
}

EEntitySortKey SortKeyOfComparator(TEntityComparator comparator)
{
    // Compares addresses one by one, which is cheap as it is needed once per sort rather than once
    // per row. A null pointer matches nothing and gives None.
    for (const SComparatorOfKey& c : kComparators)
        if (c.Comparator == comparator)
            return c.Key;
    return EEntitySortKey::None;
}

TSmartRef<IFBPoint> FindFieldBookPoint(uint32_t uid)
{
    // A void point is answered like a missing one, so callers have a single null test to make.
    TSmartRef<IFBPoint> fb = fbPointFromUID(uid);
    if (fb && fb->IsVoid())
        return {};
    return fb;
}

// ---- the comparators ----

bool LessByType(const CCadEntity* a, const CCadEntity* b)
{
    // Like the functions below, this is a plain function around one LessBy instance, so that its
    // address can serve as a TEntityComparator and be found in kComparators.
    return LessBy<EEntitySortKey::Type>(a, b);
}
bool LessByCode(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Code>(a, b);
}
bool LessByName(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Name>(a, b);
}
bool LessByLayer(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Layer>(a, b);
}
bool LessByColour(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Colour>(a, b);
}
bool LessBySymbol(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Symbol>(a, b);
}
bool LessByBrushSymbol(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::BrushSymbol>(a, b);
}
// Open polylines and entities without a perimeter tie at 0 and follow their codes.
bool LessByPerimeter(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Perimeter>(a, b);
}
bool LessByLength(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Length>(a, b);
}
bool LessByArea(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::Area>(a, b);
}
// Entities other than polylines count as having 0 vertices.
bool LessByVertexCount(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::VertexCount>(a, b);
}
bool LessByRefX(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::RefX>(a, b);
}
bool LessByRefY(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::RefY>(a, b);
}
bool LessByRefZ(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::RefZ>(a, b);
}
bool LessByFieldBookKind(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::FieldBookKind>(a, b);
}
// Ignores case, and needs two points although the value does not come from the field book.
bool LessByPointCodeValue(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::PointCodeValue>(a, b);
}
bool LessByFieldBookColumn900(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::FieldBookColumn900>(a, b);
}
bool LessByFieldBookColumn1000(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::FieldBookColumn1000>(a, b);
}
// Points without a field-book point tie at DBL_MAX, behind those with ordinary coordinates, and
// follow their codes.
bool LessByFieldBookX(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::FieldBookX>(a, b);
}
bool LessByFieldBookY(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::FieldBookY>(a, b);
}
bool LessByFieldBookZ(const CCadEntity* a, const CCadEntity* b)
{
    return LessBy<EEntitySortKey::FieldBookZ>(a, b);
}
