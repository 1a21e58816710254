/*
 * Passes each request of an add-on module on to the program's own helpers for folders, windows and
 * commands. Texts go back through a CLWideStr the caller supplies, and the HRESULT getters refuse
 * a null one with E_POINTER before they look anything up. The two command look-ups need the main
 * form, and still give a plain "not found" while there is none.
 */
#include "app/GemraAppInterface.h"

#include "CmdExecutors/CommandMainForm.h"
#include "app/core/AppFolders.h"
#include "app/XMQForm.h"

IGemraAppInterfaceImp* GetAppInterface()
{
    static auto* app = new IGemraAppInterfaceImp; // lives as long as the process
    return app;
}

HRESULT IGemraAppInterfaceImp::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return S_OK;
}

HRESULT IGemraAppInterfaceImp::GetAppName(CLWideStr* name)
{
    if (!name)
        return E_POINTER;
    name->Assign(QStringLiteral("Brevant Suite"));
    return S_OK;
}

HRESULT IGemraAppInterfaceImp::GetProgramFolder(CLWideStr* folder)
{
    if (!folder)
        return E_POINTER;
    folder->Assign(GetAppFolder(0));
    return S_OK;
}

HRESULT IGemraAppInterfaceImp::GetFolder(int32_t folderId, CLWideStr* text)
{
    if (!text)
        return E_POINTER;
    const QString folder = GetAppFolder(folderId);
    // GetAppFolder answers "?" for an id it does not know. The text is cleared so that the caller
    // cannot take its old content for a folder.
    if (folder == QStringLiteral("?")) {
        text->Clear();
        return E_INVALIDARG;
    }
    text->Assign(folder);
    return S_OK;
}

HRESULT IGemraAppInterfaceImp::GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* text)
{
    if (!text)
        return E_POINTER;
    const QString folder = GetAppFolder(folderId);
    if (!fileName || folder == QStringLiteral("?")) {
        text->Clear();
        return E_INVALIDARG;
    }
    // Plain concatenation: no separator is put between the two, so the folder text has to end with
    // one.
    text->Assign(folder + QString::fromUtf16(fileName));
    return S_OK;
}

HRESULT IGemraAppInterfaceImp::OpenModuleWindow(const char16_t* caption, QWidget* window, IUnknown* owner)
{
    return OpenXmqWindow(nullptr, caption ? QString::fromUtf16(caption) : QString(), window, owner, nullptr, false);
}

HRESULT IGemraAppInterfaceImp::OpenModuleWindowEx(const char16_t* caption, QWidget* window,
                                                  IXMQWindowCallback* callback)
{
    return OpenXmqWindow(nullptr, caption ? QString::fromUtf16(caption) : QString(), window, nullptr, callback, true);
}

int32_t IGemraAppInterfaceImp::GetCommandId(const char16_t* name)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    return main && name ? main->GetCommandId(QString::fromUtf16(name)) : -1;
}

// Gives 1 when the id has a name and 0 otherwise, unlike an HRESULT, where S_OK is 0. A null name
// is allowed for a caller that only tests the id.
int32_t IGemraAppInterfaceImp::GetCommandName(int32_t id, CLWideStr* name)
{
    TCommandMainForm* main = TCommandMainForm::Instance();
    const QString text = main ? main->GetCommandName(id) : QString();
    if (name)
        name->Assign(text);
    return text.isEmpty() ? 0 : 1;
}
