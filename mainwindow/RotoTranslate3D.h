#pragma once
// The main window's 3D roto-translation step.

class CDocument;
class QWidget;

// The 3D roto-translation dialog over owner; on its OK the selected points move by the result
// in one undo step. True when they were moved; nothing without a document.
bool RotoTranslate3D(QWidget* owner, CDocument* document);
