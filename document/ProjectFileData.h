#pragma once
// The settings a project file keeps beside its drawings: "ApplicationData" (program and modules
// that wrote the file) and, per document, "ProjectData" with the frame of its main view. Both
// are tagged streams (kind 130); readers take values by name and skip what they do not know.
// Also the copy of a storage that the project keeps for data it cannot read itself.

#include "platform/cadengine/FrameParams.h"
#include "platform/storage/Tagged.h"
#include "platform/storage/VirtualFileSystem.h"

#include <QString>

#include <cstdint>
#include <vector>

// Class of project files and of field-book files.
inline constexpr char16_t PROJECT_FILE_CLASS[] = u"{74C8FA88-AF3C-46F4-AF50-435149842449}";
inline constexpr char16_t FIELDBOOK_FILE_CLASS[] = u"{51FBD06F-CB1A-43C0-BB98-AC295D351DD1}";

// The values this program writes; a file with a greater "AppVersionNumber" is refused, one with a
// greater "AppID" must be saved under a new name.
inline constexpr int32_t PROJECT_APP_ID = 2;
inline constexpr int32_t PROJECT_APP_VERSION_NUMBER = 2000;

// Element names of the project file.
inline constexpr char16_t PRJ_APPLICATIONDATA[] = u"ApplicationData";
inline constexpr char16_t PRJ_WMFDATAREPORT[] = u"WMFDataReport";
inline constexpr char16_t PRJ_DOCUMENTS[] = u"Documents";
inline constexpr char16_t PRJ_PROJECTDATA[] = u"ProjectData";
inline constexpr char16_t PRJ_CADDATA[] = u"CadData";
inline constexpr char16_t PRJ_POINTCLOUDS[] = u"PointClouds";
inline constexpr char16_t PRJ_XMQ[] = u"Xmq";
inline constexpr char16_t PRJ_VPM[] = u"VPM";

struct SXmqEntry {
    QString name;
    bool canSave = false;
};

struct SApplicationData {
    QString appName = QStringLiteral("Brevant Suite");
    QString appConfig = QStringLiteral("Standard");
    QString appVersion = QStringLiteral("n/d");
    int32_t appId = PROJECT_APP_ID;
    int32_t appVersionNumber = PROJECT_APP_VERSION_NUMBER;
    std::vector<SXmqEntry> modules;
};

struct SProjectData {
    QString moduleName = QStringLiteral("Grafica");
    bool windowOpen = false;
    int32_t docType = 2;
    int32_t trgSelected = 0;
    // Whether a complete "VIEW_PARAMS" section was read (written always).
    bool viewRead = false;
    SFrameParams frame;
};

// Writes "ApplicationData" into the root.
HRESULT WriteApplicationData(IStorage* root, const SApplicationData& data);
// Reads "ApplicationData"; S_FALSE when the root has none. Values absent from the stream read as
// 0 (ids) or empty texts; a damaged stream gives its error.
HRESULT ReadApplicationData(IStorage* root, SApplicationData& data);

// Writes "ProjectData" into a document's storage, the view frame always.
HRESULT WriteProjectData(IStorage* docStorage, const SProjectData& data);
// Reads "ProjectData"; absent values keep the defaults of SProjectData. S_FALSE when the storage
// has no "ProjectData".
HRESULT ReadProjectData(IStorage* docStorage, SProjectData& data);

// Reads a "VIEW_PARAMS" section just opened, to its end, by name. True when the section ended
// whole; the transient flag bits are cleared.
bool ReadViewParams(ITaggedReader* reader, SFrameParams& frame);

// An element tree held in memory, for data that must go back into the next save unchanged.
struct SStorageSnapshot {
    struct SElement {
        std::u16string name;
        uint32_t type = STGTY_STREAM;
        std::vector<uint8_t> bytes;              // streams
        std::vector<SElement> children;          // storages
    };
    std::vector<SElement> elements;
    bool valid = false;
};
HRESULT TakeStorageSnapshot(IStorage* storage, SStorageSnapshot& snapshot);
HRESULT WriteStorageSnapshot(IStorage* storage, const SStorageSnapshot& snapshot);

// True when the root holds "Documents" as a storage whose every element is a document storage
// with its "CadData" stream, and "Xmq", if present, is a storage.
bool HasProjectStructure(IStorage* root);
// The modules' data ("Xmq") of a project; an empty snapshot, not marked valid, when it has none (nothing
// to write back). False when it cannot be read whole.
bool TakeModuleData(IStorage* root, SStorageSnapshot& snapshot);
