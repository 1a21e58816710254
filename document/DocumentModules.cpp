// The document's operations with which add-on modules and document drivers open their windows in
// the main window, report progress, tell the document what they changed and reach other modules.
// The windows and the progress dialog are the main window's (DocumentModuleHooks).

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentModuleHooks.h"
#include "document/XMQProjectHost.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

namespace {
// The failure code returned by the operations that need a main window when their hook is empty.
constexpr HRESULT kNoWindow = HResultFromBits(0x80000001u);

QString FromW(const char16_t* text)
{
    // A null pointer becomes a null QString, so the callers below need no check of their own.
    return text ? QString::fromUtf16(text) : QString();
}
} // namespace

TDocumentModuleHooks& DocumentModuleHooks()
{
    // Created on the first call and shared from then on. Callers get a reference, so hooks filled
    // in later are seen by each operation the next time it runs.
    static TDocumentModuleHooks hooks;
    return hooks;
}

// ---- module windows ----------------------------------------------------------------------------

HRESULT CDocument::OpenModuleWindow(const char16_t* caption, QWidget* window, IUnknown* owner)
{
    const auto& open = DocumentModuleHooks().OpenModuleWindow;
    // This form passes the owner and no callback; the final false tells the hook which of the two
    // it is serving.
    return open ? open(this, FromW(caption), window, owner, nullptr, false) : kNoWindow;
}

HRESULT CDocument::OpenModuleWindowEx(const char16_t* caption, QWidget* window, IXMQWindowCallback* callback)
{
    const auto& open = DocumentModuleHooks().OpenModuleWindow;
    // The same hook with the roles reversed: a callback, no owner, and true for the ex form.
    return open ? open(this, FromW(caption), window, nullptr, callback, true) : kNoWindow;
}

HRESULT CDocument::CloseModuleWindow(QWidget* window)
{
    const auto& close = DocumentModuleHooks().CloseModuleWindow;
    return close ? close(window) : kNoWindow;
}

// ---- progress ------------------------------------------------------------------------------------

HRESULT CDocument::ProgressBegin()
{
    // The hook's answer is dropped: a module gets S_OK whether or not a dialog could be shown, so
    // missing progress display does not fail its work.
    if (const auto& f = DocumentModuleHooks().ProgressBegin)
        f();
    return S_OK;
}

HRESULT CDocument::ProgressEnd()
{
    if (const auto& f = DocumentModuleHooks().ProgressEnd)
        f();
    return S_OK;
}

HRESULT CDocument::SetProgressCaption(const char16_t* caption)
{
    QString text = FromW(caption);
    // The marker must be the whole caption, in any letter case. "##wait" is replaced by the
    // localized text, while "##WAIT 5" is shown as written.
    if (text.compare(QStringLiteral("##WAIT"), Qt::CaseInsensitive) == 0)
        text = LoadLangString(200000);
    if (const auto& f = DocumentModuleHooks().SetProgressCaption)
        f(text);
    return S_OK;
}

HRESULT CDocument::SetProgressText(const char16_t* line)
{
    QString text = FromW(line);
    // Two markers stand for localized texts about saving and loading; other lines go to the dialog
    // unchanged.
    if (text.compare(QStringLiteral("##SAVE_FILE"), Qt::CaseInsensitive) == 0)
        text = LoadLangString(200001);
    else if (text.compare(QStringLiteral("##LOAD_FILE"), Qt::CaseInsensitive) == 0)
        text = LoadLangString(200002);
    if (const auto& f = DocumentModuleHooks().SetProgressText)
        f(text);
    return S_OK;
}

HRESULT CDocument::SetProgressPercent(int32_t percent, int32_t* stop)
{
    // Cleared first, so the caller reads "not stopped" when there is no hook or the hook answers
    // false.
    if (stop)
        *stop = 0;
    bool stopped = false;
    // The order of the conditions matters: the hook is called before stop is tested, so the
    // percentage is updated even for a caller that passes no stop pointer.
    if (const auto& f = DocumentModuleHooks().SetProgressPercent; f && f(percent, stopped) && stop)
        *stop = stopped ? 1 : 0;
    return S_OK;
}

HRESULT CDocument::CreateProgressObject(IProgressInterface** progress)
{
    // Only a missing output pointer is an error. Without a hook the result is S_OK with a null
    // object, so callers must check the pointer as well as the code.
    if (!progress)
        return E_INVALIDARG;
    const auto& f = DocumentModuleHooks().CreateProgressObject;
    *progress = f ? f() : nullptr;
    return S_OK;
}

HRESULT CDocument::ISmallProgess(int32_t percent, int32_t letMessagesThrough)
{
    const auto& f = DocumentModuleHooks().SmallProgress;
    // Unlike the other progress calls, this one passes on the hook's own result and reports
    // kNoWindow without one.
    return f ? f(percent, letMessagesThrough != 0) : kNoWindow;
}

HRESULT CDocument::BeginTinListUpdate()
{
    if (const auto& f = DocumentModuleHooks().BeginTinListUpdate)
        f();
    return S_OK;
}

HRESULT CDocument::EndTinListUpdate()
{
    if (const auto& f = DocumentModuleHooks().EndTinListUpdate)
        f();
    return S_OK;
}

// ---- notices ---------------------------------------------------------------------------------------

HRESULT CDocument::Notify(int32_t code, intptr_t, intptr_t)
{
    // Codes 1 to 4 each trigger one action. The two further arguments are ignored, and an unknown
    // code is accepted with S_OK.
    switch (code) {
    case 1:
        LoadMapExtract();
        break;
    case 2:
        if (const auto& f = DocumentModuleHooks().RefreshListWindows)
            f(this);
        break;
    case 3:
        SetModifiedFlag();
        break;
    case 4:
        // A document that belongs to no project has no project windows to refresh, so the notice
        // has no effect there.
        if (m_Project)
            m_Project->RefreshCadWindows();
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT CDocument::ShowWarning3101(int32_t show)
{
    if (show)
        brvMsgBox(nullptr, LoadLangString(3101), QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
    // The value 1 is S_FALSE: it passes a SUCCEEDED test but is not equal to S_OK. It is returned
    // whether or not the message was shown.
    return 1;
}

// ---- other modules' interfaces -------------------------------------------------------------------

IUnknown* CDocument::QueryModuleInterface(const QString& module)
{
    // The module host is reached through the project, so a document without one answers null.
    IXMQProjectHost* host = m_Project ? m_Project->GetModuleHost() : nullptr;
    if (!host)
        return nullptr;
    IUnknown* out = nullptr;
    // The host's result code is not examined; if it supplies no interface, out keeps its initial
    // null.
    host->GetModuleInterface(module, &out);
    return out;
}

HRESULT CDocument::GetModuleInterfaceA(const char* module, void** out)
{
    IXMQProjectHost* host = m_Project ? m_Project->GetModuleHost() : nullptr;
    // The output is cleared before anything can fail, so the caller does not read a stale pointer
    // after E_FAIL.
    if (out)
        *out = nullptr;
    if (!out || !host)
        return E_FAIL;
    IUnknown* unknown = nullptr;
    // The name is read as Latin-1, and a null name is passed on as an empty one. S_OK below means
    // only that the host was asked: the pointer can still be null.
    host->GetModuleInterface(module ? QString::fromLatin1(module) : QString(), &unknown);
    *out = unknown;
    return S_OK;
}
