#pragma once
// The CAD window's command that sorts the selected points by their projection on the first
// selected polyline: rows in selection order, the modal dialog, and after OK the points over the
// limits selected when the user asked for it.

class CDocument;
class QWidget;
class TCadWindowBase;

// Nothing happens (false) without a selected polyline and a selected point. The window may be
// null: the dialog then gives no feedback in the drawing. True when the dialog closed with OK.
bool RunSortPointsByProjection(CDocument* doc, TCadWindowBase* window, QWidget* owner);
