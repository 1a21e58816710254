#pragma once
// The project as add-on modules and document drivers see it. Not reference counted: QueryInterface
// answers success with a null object, AddRef and Release do nothing and answer 0.

#include "platform/com/Unknown.h"
#include "platform/core/DebugLog.h"
#include "platform/strings/WideStr.h"

#include <cstdint>

struct IRav3OMain;
class QObject;
struct SWorldFileParams;

struct IProject : IUnknown {
    GEMRA_INTERFACE_ID("{3C1B6F0E-8D42-4A57-9E21-7F5A0C9B2D18}");
    virtual HRESULT GetDocumentCount(int32_t* count) = 0;
    virtual HRESULT GetDocument(int32_t index, IRav3OMain** document) = 0;
    virtual HRESULT GetDocumentName(int32_t index, CLWideStr* text) = 0;
    virtual HRESULT GetDocumentTitle(int32_t index, CLWideStr* text) = 0;
    virtual HRESULT FindDocumentByTitle(const char16_t* title, IRav3OMain** document) = 0;
    virtual HRESULT NewDocument(int32_t kind, const char16_t* documentName, const char16_t* title,
                                IRav3OMain** document) = 0;
    virtual HRESULT GetMainDocument(IRav3OMain** document) = 0;
    virtual HRESULT GetMainWindowHandle(QObject** window) = 0;
    virtual HRESULT FindDocumentByKindAndTitle(int32_t kind, const char16_t* title, IRav3OMain** document,
                                               QObject** window) = 0;
    virtual HRESULT CloseWindowByHandle(QObject* window) = 0;
    virtual HRESULT FindDocumentByKindNameAndTitle(int32_t kind, const char16_t* documentName, const char16_t* title,
                                                   IRav3OMain** document, QObject** window) = 0;
    virtual HRESULT GetFolder(int32_t folderId, CLWideStr* text) = 0;
    virtual HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* text) = 0;
    virtual void* Reserved(int32_t unused) = 0;
    virtual HRESULT ReadWorldFile(const char16_t* imagePath, SWorldFileParams* params, uint32_t flags) = 0;
    virtual HRESULT WriteWorldFile(const char16_t* imagePath, const SWorldFileParams* params, uint32_t flags) = 0;
    // The debug log window's interface while that window exists, else null.
    virtual IDebugLog* GetDebugLog() = 0;
    virtual HRESULT CloseDocumentWindow(int32_t kind, const char16_t* documentName, const char16_t* title,
                                        IRav3OMain* document, QObject* window) = 0;
};
