#pragma once
// Bars held in reserve for the bar manager from start-up to the end of the program: hidden, out
// of the window's bar menu, never a user's bar and never saved.

class QMainWindow;

constexpr int SpareBarCount = 100;

void AddSpareBars(QMainWindow* window);
