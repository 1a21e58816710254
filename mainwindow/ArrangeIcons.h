#pragma once
// Lines the minimised children of an MDI area up along its bottom edge, left to right in the
// order they were created, wrapping upwards into a new row when a row is full. Children the user
// dragged elsewhere come back into line. Answers how many were placed.

class QMdiArea;

int ArrangeMinimizedWindows(QMdiArea* area);
