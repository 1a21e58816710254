/*
 * Builds the column table, hands out the one shared instance, looks entries up by id and passes
 * the layout to and from the ini file. Loading can rearrange the entries within the array, whereas
 * editing Position alone does not, so such an edit needs SortPtListHeadersByPosition to bring
 * array index and Position together again.
 */
#include "survey/pointlist/PtListHeader.h"

#include "app/core/AppFolders.h"

#include <algorithm>
#include <vector>

namespace {
const QString kSection = QStringLiteral("PtList");
constexpr int kConfigFolder = 10100;
} // namespace

SPtListHeader MakePtListHeader(int position, int id, int captionId, int width, char align)
{
    SPtListHeader h;
    h.Position = position;
    h.Id = id;
    h.CaptionId = captionId;
    h.DefaultWidth = h.Width = width;
    h.Align = align;
    return h;
}

TPtListHeaderTable DefaultPtListHeaders()
{
    struct SDef {
        int id, caption, width;
        char align;
    };
    // A definition's place in this array becomes its Position, so reordering these lines changes
    // the default column order.
    static constexpr SDef defs[PtListColumnCount] = {
        {pcRow, 821, 70, 'R'},     {pcIcons, 837, 112, 'L'},  {pcCode, 822, 100, 'L'},  {pcName, 823, 110, 'L'},
        {pcX, 824, 100, 'R'},      {pcY, 825, 100, 'R'},      {pcZ, 826, 100, 'R'},     {pcQuality, 827, 100, 'L'},
        {pcSymbol, 828, 100, 'L'}, {pcColour, 829, 100, 'L'}, {pcLayer, 830, 100, 'L'}, {pcPCode, 831, 100, 'L'},
        {pcFB900, 832, 100, 'R'},  {pcFB1000, 833, 100, 'R'}, {pcFBX, 834, 100, 'R'},   {pcFBY, 835, 100, 'R'},
        {pcFBZ, 836, 100, 'R'},
    };
    TPtListHeaderTable t;
    for (int i = 0; i < PtListColumnCount; ++i)
        t[size_t(i)] = MakePtListHeader(i, defs[i].id, defs[i].caption, defs[i].width, defs[i].align);
    return t;
}

TPtListHeaderTable& PtListHeaders()
{
    // Built on the first call and returned by reference, so a change made through one caller is
    // seen by the others.
    static TPtListHeaderTable table = DefaultPtListHeaders();
    return table;
}

int FindPtListHeader(const TPtListHeaderTable& table, int id)
{
    for (int i = 0; i < PtListColumnCount; ++i)
        if (table[size_t(i)].Id == id)
            return i;
    return -1;
}

bool ComparePtListColumnOrder(const SPtListHeader& a, const SPtListHeader& b)
{
    return a.Position < b.Position;
}

void SortPtListHeadersByPosition(TPtListHeaderTable& table)
{
    // Positions that begin 0, 2, 2, 5 come out as 0, 1, 2, 3, which closes gaps and separates
    // ties.
    std::stable_sort(table.begin(), table.end(), ComparePtListColumnOrder);
    for (int i = 0; i < PtListColumnCount; ++i)
        table[size_t(i)].Position = i;
}

void LoadHeaderLayout(SPtListHeader* table, int count, const QString& iniPath)
{
    // Positions belong to the places, not to the entries that move between them.
    std::vector<int> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(table[i].Position);
    // If the load exchanges places 0 and 3, the entries bring Positions 3 and 0 with them; writing
    // the saved values back makes them 0 and 3 again.
    LoadOrderedGridLayout(table, count, iniPath, kSection);
    for (int i = 0; i < count; ++i)
        table[i].Position = positions[size_t(i)];
}

bool SaveHeaderLayout(const SPtListHeader* table, int count, const QString& iniPath)
{
    return SaveOrderedGridLayout(table, count, iniPath, kSection);
}

void LoadPtListLayout(TPtListHeaderTable& table, const QString& iniPath)
{
    LoadHeaderLayout(table.data(), PtListColumnCount, iniPath);
}

bool SavePtListLayout(const TPtListHeaderTable& table, const QString& iniPath)
{
    return SaveHeaderLayout(table.data(), PtListColumnCount, iniPath);
}

QString PtListLayoutPath()
{
    return GridLayoutPath(QStringLiteral("PtListGrid.ini"));
}

QString PtListKeyOptionsPath()
{
    // No separator is added here, so the folder string has to end with one.
    return GetAppFolder(kConfigFolder) + QStringLiteral("PtListGrid_KAO.ini");
}
