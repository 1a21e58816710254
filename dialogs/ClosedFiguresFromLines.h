#pragma once
// Closed polylines from the selected polylines wherever they enclose areas: the lines are cut at
// their crossings into a planar graph whose faces become the figures. Mode 1 every face, 2 the
// smallest face holding (x, y), 3 the outer boundary of the whole network; below 1 nothing.
// One undo step. A face search that was stopped or gave up keeps the figures found.

#include <QString>

class CDocument;
class QWidget;
struct IProgressInterface;

struct SClosedFiguresResult {
    int Created = 0;
    bool Interrupted = false; // the face search was stopped or gave up
};

SClosedFiguresResult CreateClosedFiguresFromLines(CDocument* document, double x, double y, int mode,
                                                  bool defaultColor, bool defaultThick, IProgressInterface* progress);

// The command's part: the document's progress (title 3065, line 9) around the operation, and a
// message with the count when the search did not finish.
void RunClosedFiguresFromLines(QWidget* owner, CDocument* document, double x, double y, int mode, bool defaultColor,
                               bool defaultThick);
