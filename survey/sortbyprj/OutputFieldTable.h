#pragma once
// The table of output fields of the sort-by-projection dialog (grid columns, CSV fields): which
// fields, in which order, shown or not, with their names and column widths, and its ini file.

#include <QString>

#include <cstdint>
#include <vector>

struct SOutputFieldDef {
    int32_t FieldId = -1;
    bool Shown = false;
    QString Name;
    int32_t Width = 50; // pixels
};

struct TOutputFieldDefs {
    static constexpr int kMaxFields = 256;
    std::vector<SOutputFieldDef> Fields;
    int Count() const { return int(Fields.size()); }
};

// The fields 0..15 of the dialog.
inline constexpr int SORTPTS_FIELD_COUNT = 16;
void LoadDefaultSortPtsFields(TOutputFieldDefs& defs);
// The table from the file, else (missing or unreadable file, or not exactly the 16 fields) the
// default table: what every user of the table works with.
TOutputFieldDefs LoadSortPtsFieldsOrDefault(const QString& path, bool withWidths);

// False when the file is missing. A file whose count lies outside 1..255 reads as an empty table.
bool LoadOutputFieldTable(const QString& path, TOutputFieldDefs& defs, bool withWidths);
// False when the file could not be written (the old one then stays whole).
bool SaveOutputFieldTable(const QString& path, const TOutputFieldDefs& defs, bool withWidths);

// Files of the configuration folder.
QString SortPtsByPrjIniPath();    // "SortPtsByPrj.ini": CSV fields and options
QString SortPtsByPrjGrdIniPath(); // "SortPtsByPrjGrd.ini": grid columns with widths
