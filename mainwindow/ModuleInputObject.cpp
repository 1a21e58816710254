#include "mainwindow/ModuleInputObject.h"

#include "CmdExecutors/InOutIntObject.h"

IInOutManager* CreateModuleInputObject(QWidget* mainWindow, CDocument* document)
{
    // A module's picks run in the document's CAD window; without a document there is none.
    return document ? new CInOutIntObject(mainWindow, document) : nullptr;
}

void FreeModuleInputObject(IInOutManager* object)
{
    // Only objects made above reach here.
    delete static_cast<CInOutIntObject*>(object);
}
