#include "mainwindow/ModuleInputObject.h"

IInOutManager* CreateModuleInputObject(QWidget*, CDocument*)
{
    // The input service (CInOutIntObject for the main window and the document) connects here.
    return nullptr;
}

void FreeModuleInputObject(IInOutManager* object)
{
    // Objects made above are deleted here once the input service makes them.
    (void)object;
}
