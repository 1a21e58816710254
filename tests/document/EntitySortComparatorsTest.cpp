/*
 * Checks the comparators behind the sortable columns of the entity list, both called directly and
 * through the list's own sort. A fixture fills a drawing with points whose values repeat, are
 * absent or are NaN. Every comparator in one table is first tested as a strict weak order and then
 * used to sort the list both ways, while a few columns are compared row by row with an ordering
 * computed here. The remaining cases use small hand-made figures to fix tie-breaks, defaults and
 * void field-book points.
 */
#include "tests/document/DocTestFixture.h"

#include "document/EntitySortComparators.h"
#include "document/VirtualListEntity.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace {
// The name serves only the failure messages, since a function alone would not tell which column
// broke.
struct SNamedComparator {
    const char* name;
    TEntityComparator less;
};
// Both the order test and the list test loop over this table, so a comparator added here gets both
// checks.
const SNamedComparator kAll[] = {
    {"type", LessByType},
    {"code", LessByCode},
    {"name", LessByName},
    {"layer", LessByLayer},
    {"colour", LessByColour},
    {"symbol", LessBySymbol},
    {"brush", LessByBrushSymbol},
    {"perimeter", LessByPerimeter},
    {"length", LessByLength},
    {"area", LessByArea},
    {"vertices", LessByVertexCount},
    {"x", LessByRefX},
    {"y", LessByRefY},
    {"z", LessByRefZ},
    {"fbkind", LessByFieldBookKind},
    {"pcode", LessByPointCodeValue},
    {"fb900", LessByFieldBookColumn900},
    {"fb1000", LessByFieldBookColumn1000},
    {"fbx", LessByFieldBookX},
    {"fby", LessByFieldBookY},
    {"fbz", LessByFieldBookZ},
};

// A drawing of points with every kind of value the list sorts by, including the awkward ones:
// NaN coordinates, the undefined value, equal values, no layer, no symbol, no field-book point.
class ComparatorTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The field book is reached through free functions and is not part of the document, so
        // points left by an earlier test are cleared here.
        fbClearAll();
        // The null at index 0 stands for having no layer, so the random pick below also yields
        // points without one. The symbols work the same way.
        CLayer* layers[3] = {nullptr, new CLayer(Mgr()), new CLayer(Mgr())};
        layers[1]->SetName(QStringLiteral("alfa"));
        layers[2]->SetName(QStringLiteral("Beta"));
        layers[1]->AutoCreateEUID();
        layers[2]->AutoCreateEUID();
        CPointSymbol* symbols[3] = {nullptr, new CPointSymbol(nullptr, Mgr()), new CPointSymbol(nullptr, Mgr())};
        symbols[1]->SetName(QStringLiteral("croce"));
        symbols[2]->SetName(QStringLiteral("Cerchio"));
        symbols[1]->AutoCreateEUID();
        symbols[2]->AutoCreateEUID();
        // The seed is fixed, so a given build makes the same points on each run and a failure can
        // be repeated.
        std::mt19937 rng(7);
        // 1.5 is listed twice to make ties more frequent. -1e100 is there because a NaN is
        // expected to sort as that very value.
        const double coords[] = {1.5, -2, 0, 1.5, NAN, -1e100, 1e30, 7};
        for (int i = 0; i < 30; ++i) {
            // Every seventh code starts with a letter, the others are numbers: i = 1 gives 37, i =
            // 3 gives 111 % 101 = 10. 101 is prime, so no number repeats and the code can settle
            // every tie.
            const QString code = i % 7 == 0 ? QStringLiteral("A%1").arg(i) : QString::number(i * 37 % 101);
            CEntityPoint* p = NewPoint(coords[rng() % 8], coords[rng() % 8], coords[rng() % 8], code);
            p->SetName(QStringList({"b", "A", "", "a"})[int(rng() % 4)]);
            p->SetLayer(layers[rng() % 3]);
            p->SetSymbol(symbols[rng() % 3]);
            p->SetColor(i % 3 ? tagCOLORSTRUCT::Palette(uint8_t(rng() % 4)) : tagCOLORSTRUCT::Rgb(1, 2, 3));
            p->SetPCodeValue(QStringList({"Muro", "muro", "", "Albero"})[int(rng() % 4)]);
            // Points 0, 4, 8 and so on get no field-book point, so the comparators also meet the
            // case where there is nothing to read.
            if (i % 4 != 0) {
                const uint32_t uid = 1000 + uint32_t(i);
                p->SetFieldBookUID(uid);
                TSmartRef<IFBPoint> fb = fbCreatePoint(uid);
                fb->SetQuality(int32_t(rng() % 4));
                SFBPointListData d;
                d.Integers[0] = rng() % 3;
                d.Integers[1] = rng() % 3;
                d.East = coords[rng() % 8];
                d.North = coords[rng() % 8];
                d.Z = coords[rng() % 8];
                // Of the points that get here, 1, 10 and 19 are void. Number 28 would match too,
                // but it is a multiple of 4 and was left out above.
                d.Void = i % 9 == 1; // void: as if there were none
                // The field-book point must have been created before this call, which returns
                // false for an unknown id.
                fbSetPointListData(uid, d);
            }
            m_Points.push_back(p);
        }
    }
    // The points in creation order. The reference ordering sorts a copy of it.
    std::vector<CCadEntity*> m_Points;
};
} // namespace

