// A whole project file, read as opening it reads it: structure, application data, each
// document's data and drawing, and the modules' data.

#include "document/ProjectFileData.h"
#include "fuzz/FuzzSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string path = FuzzInputFile(data, size, QStringLiteral("input.gpf")).toStdU16String();
    TSmartRef<IStorage> root;
    if (FAILED(StgOpenVirtualFileSystem(path.c_str(), PROJECT_FILE_CLASS, root.Put())))
        return 0;
    SApplicationData app;
    SStorageSnapshot modules;
    // A file that fails one of these reads is dropped before its documents are looked at.
    if (FAILED(ReadApplicationData(root.Get(), app)) || !HasProjectStructure(root.Get()) ||
        !TakeModuleData(root.Get(), modules))
        return 0;
    TSmartRef<IStorage> documents;
    std::vector<SStgElement> elements;
    if (FAILED(root->OpenStorage(PRJ_DOCUMENTS, STGM_READ_EXCLUSIVE, documents.Put())) ||
        FAILED(documents->EnumElements(elements)))
        return 0;
    for (const SStgElement& e : elements) {
        TSmartRef<IStorage> doc;
        TSmartRef<IStream> cad;
        SProjectData projectData;
        // A document that fails a step here is skipped and the loop goes on, so one damaged
        // document does not hide the others from the run.
        if (FAILED(documents->OpenStorage(e.name.c_str(), STGM_READ_EXCLUSIVE, doc.Put())) ||
            FAILED(ReadProjectData(doc.Get(), projectData)) ||
            FAILED(doc->OpenStream(PRJ_CADDATA, STGM_READ_EXCLUSIVE, cad.Put())))
            continue;
        // A new manager for each document, so that no entity of one drawing is left when the next
        // one loads.
        CCadManager m;
        // The selection id comes from the file and may name an entity the drawing does not hold;
        // it is looked up only after a successful load.
        if (m.LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, cad.Get()) == gcLOAD_OK)
            m.FindEntityByEUID(uint32_t(projectData.trgSelected));
    }
    return 0;
}
