// What the document's operations for add-on modules ask of the main window: module windows, the
// progress dialog for modules, and the active-TIN list around a module's model changes.

#include "mainwindow/ModuleHooksImpl.h"

#include "app/XMQForm.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentModuleHooks.h"
#include "document/PrjToken.h"
#include "mainwindow/BaseMainForm.h"
#include "mainwindow/DlgProgress.h"
#include "mainwindow/ProgressObject.h"
#include "platform/ui/WindowMessages.h"

#include <QApplication>

#include <atomic>

namespace {
constexpr HRESULT kNoWindow = HResultFromBits(0x80000001u);

// Looked up anew on each call, so no hook keeps a pointer to a window that has gone; null when
// there is no main window or it is of another type.
TBaseMainForm* MainForm()
{
    return qobject_cast<TBaseMainForm*>(TCommandMainForm::Instance());
}

// A progress dialog exists only in a program with widgets and a main window.
TDlgProgress* Dialog()
{
    // A console program has a QCoreApplication that is no QApplication, and widgets can't be made
    // there.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !MainForm())
        return nullptr;
    return GetProgressDialog(true);
}

void ShowDialog(TDlgProgress* d)
{
    d->SetMessageLineCount(1);
    d->ShowDetails(false);
    d->show();
}
} // namespace

// The progress object handed to modules: counted, it goes with its last Release.
class CCountedProgressObject final : public CProgressObject {
public:
    // The base class answers 0 to AddRef and Release and counts nothing; these two overrides give
    // the object its own lifetime.
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        // The new count is kept in a local because m_Refs is gone once the object has deleted
        // itself.
        const uint32_t left = --m_Refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<uint32_t> m_Refs{1};
};

IProgressInterface* CreateCountedProgressObject()
{
    return new CCountedProgressObject;
}

void RegisterModuleHooks()
{
    // The hooks capture nothing and find the main window and the dialog when called, so they may
    // be registered before the main window exists.
    TDocumentModuleHooks& h = DocumentModuleHooks();
    h.OpenModuleWindow = [](CDocument* document, const QString& caption, QWidget* window, IUnknown* owner,
                            IXMQWindowCallback* callback,
                            bool ex) { return OpenXmqWindow(document, caption, window, owner, callback, ex); };
    h.CloseModuleWindow = [](QWidget* window) { return CloseXmqWindow(window); };
    h.ProgressBegin = [] {
        TDlgProgress* d = Dialog();
        if (d)
            ShowDialog(d);
        // The result tells the caller whether there was a dialog to act on; the other progress
        // hooks that return bool do the same.
        return d != nullptr;
    };
    h.ProgressEnd = [] {
        TDlgProgress* d = Dialog();
        if (d) {
            d->hide();
            d->SetPercent(100);
        }
        return d != nullptr;
    };
    h.SetProgressCaption = [](const QString& caption) {
        TDlgProgress* d = Dialog();
        if (d)
            d->setWindowTitle(caption);
        return d != nullptr;
    };
    h.SetProgressText = [](const QString& text) {
        TDlgProgress* d = Dialog();
        if (d)
            d->SetMessageLine(0, text);
        return d != nullptr;
    };
    h.SetProgressPercent = [](int percent, bool& stop) {
        TDlgProgress* d = Dialog();
        // Without a dialog stop keeps the caller's value, so it should be set before the call.
        if (d)
            stop = d->SetPercent(percent);
        return d != nullptr;
    };
    h.CreateProgressObject = []() -> IProgressInterface* { return CreateCountedProgressObject(); };
    // A percent of 0 or more shows the dialog if needed and moves the bar, a negative one hides
    // it: 40 brings it up at 40, -1 takes it away. Both return S_OK.
    h.SmallProgress = [](int percent, bool) -> HRESULT {
        if (!MainForm())
            return kNoWindow;
        // The CAD windows have no small progress bar yet: the progress dialog stands in.
        TDlgProgress* d = Dialog();
        if (!d)
            return kNoWindow;
        if (percent >= 0) {
            if (!d->isVisible())
                ShowDialog(d);
            // The stop answer of SetPercent is dropped here and the hook can't report one, so no
            // button is offered.
            d->ShowStopButton(false);
            d->SetPercent(percent);
        } else if (d->isVisible()) {
            d->hide();
        }
        return S_OK;
    };
    // While a module changes the models the user can't pick one from the combo, whose items point
    // straight at them. Pair it with EndTinListUpdate.
    h.BeginTinListUpdate = [] {
        if (TBaseMainForm* main = MainForm())
            if (auto* list = main->findChild<QWidget*>(QStringLiteral("TBXTrgSelected")))
                list->setEnabled(false);
    };
    h.EndTinListUpdate = [] {
        if (TBaseMainForm* main = MainForm()) {
            if (auto* list = main->findChild<QWidget*>(QStringLiteral("TBXTrgSelected")))
                list->setEnabled(true);
            // The old items may point to models the module has removed, so the list is rebuilt.
            main->RefreshModelList();
        }
    };
    h.RefreshListWindows = [](CDocument* document) {
        CB3DProject* project = document ? document->GetProject() : nullptr;
        // GetToken returning null ends the walk; a null document or one without a project leaves
        // project null and the loop doesn't run.
        for (int i = 0; project && project->GetToken(i, false); ++i) {
            SPrjToken* t = project->GetToken(i, false);
            // Only open point and entity lists of this very document are told; the message is
            // posted, so they handle it after the module's call has returned to the event loop.
            if (t->Document == document && t->Window &&
                (t->Kind == TTokenType::ttPointList || t->Kind == TTokenType::ttEntityList))
                PostMessage(t->Window, WM_DOCUMENT_CHANGED, 0, 7);
        }
    };
}
