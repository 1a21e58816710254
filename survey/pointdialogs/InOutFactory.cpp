/*
 * Supplies the point dialogs with an input object for picking in the drawing, and wraps its picks.
 * Creation and deletion use the installed factory functions, or else the document; the picks show
 * their prompt first and turn the object's result into true or false.
 */
#include "survey/pointdialogs/InOutFactory.h"

#include "document/Document.h"
#include "document/IInOutManager.h"

TInOutFactory& PointDialogsInOutFactory()
{
    // One shared instance, returned by reference so that callers can install their functions in
    // it.
    static TInOutFactory factory;
    return factory;
}

IInOutManager* CreatePointDialogInOut(QWidget* owner, CDocument* document)
{
    if (!document)
        return nullptr;
    const TInOutFactory& f = PointDialogsInOutFactory();
    if (f.Create)
        return f.Create(owner, document);
    IInOutManager* io = nullptr;
    return SUCCEEDED(document->CreateInOutObject(&io)) ? io : nullptr;
}

void DeletePointDialogInOut(CDocument* document, IInOutManager* object)
{
    if (!object)
        return;
    // Create and Delete fall back separately, so install them as a pair; otherwise the document
    // would delete an object it did not make.
    const TInOutFactory& f = PointDialogsInOutFactory();
    if (f.Delete)
        f.Delete(document, object);
    else if (document)
        document->DeleteInOutObject(object);
}

namespace {
void Prompt(IInOutManager* io, const QString& prompt)
{
    if (!prompt.isEmpty())
        io->ShowPrompt(reinterpret_cast<const char16_t*>(prompt.utf16()));
}
} // namespace

bool PickPoint(IInOutManager* io, const QString& prompt, double& x, double& y, double& z, uint32_t& euid)
{
    if (!io)
        return false;
    Prompt(io, prompt);
    euid = 0;
    // Local variables keep the caller's coordinates unchanged when the pick fails; only euid is
    // reset.
    double px = -1e100, py = -1e100, pz = -1e100;
    if (io->GetPoint(&euid, &px, &py, &pz) != 1) {
        euid = 0;
        return false;
    }
    x = px;
    y = py;
    z = pz;
    return true;
}

bool PickDistance(IInOutManager* io, const QString& prompt, double& distance)
{
    if (!io)
        return false;
    Prompt(io, prompt);
    uint32_t euid = 0;
    double d = -1e100;
    if (io->GetDistance(&euid, 0, &d) != 1)
        return false;
    distance = d;
    return true;
}

bool PickEntity(IInOutManager* io, const QString& prompt, uint32_t& euid)
{
    if (!io)
        return false;
    Prompt(io, prompt);
    euid = 0;
    return io->GetEntity(&euid) == 1 && euid != 0;
}
