#pragma once
// The interface of a document driver plug-in (".dvq"): a shared object with one C export,
// GemraDvqGetDriver, that hands out the driver when it speaks the interface version asked for.
// The driver reads files into a document (import) or writes them from one (export) through the
// document's IRav3OMain.

#include "platform/com/Unknown.h"

#include <cstdint>

struct IRav3OMain;
struct IProgressInterface;

constexpr uint32_t GemraDvqInterfaceVersion = 1;

// Load and Save modes.
enum : int32_t {
    dvqModeNewDocument = 1,
    dvqModeExport = 2,
    dvqModeMerge = 4,
    dvqModeExecutor = 16,
    dvqModeSymbols = 32
};

struct IGemraDocDriver : IUnknown {
    GEMRA_INTERFACE_ID("{6C1E0C52-8A7B-4E57-9C0B-3D3A1F0E7D21}");
    // The language of the texts the driver gives: the folder of the message files and the id.
    virtual void SetLang(const char16_t* langFolder, int32_t langId) = 0;
    virtual GUID GetGUID() = 0;
    // What it serves: 1 import, 2 export, 16 symbol load, 32 symbol save.
    virtual int32_t GetKinds() = 0;
    // The filter description of a kind ("Table of points"); the text lives as long as the driver.
    virtual const char16_t* GetFilterText(int32_t kind) = 0;
    // The extensions it reads, with their dots, separated by ";" (".txt;.csv"); the first is the
    // default.
    virtual const char16_t* GetExtensions() = 0;
    // Reads the file into the document. 0 when done; otherwise what went wrong is in the error
    // text (at most errorCapacity characters with the terminating 0). A load that placed part of
    // the file answers 0 and lists what it left out in the error text.
    virtual HRESULT Load(const char16_t* path, IRav3OMain* document, void* window, int32_t mode,
                         IProgressInterface* progress, char16_t* error, int32_t errorCapacity) = 0;
    virtual HRESULT Save(const char16_t* path, IRav3OMain* document, void* window, int32_t mode,
                         IProgressInterface* progress, char16_t* error, int32_t errorCapacity) = 0;
};

// The one export. Answers 0 and the driver (with a reference) when the library speaks the version;
// otherwise the version it speaks and no driver.
using TGemraDvqGetDriver = uint32_t (*)(uint32_t version, IGemraDocDriver** driver);
#define GEMRA_DVQ_ENTRY "GemraDvqGetDriver"
