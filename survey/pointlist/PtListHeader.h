#pragma once
// The point list's columns: one table of seventeen entries for the whole program (every point
// list window shares it), kept sorted by position so that an entry's index is its position, and
// its layout file ("PtListGrid.ini", section "PtList", the ordered form of the grid layouts).

#include "dialogs/GridColumnLayout.h"

#include <QString>

#include <array>

struct SPtListHeader : SOrderedGridHeaderDef {
    int Position = 0;
};
// An entry at a position, visible, with its default width.
SPtListHeader MakePtListHeader(int position, int id, int captionId, int width, char align);

inline constexpr int PtListColumnCount = 17;
inline constexpr int PtListMinColumnWidth = GridMinColumnWidth;
using TPtListHeaderTable = std::array<SPtListHeader, PtListColumnCount>;

// Column ids.
enum EPtListColumn : int {
    pcRow = 0,
    pcIcons = 50,
    pcCode = 100,
    pcName = 200,
    pcX = 300,
    pcY = 301,
    pcZ = 302,
    pcQuality = 400,
    pcSymbol = 500,
    pcColour = 600,
    pcLayer = 700,
    pcPCode = 800,
    pcFB900 = 900,
    pcFB1000 = 1000,
    pcFBX = 1001,
    pcFBY = 1002,
    pcFBZ = 1003,
};

// The built-in table, in its default order.
TPtListHeaderTable DefaultPtListHeaders();
// The table all point lists share.
TPtListHeaderTable& PtListHeaders();
// Index of the entry with a column id; -1 for an id that is none of the seventeen.
int FindPtListHeader(const TPtListHeaderTable& table, int id);
// Orders the entries by position (ties keep their order) and renumbers them 0..16.
void SortPtListHeadersByPosition(TPtListHeaderTable& table);
bool ComparePtListColumnOrder(const SPtListHeader& a, const SPtListHeader& b);

// The same two over any column table of `count` entries kept sorted by position (keys 0 to
// count - 1): the roto-translation grid's layout shares the scheme.
void LoadHeaderLayout(SPtListHeader* table, int count, const QString& iniPath);
bool SaveHeaderLayout(const SPtListHeader* table, int count, const QString& iniPath);
// Reads section "PtList" of the layout file into the table: nothing unless "version" is
// "HDRVER0100"; each of keys 0..16 that holds "id,visible,width" (non-negative integers, a known
// id) moves that entry to the key's position by exchange, sets its visibility and its width
// (at least 8). Other values are skipped.
void LoadPtListLayout(TPtListHeaderTable& table, const QString& iniPath);
// Writes the version and the seventeen keys; false when the file could not be written.
bool SavePtListLayout(const TPtListHeaderTable& table, const QString& iniPath);
// The layout file in the configuration folder.
QString PtListLayoutPath();
// The key options file of the point list's grid (Page Up/Down step).
QString PtListKeyOptionsPath();
