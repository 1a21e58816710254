#pragma once
// The drawing tools' cursors, drawn by the program itself and kept under the ids the trackers
// carry: 10 arc, 11 polyline, 12 point, 13 text, 14 dynamic zoom, 15 pan, 16 zoom window,
// 17 circle, 18 polygon, 19 line, 20 regular polygon, 21 rectangle, 22 square, 23 parallel.

#include <QCursor>

// Makes the fourteen cursors once (later calls do nothing). Needs a GUI application.
void LoadCustomCursors();
// The cursor of an id; false when the id has none (or the cursors were not loaded).
bool GetCustomCursor(int id, QCursor& out);
inline constexpr int kFirstCustomCursor = 10;
inline constexpr int kLastCustomCursor = 23;
