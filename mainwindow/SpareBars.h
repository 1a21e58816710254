#pragma once
// Bars held in reserve for the bar manager from the main window's first paint to the end of the
// program (built after it, so that they do not delay it): hidden, out of the window's bar menu,
// never a user's bar and never saved.

class QMainWindow;

constexpr int SpareBarCount = 100;

void AddSpareBars(QMainWindow* window);
