#pragma once
// The document as document drivers and add-on modules see it, its operations in their designed
// order (plug-ins call them by their place in the table, so nothing is ever inserted or moved).
// The document is not reference counted: AddRef and Release answer 0, QueryInterface hands out
// nothing. Texts in are zero-ended UTF-16, texts out are assigned into the caller's CLWideStr;
// window handles are widgets. Every out pointer is checked: a null one gives E_POINTER unless the
// operation says otherwise. Plug-ins compile against this header and the interfaces it names.

#include "platform/com/ProgressInterface.h"
#include "platform/com/Unknown.h"
#include "platform/strings/WideStr.h"

#include <cstddef>
#include <cstdint>

class QWidget;
class CBrvNoManager;
struct ICadManager;
struct IGCADEntity;
struct ITrgManager;
struct IFileManager;
struct ICDLManager;
struct IPLineBuilder;
struct IPointBuilder;
struct IInOutManager;
struct IProject;
struct IDebugLog;
struct IGUIListSource;
struct IExternalViewSink;
struct IXMQWindowInterface;
struct IXMQWindowCallback;
struct I3DModelsList;
namespace KImgMgr {
struct ILImage;
}

// Image load record of LoadRasterImage (texts of fixed size, read within their size even when
// they are not zero-ended).
struct SRavImageLoad {
    uint32_t Flags = 0; // bit 0 no second place, bit 1 second place, bit 2 ask the user
    char16_t Path[256] = {};
    char16_t LoadedFrom[256] = {};
    KImgMgr::ILImage* Image = nullptr; // with one reference for the caller, null when none
};
// Image load record of LoadRasterImageEx.
struct SRavImageLoadEx {
    uint32_t Flags = 0;
    CLWideStr Path;
    CLWideStr LoadedFrom;
    KImgMgr::ILImage* Image = nullptr;
};
inline constexpr uint32_t RAVIMG_NO_SECOND_PLACE = 0x1;
inline constexpr uint32_t RAVIMG_SECOND_PLACE = 0x2;
inline constexpr uint32_t RAVIMG_ASK_USER = 0x4;

// Proxy record of GetProxySettings: byte for byte the designed layout (392 bytes).
struct SRavProxySettings {
    int32_t Mode;             // 1 the configured server, 0 the system's settings
    char16_t AddressHTTP[64]; // zero-ended
    int32_t PortHTTP;
    char16_t UserID[64];
    char16_t Password[64];
};
static_assert(sizeof(SRavProxySettings) == 392);
static_assert(offsetof(SRavProxySettings, PortHTTP) == 132);
static_assert(offsetof(SRavProxySettings, UserID) == 136);
static_assert(offsetof(SRavProxySettings, Password) == 264);

// A client of ApplyProxySettings: its first operation receives the proxy to use (an empty
// address and port 0: the system's settings).
struct IProxyClient : IUnknown {
    virtual HRESULT SetProxy(const char16_t* address, int32_t port, const char16_t* userId,
                             const char16_t* password) = 0;

protected:
    ~IProxyClient() = default;
};

// A plane rectangle of the drawing.
struct SRavRect {
    double MinX, MinY, MaxX, MaxY;
};

