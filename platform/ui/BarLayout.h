#pragma once
// The layout of a tool bar (its items in order and which of them show) kept in a section of an
// ini file. The section base + "Bar0" holds ItemLinkCount, the number of items the bar had when
// it was saved: a layout saved for another set of items is not applied unless forced.

#include <QString>

class QToolBar;

void SaveBarLayout(QToolBar* bar, const QString& iniPath, const QString& base);
// True when the layout was applied.
bool LoadBarLayout(QToolBar* bar, const QString& iniPath, const QString& base, int storing, bool force);
