#include "survey/pointlist/PtListHeader.h"

#include "app/core/AppFolders.h"
#include "platform/ini/IniFile.h"

#include <QStringList>

#include <algorithm>

namespace {
const QString kSection = QStringLiteral("PtList");
const QString kVersionKey = QStringLiteral("version");
const QString kVersion = QStringLiteral("HDRVER0100");
constexpr int kConfigFolder = 10100;

// A non-negative decimal integer and nothing else.
bool ParseCount(const QString& s, int& out)
{
    const QString t = s.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    out = t.toInt();
    return true;
}
} // namespace

TPtListHeaderTable DefaultPtListHeaders()
{
    struct SDef {
        int id, caption, width;
        char align;
    };
    static constexpr SDef defs[PtListColumnCount] = {
        {pcRow, 821, 70, 'R'},     {pcIcons, 837, 112, 'L'},  {pcCode, 822, 100, 'L'},  {pcName, 823, 110, 'L'},
        {pcX, 824, 100, 'R'},      {pcY, 825, 100, 'R'},      {pcZ, 826, 100, 'R'},     {pcQuality, 827, 100, 'L'},
        {pcSymbol, 828, 100, 'L'}, {pcColour, 829, 100, 'L'}, {pcLayer, 830, 100, 'L'}, {pcPCode, 831, 100, 'L'},
        {pcFB900, 832, 100, 'R'},  {pcFB1000, 833, 100, 'R'}, {pcFBX, 834, 100, 'R'},   {pcFBY, 835, 100, 'R'},
        {pcFBZ, 836, 100, 'R'},
    };
    TPtListHeaderTable t;
    for (int i = 0; i < PtListColumnCount; ++i)
        t[size_t(i)] = {i, defs[i].id, 1, defs[i].caption, defs[i].width, defs[i].align};
    return t;
}

TPtListHeaderTable& PtListHeaders()
{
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
    std::stable_sort(table.begin(), table.end(), ComparePtListColumnOrder);
    for (int i = 0; i < PtListColumnCount; ++i)
        table[size_t(i)].Position = i;
}

void LoadHeaderLayout(SPtListHeader* table, int count, const QString& iniPath)
{
    const TIniFile ini(iniPath);
    if (ini.ReadString(kSection, kVersionKey) != kVersion)
        return;
    auto find = [&](int id) {
        for (int i = 0; i < count; ++i)
            if (table[i].Id == id)
                return i;
        return -1;
    };
    for (int i = 0; i < count; ++i) {
        const QStringList parts = ini.ReadString(kSection, QString::number(i)).split(u',');
        int id = 0, visible = 0, width = 0;
        if (parts.size() < 3 || !ParseCount(parts[0], id) || !ParseCount(parts[1], visible) ||
            !ParseCount(parts[2], width))
            continue;
        const int at = find(id);
        if (at < 0)
            continue;
        // The entry moves to place i by exchange with the one there, positions and all.
        std::swap(table[at], table[i]);
        std::swap(table[at].Position, table[i].Position);
        table[i].Visible = visible != 0 ? 1 : 0;
        table[i].Width = std::max(width, PtListMinColumnWidth);
    }
}

bool SaveHeaderLayout(const SPtListHeader* table, int count, const QString& iniPath)
{
    TIniFile ini(iniPath);
    ini.BeginUpdate();
    ini.WriteString(kSection, kVersionKey, kVersion);
    for (int i = 0; i < count; ++i) {
        const SPtListHeader& h = table[i];
        ini.WriteString(kSection, QString::number(i),
                        QStringLiteral("%1,%2,%3").arg(h.Id).arg(h.Visible ? 1 : 0).arg(h.Width));
    }
    return ini.EndUpdate();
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
    return GetAppFolder(kConfigFolder) + QStringLiteral("PtListGrid.ini");
}

QString PtListKeyOptionsPath()
{
    return GetAppFolder(kConfigFolder) + QStringLiteral("PtListGrid_KAO.ini");
}