// Sorting needs a strict weak order; NaN coordinates and field-book values must not break it.
TEST_F(ComparatorTest, EveryComparatorIsAStrictWeakOrderEvenWithNaN)
{
    // Tries every triple of the 30 points, which is 27,000 for each comparator.
    for (const auto& c : kAll) {
        for (CCadEntity* a : m_Points) {
            ASSERT_FALSE(c.less(a, a)) << c.name;
            // A null on either side compares false, so callers get an answer instead of a crash.
            EXPECT_FALSE(c.less(a, nullptr)) << c.name;
            EXPECT_FALSE(c.less(nullptr, a)) << c.name;
            for (CCadEntity* b : m_Points) {
                ASSERT_FALSE(c.less(a, b) && c.less(b, a)) << c.name;
                for (CCadEntity* x : m_Points) {
                    // transitivity of the order and of incomparability
                    ASSERT_FALSE(c.less(a, b) && c.less(b, x) && !c.less(a, x)) << c.name;
                    // Points that compare equal must form groups. With a plain < on doubles, NaN
                    // would tie with both 0 and 7 although 0 < 7, and a sort relying on such an
                    // order has undefined results.
                    const bool eqAB = !c.less(a, b) && !c.less(b, a);
                    const bool eqBX = !c.less(b, x) && !c.less(x, b);
                    ASSERT_FALSE(eqAB && eqBX && (c.less(a, x) || c.less(x, a))) << c.name;
                }
            }
        }
    }
}

// The list sorts by keys computed once per row; the result must be the comparator's own order.
TEST_F(ComparatorTest, TheListsKeySortGivesTheComparatorsOrderBothWays)
{
    CVirtualListEntity* list = m_Doc->GetPointList();
    list->Reload();
    for (const auto& c : kAll) {
        for (bool ascending : {true, false}) {
            // The list is not reloaded between sorts, so each one starts from the order left by
            // the one before.
            list->Sort(ascending, c.less);
            ASSERT_EQ(list->GetCount(), int(m_Points.size()));
            for (int i = 1; i < list->GetCount(); ++i) {
                const CCadEntity* prev = list->GetItem(i - 1);
                const CCadEntity* next = list->GetItem(i);
                // Only a neighbour on the wrong side is an error, so equal rows may stand either
                // way round. Neighbours are enough because the order is transitive.
                const bool wrong = ascending ? c.less(next, prev) : c.less(prev, next);
                ASSERT_FALSE(wrong) << c.name << " row " << i;
            }
        }
    }
}

// An ordering written independently of the comparators, for the values the point list shows.
TEST_F(ComparatorTest, ColumnOrdersMatchAnIndependentOrdering)
{
    auto fbOf = [](const CCadEntity* e) {
        return fbPointFromUID(uint32_t(static_cast<const CEntityPoint*>(e)->GetFieldBookUID()));
    };
    // Gives an empty reference both for no field-book point and for a void one, so the two cases
    // share the default value of each column below.
    auto usable = [&](const CCadEntity* e) {
        TSmartRef<IFBPoint> f = fbOf(e);
        return f && !f->IsVoid() ? f : TSmartRef<IFBPoint>();
    };
    // Besides choosing a place for NaN, this keeps it out of the sort below, where va != vb would
    // be true and va < vb false in both directions.
    auto sortableY = [](double v) { return std::isnan(v) ? -1e100 : v; };
    struct SCase {
        const char* name;
        TEntityComparator less;
        std::function<double(const CCadEntity*)> value;
    } cases[] = {
        {"y", LessByRefY, [&](const CCadEntity* e) { return sortableY(static_cast<const CEntityPoint*>(e)->GetY()); }},
        {"fbkind", LessByFieldBookKind,
         [&](const CCadEntity* e) {
             auto f = usable(e);
             // The qualities set above go from 0 to 3, so 1000 puts points without field-book data
             // last. In the next column -1 puts them first.
             return f ? double(f->GetQuality()) : 1000.0;
         }},
        {"fb1000", LessByFieldBookColumn1000,
         [&](const CCadEntity* e) {
             auto f = usable(e);
             return f ? double(f->GetListInteger(1)) : -1.0;
         }},
        {"fbz", LessByFieldBookZ,
         [&](const CCadEntity* e) {
             auto f = usable(e);
             if (!f)
                 return DBL_MAX;
             double x, y, z;
             f->GetFieldBookXYZ(&x, &y, &z);
             return sortableY(z);
         }},
    };
    for (const SCase& c : cases) {
        std::vector<CCadEntity*> v = m_Points;
        std::stable_sort(v.begin(), v.end(), [&](const CCadEntity* a, const CCadEntity* b) {
            const double va = c.value(a), vb = c.value(b);
            if (va != vb)
                return va < vb;
            // Equal values are ordered by code. As the codes differ, one order is possible and the
            // rows can be compared one by one.
            return ComparePointCodes(a->GetCode(), b->GetCode()) < 0;
        });
        CVirtualListEntity* list = m_Doc->GetPointList();
        list->Reload();
        list->Sort(true, c.less);
        ASSERT_EQ(list->GetCount(), int(v.size()));
        for (int i = 0; i < list->GetCount(); ++i)
            ASSERT_EQ(list->GetItem(i), v[size_t(i)]) << c.name << " row " << i;
    }
}

