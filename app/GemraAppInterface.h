#pragma once
// The program itself as add-on modules reach it (IGemraAppInterface): its name, its folders, module
// windows that belong to no document, and the names of its commands. One object serves every
// module and lives as long as the process; nothing is counted.

#include "app/XmqInterface.h"

class IGemraAppInterfaceImp final : public IGemraAppInterface, public IXMQCommandNames {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    HRESULT GetAppName(CLWideStr* name) override;
    HRESULT GetProgramFolder(CLWideStr* folder) override;
    HRESULT OpenModuleWindow(const char16_t* caption, QWidget* window, IUnknown* owner) override;
    HRESULT GetFolder(int32_t folderId, CLWideStr* text) override;
    HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* text) override;
    IXMQCommandNames* GetCommandNames() override { return this; }
    HRESULT OpenModuleWindowEx(const char16_t* caption, QWidget* window, IXMQWindowCallback* callback) override;

    int32_t GetCommandId(const char16_t* name) override;
    int32_t GetCommandName(int32_t id, CLWideStr* name) override;

private:
    int32_t m_RefCount = 0; // never changed
};

// The one object, made on first use.
IGemraAppInterfaceImp* GetAppInterface();
