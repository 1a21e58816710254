#pragma once
// What the document's operations for add-on modules ask of the main window: module windows, the
// progress dialog, the small progress bar of the active CAD window and the active-TIN list. The
// main window fills them in when it creates the module host; left empty (no main window) the
// window operations answer 0x80000001 and the progress operations do nothing.

#include "platform/com/HResult.h"

#include <QString>

#include <functional>

class CDocument;
class QWidget;
struct IProgressInterface;
struct IUnknown;
struct IXMQWindowCallback;

struct TDocumentModuleHooks {
    // Opens a module window for the document: the owner object for the first form, the callback
    // for the second (ex).
    std::function<HRESULT(CDocument* document, const QString& caption, QWidget* window, IUnknown* owner,
                          IXMQWindowCallback* callback, bool ex)>
        OpenModuleWindow;
    std::function<HRESULT(QWidget* window)> CloseModuleWindow;
    // The progress dialog; each answers false when the dialog cannot be obtained.
    std::function<bool()> ProgressBegin;
    std::function<bool()> ProgressEnd;
    std::function<bool(const QString& caption)> SetProgressCaption;
    std::function<bool(const QString& text)> SetProgressText;
    // Sets the percentage; stop receives whether the user pressed Stop or the program is closing.
    std::function<bool(int percent, bool& stop)> SetProgressPercent;
    // A new counted progress object with one reference, or null.
    std::function<IProgressInterface*()> CreateProgressObject;
    // The active CAD window's small bar, or the progress dialog without one.
    std::function<HRESULT(int percent, bool letMessagesThrough)> SmallProgress;
    std::function<void()> BeginTinListUpdate;
    std::function<void()> EndTinListUpdate;
    // The document's list windows (project-tree token kinds 200 and 201) rebuild their lists.
    std::function<void(CDocument* document)> RefreshListWindows;
};

TDocumentModuleHooks& DocumentModuleHooks();
