/*
 * Moves a table of output fields between memory and an ini file, and supplies a built-in table of
 * 16 fields when the file can't serve. The file holds a count in one section and, in another,
 * entries whose keys end in the field's position, so the order of the vector is the order in the
 * file. Loading and saving must agree on these key names.
 */
#include "survey/sortbyprj/OutputFieldTable.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "platform/ini/IniFile.h"

#include <QFileInfo>

namespace {
const QString kHeader = QStringLiteral("Header");
const QString kFields = QStringLiteral("Fields");

struct SDefaultField {
    bool Shown;
    int MsgId;
    int Width;
};
// The index is the field id, as LoadDefaultSortPtsFields numbers them, so entries can't change
// places freely. Fields 0 to 10 start shown, 11 to 15 hidden. The message ids have gaps and can't
// be computed from the index.
constexpr SDefaultField kDefaults[SORTPTS_FIELD_COUNT] = {
    {true, 206542, 58},  {true, 206543, 58},  {true, 206544, 120}, {true, 206545, 100},
    {true, 206546, 100}, {true, 206547, 64},  {true, 206548, 100}, {true, 206549, 100},
    {true, 206550, 90},  {true, 206551, 90},  {true, 206552, 90},  {false, 206555, 90},
    {false, 206556, 90}, {false, 206557, 75}, {false, 206558, 75}, {false, 206562, 75},
};
} // namespace

void LoadDefaultSortPtsFields(TOutputFieldDefs& defs)
{
    defs.Fields.clear();
    for (int i = 0; i < SORTPTS_FIELD_COUNT; ++i)
        defs.Fields.push_back({i, kDefaults[i].Shown, LoadLangString(kDefaults[i].MsgId), kDefaults[i].Width});
}

TOutputFieldDefs LoadSortPtsFieldsOrDefault(const QString& path, bool withWidths)
{
    TOutputFieldDefs defs;
    if (!LoadOutputFieldTable(path, defs, withWidths) || defs.Count() != SORTPTS_FIELD_COUNT)
        LoadDefaultSortPtsFields(defs);
    return defs;
}

bool LoadOutputFieldTable(const QString& path, TOutputFieldDefs& defs, bool withWidths)
{
    // Cleared before any return, so no entries from an earlier load survive.
    defs.Fields.clear();
    if (!QFileInfo(path).isFile())
        return false;
    TIniFile ini(path);
    const int count = ini.ReadInteger(kHeader, QStringLiteral("Count"), 0);
    if (count < 1 || count >= TOutputFieldDefs::kMaxFields)
        return true;
    defs.Fields.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        SOutputFieldDef& f = defs.Fields[size_t(i)];
        const QString n = QString::number(i);
        // A missing id becomes -1, for which GridCellText gives an empty text; a missing name
        // becomes the position counted from 1, so entry 0 is called "1".
        f.FieldId = ini.ReadInteger(kFields, QStringLiteral("FieldId") + n, -1);
        f.Shown = ini.ReadBool(kFields, QStringLiteral("FieldState") + n, true);
        f.Name = ini.ReadString(kFields, QStringLiteral("FieldName") + n, QString::number(i + 1));
        f.Width = withWidths ? ini.ReadInteger(kFields, QStringLiteral("FieldWidth") + n, 50) : 50;
    }
    return true;
}

bool SaveOutputFieldTable(const QString& path, const TOutputFieldDefs& defs, bool withWidths)
{
    TIniFile ini(path);
    ini.BeginUpdate();
    ini.WriteInteger(kHeader, QStringLiteral("Count"), defs.Count());
    // Drops entries left by a longer table, and widths from an earlier save that had them.
    ini.EraseSection(kFields);
    for (int i = 0; i < defs.Count(); ++i) {
        const SOutputFieldDef& f = defs.Fields[size_t(i)];
        const QString n = QString::number(i);
        ini.WriteInteger(kFields, QStringLiteral("FieldId") + n, f.FieldId);
        ini.WriteBool(kFields, QStringLiteral("FieldState") + n, f.Shown);
        // a name is one line of the file
        QString name = f.Name;
        name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        ini.WriteString(kFields, QStringLiteral("FieldName") + n, name);
        if (withWidths)
            ini.WriteInteger(kFields, QStringLiteral("FieldWidth") + n, f.Width);
    }
    return ini.EndUpdate();
}

QString SortPtsByPrjIniPath()
{
    return GetAppFolder(10100) + QStringLiteral("SortPtsByPrj.ini");
}

QString SortPtsByPrjGrdIniPath()
{
    return GetAppFolder(10100) + QStringLiteral("SortPtsByPrjGrd.ini");
}