struct IRav3OMain : IUnknown {
    GEMRA_INTERFACE_ID("{5D3E6C4A-33B3-427B-879C-FB72BFA829A7}");
    // "Brevant Suite".
    virtual HRESULT GetAppName(CLWideStr* name) = 0;
    virtual HRESULT GetWorkingFolder(CLWideStr* folder) = 0;
    // Empty when the document has no project.
    virtual HRESULT GetProjectFileName(CLWideStr* file) = 0;
    // 0, or 0x80000001 without main window.
    virtual HRESULT OpenModuleWindow(const char16_t* caption, QWidget* window, IUnknown* owner) = 0;
    // A view of the drawing in the module's window; false without CAD manager.
    virtual int32_t CreateExternalView(IExternalViewSink* sink, QWidget* window) = 0;
    // Borrowed; null without CAD manager.
    virtual HRESULT GetCadManager(ICadManager** manager) = 0;
    // A new empty TIN manager, lent: the document keeps it as long as itself.
    virtual HRESULT GetTDIObject(ITrgManager** manager) = 0;
    // A text file with one reference; 0 also when it could not be opened (its operations then
    // answer -1).
    virtual HRESULT OpenTextFile(const char16_t* path, int32_t forReading, IFileManager** file) = 0;
    // E_FAIL without active 3D model.
    virtual HRESULT GetContourLineManager(ICDLManager** manager) = 0;
    virtual HRESULT GetPLineBuilder(IPLineBuilder** builder) = 0;
    virtual HRESULT GetPointBuilder(IPointBuilder** builder) = 0;
    // One undo step.
    virtual HRESULT DeleteEntity(uint32_t euid) = 0;
    virtual HRESULT SelectEntity(uint32_t euid, int32_t select) = 0;
    // Select all, unselect all and invert within the document's selection filter.
    virtual HRESULT ISelectAll() = 0;
    virtual HRESULT IUnselectAll() = 0;
    virtual HRESULT IInvertSelection() = 0;
    virtual HRESULT ProgressBegin() = 0;
    virtual HRESULT ProgressEnd() = 0;
    virtual HRESULT SetProgressCaption(const char16_t* caption) = 0;
    virtual HRESULT SetProgressText(const char16_t* text) = 0;
    virtual HRESULT SetProgressPercent(int32_t percent, int32_t* stop) = 0;
    virtual HRESULT CreateProgressObject(IProgressInterface** progress) = 0;
    // The active TIN's manager, lent; null without active TIN.
    virtual HRESULT GetActiveTrgManager(ITrgManager** manager) = 0;
    // Whether the change may go ahead (the undo history is dropped).
    virtual int32_t OnIrreversibleChange(int32_t ask) = 0;
    virtual HRESULT LoadRasterImage(SRavImageLoad* record) = 0;
    virtual HRESULT GetVPMObject(void** vpm) = 0;
    virtual HRESULT GetProject(IProject** project) = 0;
    virtual HRESULT GetNumberManager(CBrvNoManager** numbers) = 0;
    // 0x80000001 without CAD manager or view of that name.
    virtual HRESULT FitViewAll(const char16_t* viewName) = 0;
    // kind 1 palette colours, 2 point symbols, 3 pen symbols, 4 brush symbols; others null.
    virtual HRESULT GetListSource(int32_t kind, IGUIListSource** source) = 0;
    virtual HRESULT SelectByTag(int32_t from, int32_t to) = 0;
    // Destroys the entities whose tag lies in [first, last]; cannot be undone.
    virtual HRESULT DeleteEntitiesByTagRange(int32_t first, int32_t last) = 0;
    virtual HRESULT GetMaxEntityTag(int32_t* tag) = 0;
    virtual HRESULT GetActiveTrgEntity(IGCADEntity** entity) = 0;
    // The object stays the document's: destroy it with DeleteInOutObject.
    virtual HRESULT CreateInOutObject(IInOutManager** object) = 0;
    virtual HRESULT DeleteInOutObject(IInOutManager* object) = 0;
    // The chosen layer's interface, null when none was chosen.
    virtual HRESULT ChooseLayer(IUnknown** layer) = 0;
    virtual HRESULT GetModuleInterfaceA(const char* module, void** out) = 0;
    // Notices 1 to 4.
    virtual HRESULT Notify(int32_t code, intptr_t unused1, intptr_t unused2) = 0;
    virtual HRESULT MarkIrreversibleChange() = 0;
    virtual HRESULT ApplyAutoLabelAndTypology(uint32_t euid, intptr_t typology) = 0;
    virtual HRESULT Reserved01() = 0;
    virtual HRESULT ExportMapExtract(const char16_t* folder, const char16_t* fileName) = 0;
    virtual HRESULT Reserved02() = 0;
    virtual HRESULT Reserved03() = 0;
    // Message 3101 as a warning box when show is set; 1.
    virtual HRESULT ShowWarning3101(int32_t show) = 0;
    virtual HRESULT CloseModuleWindow(QWidget* window) = 0;
    virtual HRESULT ISmallProgess(int32_t percent, int32_t letMessagesThrough) = 0;
    virtual HRESULT BeginTinListUpdate() = 0;
    virtual HRESULT EndTinListUpdate() = 0;
    // colour: the engine's 4-byte colour (kind, three values), in and out; true on OK.
    virtual int32_t ChooseColour(uint8_t* colour) = 0;
    virtual HRESULT InvertSelectedVertexOrder() = 0;
    // rect null: the selection's extents.
    virtual HRESULT FitViewToRect(const char16_t* viewName, const SRavRect* rect) = 0;
    // An add-on module's interface for an interface id (null or the IUnknown id: the module's
    // own interface).
    virtual HRESULT GetModuleInterface(const char16_t* module, const GUID* iid, void** out) = 0;
    // 0 with the extents in rect, 1 when the selection has none, E_INVALIDARG for null.
    virtual HRESULT GetSelectionExtents(SRavRect* rect, double scale, int32_t firstOnly) = 0;
    virtual HRESULT GetFolder(int32_t folderId, CLWideStr* path) = 0;
    virtual HRESULT GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* path) = 0;
    virtual void* Reserved04() = 0;
    virtual HRESULT OpenModuleWindowEx(const char16_t* caption, QWidget* window, IXMQWindowCallback* callback) = 0;
    virtual I3DModelsList* Get3DModelsList() = 0;
    virtual IDebugLog* GetDebugLog() = 0;
    virtual HRESULT TransformMapExtractPoints(int32_t inverse, void* points) = 0;
    virtual HRESULT CopyPointsToProposal(void* points) = 0;
    virtual HRESULT GetProxySettings(SRavProxySettings* settings) = 0;
    virtual HRESULT ApplyProxySettings(IProxyClient* first, IProxyClient* second) = 0;
    // Reserved, E_NOTIMPL.
    virtual HRESULT ReservedNI01(intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual HRESULT ReservedNI02(intptr_t a, intptr_t b, intptr_t c) = 0;
    virtual HRESULT ReservedNI03(intptr_t a, intptr_t b) = 0;
    virtual HRESULT ReservedNI04(intptr_t a) = 0;
    // 0, E_INVALIDARG for EUID 0, E_FAIL for an unknown EUID.
    virtual HRESULT CreateAutoLabel(uint32_t euid, int32_t unused) = 0;
    // 0 when the project has a writable folder, 1 otherwise.
    virtual HRESULT CheckProjectFolder(const char16_t* caption, const char16_t* prompt) = 0;
    virtual HRESULT LoadRasterImageEx(SRavImageLoadEx* record) = 0;
    // 0 when the command was handled, 1 when not.
    virtual HRESULT ExecuteCommand(int32_t id, intptr_t parameter) = 0;
    virtual HRESULT SetModified() = 0;
    virtual HRESULT Reserved05() = 0;
    virtual HRESULT Reserved06() = 0;
    virtual HRESULT Reserved07() = 0;
    // Reserved, E_NOTIMPL.
    virtual HRESULT ReservedNI05() = 0;
    virtual HRESULT ReservedNI06() = 0;
    virtual HRESULT ReservedNI07() = 0;
    virtual HRESULT ReservedNI08() = 0;
    virtual HRESULT ReservedNI09() = 0;
    virtual HRESULT ReservedNI10() = 0;
    virtual HRESULT ReservedNI11() = 0;
    virtual HRESULT ReservedNI12() = 0;
    virtual HRESULT ReservedNI13() = 0;
    virtual HRESULT ReservedNI14() = 0;
    virtual HRESULT ReservedNI15() = 0;
    virtual HRESULT ReservedNI16() = 0;
    virtual HRESULT ReservedNI17() = 0;
    virtual HRESULT ReservedNI18() = 0;
    virtual HRESULT ReservedNI19() = 0;
    virtual HRESULT ReservedNI20() = 0;
    virtual HRESULT ReservedNI21() = 0;
    virtual HRESULT ReservedNI22() = 0;
    virtual HRESULT ReservedNI23() = 0;
    virtual HRESULT ReservedNI24() = 0;
    virtual HRESULT ReservedNI25() = 0;
    virtual HRESULT ReservedNI26() = 0;
    virtual HRESULT ReservedNI27() = 0;
    virtual HRESULT ReservedNI28() = 0;
    virtual HRESULT ReservedNI29() = 0;
    virtual HRESULT ReservedNI30() = 0;
    virtual HRESULT ReservedNI31() = 0;
    virtual HRESULT ReservedNI32() = 0;
    virtual HRESULT ReservedNI33() = 0;
    virtual HRESULT ReservedNI34() = 0;

protected:
    ~IRav3OMain() = default;
};
