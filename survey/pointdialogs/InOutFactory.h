#pragma once
// How the point dialogs that make their own interactive input object get one: by default the
// document's own (IRav3OMain::CreateInOutObject / DeleteInOutObject); the program may install a
// factory that builds it over the dialog's owner window, and tests a scripted one.

#include <QtGlobal>

#include <functional>

class QWidget;
class CDocument;
struct IInOutManager;

struct TInOutFactory {
    std::function<IInOutManager*(QWidget* owner, CDocument* document)> Create;
    std::function<void(CDocument* document, IInOutManager* object)> Delete;
};

TInOutFactory& PointDialogsInOutFactory();
IInOutManager* CreatePointDialogInOut(QWidget* owner, CDocument* document);
void DeletePointDialogInOut(CDocument* document, IInOutManager* object);

// The picks the point dialogs make through an input object; all answer false when the pick was
// abandoned (Escape) or could not be made. The prompt goes to the information line first.
bool PickPoint(IInOutManager* io, const QString& prompt, double& x, double& y, double& z, uint32_t& euid);
bool PickDistance(IInOutManager* io, const QString& prompt, double& distance);
bool PickEntity(IInOutManager* io, const QString& prompt, uint32_t& euid);
