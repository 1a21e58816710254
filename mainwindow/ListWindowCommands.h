#pragma once
// The command states the program's list windows (point list, entity list) share: undo and redo
// of their document, and the main window's rules for the clipboard, selection, properties,
// delete, labels-only selection, find and translate.

class CDocument;
class ICommandSet;
class QWidget;

void AddListWindowCommandStates(ICommandSet* enabled, QWidget* window, CDocument* document);
