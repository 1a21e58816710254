#pragma once
// The interactive input object an add-on module gets for one tool run or one command: made for the
// main window and the document, freed after the run. This is the one place where the program's
// input service is connected; until it is, modules get a null object (no picks).

#include <memory>

class CDocument;
class QWidget;
struct IInOutManager;

// A new input object for the main window and the document (either may be null), or null.
IInOutManager* CreateModuleInputObject(QWidget* mainWindow, CDocument* document);
void FreeModuleInputObject(IInOutManager* object);

// Frees the object at the end of the run.
struct TModuleInputObject {
    TModuleInputObject(QWidget* mainWindow, CDocument* document) : Object(CreateModuleInputObject(mainWindow, document))
    {
    }
    ~TModuleInputObject() { FreeModuleInputObject(Object); }
    TModuleInputObject(const TModuleInputObject&) = delete;
    TModuleInputObject& operator=(const TModuleInputObject&) = delete;
    IInOutManager* Object;
};