TEST_F(DocTest, TextsLayersAndSymbolsFollowTheirOwnRules)
{
    CLayer* l = new CLayer(Mgr());
    l->SetName(QStringLiteral("zeta"));
    l->AutoCreateEUID();
    // The codes 2, 10 and 1 show that numbers compare by value: the order is c, a, b, whereas
    // plain text would put 10 before 2.
    CEntityPoint* a = NewPoint(0, 0, 0, QStringLiteral("2"));
    CEntityPoint* b = NewPoint(0, 0, 0, QStringLiteral("10"));
    CEntityPoint* c = NewPoint(0, 0, 0, QStringLiteral("1"));
    a->SetName(QStringLiteral("Nome"));
    b->SetName(QStringLiteral("nome"));
    c->SetName(QStringLiteral("zz"));
    // same name in another case: the code decides (2 before 10)
    EXPECT_TRUE(LessByName(a, b));
    EXPECT_FALSE(LessByName(b, a));
    EXPECT_TRUE(LessByName(b, c));
    // without a layer first, among themselves by code
    a->SetLayer(l);
    b->SetLayer(nullptr);
    c->SetLayer(nullptr);
    EXPECT_TRUE(LessByLayer(c, b));
    // The missing layer outweighs the code here: b comes first although its code 10 is after 2.
    EXPECT_TRUE(LessByLayer(b, a));
    EXPECT_FALSE(LessByLayer(a, c));
    // no symbol is "<A>": equal, so by code; a symbol named after "<A>" comes later
    CPointSymbol* s = new CPointSymbol(nullptr, Mgr());
    s->SetName(QStringLiteral("Quadrato"));
    s->AutoCreateEUID();
    EXPECT_TRUE(LessBySymbol(c, a));
    a->SetSymbol(s);
    EXPECT_TRUE(LessBySymbol(b, a));
    EXPECT_FALSE(LessBySymbol(a, b));
    // colour: the three value bytes, low first, the kind no part
    a->SetColor(tagCOLORSTRUCT::Rgb(0, 1, 0)); // 256
    b->SetColor(tagCOLORSTRUCT::Palette(255)); // 255
    // By code a would come first, 2 before 10, so this result can only come from the colour.
    EXPECT_TRUE(LessByColour(b, a));
    // point-only comparators refuse anything else
    CEntityPLine* pl = NewPLine({{0, 0}, {1, 1}}, false, QStringLiteral("0"));
    EXPECT_FALSE(LessByFieldBookX(pl, a));
    EXPECT_FALSE(LessByFieldBookX(a, pl));
}

TEST_F(DocTest, PerimeterAndAreaCountOnlyClosedFigures)
{
    // The line is 20 long, yet it is open, so its perimeter and area both count as 0.
    CEntityPLine* open = NewPLine({{0, 0}, {10, 0}, {10, 10}}, false, QStringLiteral("3"));
    CEntityPoint* p = NewPoint(0, 0, 0, QStringLiteral("1"));
    CEntityPLine* square = NewPLine({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, QStringLiteral("2"));
    // open polyline and point both 0: by code
    EXPECT_TRUE(LessByPerimeter(p, open));
    // The square has perimeter 4 and area 1. Its code 2 is before 3, so only the figures can put
    // it last.
    EXPECT_TRUE(LessByPerimeter(open, square));
    EXPECT_TRUE(LessByArea(open, square));
    // Both areas are 0, and code 3 is not before 1.
    EXPECT_FALSE(LessByArea(open, p));
}

TEST(FieldBookLookUp, AVoidPointCountsAsNone)
{
    fbClearAll();
    fbCreatePoint(5);
    // A created point is found even before any list data is set, so being void must be stated
    // explicitly.
    EXPECT_TRUE(FindFieldBookPoint(5));
    SFBPointListData d;
    d.Void = true;
    ASSERT_TRUE(fbSetPointListData(5, d));
    EXPECT_FALSE(FindFieldBookPoint(5));
    EXPECT_FALSE(FindFieldBookPoint(0));
    // Id 6 was not created: setting data reports failure instead of making a new point.
    EXPECT_FALSE(fbSetPointListData(6, d));
}
