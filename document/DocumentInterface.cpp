// The document's operations for document drivers and add-on modules (IRav3OMain), in the order
// of the interface. The selection and entity operations are in DocumentRules.cpp, the helpers in
// DocumentHelpers.cpp, the builders in DocumentBuilders.cpp, the module windows, progress and
// notices in DocumentModules.cpp.

#include "app/core/AppFolders.h"
#include "document/B3DProject.h"
#include "document/CDLManager.h"
#include "document/Document.h"
#include "document/CommandPerformerGroup.h"
#include "document/CmdToggles.h"
#include "document/DocumentHooks.h"
#include "document/FileManager.h"
#include "document/GLSCadColorObject.h"
#include "document/GLSCadSymbolObject.h"
#include "document/GemraCadManager.h"
#include "document/PLineBuilder.h"
#include "document/PointBuilder.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/ExternalView.h"
#include "platform/com/ExternalViewSink.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/UpdateLock.h"
#include "platform/core/DebugLog.h"
#include "platform/tin/ITrgManager.h"

namespace {
// The top bit is set, so FAILED holds for this code, unlike S_FALSE, which passes as success.
constexpr HRESULT kNoWindow = HResultFromBits(0x80000001u);

// Lends a plain pointer: no reference is added, so the receiver must not release it. A null object
// is still answered with S_OK, so callers have to test the pointer as well as the result.
template <class T> HRESULT HandOut(T** out, T* object)
{
    if (!out)
        return E_POINTER;
    *out = object;
    return S_OK;
}

// Takes one reference for the receiver, who has to release it. Neither pointer is tested here:
// callers check out before they create the object, so a null out never leaves a new object without
// a holder.
template <class T> HRESULT HandOutCounted(T** out, T* object)
{
    object->AddRef();
    *out = object;
    return S_OK;
}

HRESULT AssignText(CLWideStr* out, const QString& text)
{
    if (!out)
        return E_POINTER;
    out->Assign(text);
    return S_OK;
}
} // namespace

HRESULT CDocument::GetAppName(CLWideStr* name)
{
    return AssignText(name, QStringLiteral("Brevant Suite"));
}

HRESULT CDocument::GetWorkingFolder(CLWideStr* folder)
{
    // Handed over as UTF-16 as it is: an 8-bit round trip would lose non-ASCII paths.
    return AssignText(folder, m_WorkingFolder);
}

HRESULT CDocument::GetProjectFileName(CLWideStr* file)
{
    // Without a project the text is empty and the result is still S_OK.
    return AssignText(file, m_Project ? m_Project->GetProjectFileName() : QString());
}

// Answers 1 or 0 and not an HRESULT; SUCCEEDED would hold for both, so test the number itself.
int32_t CDocument::CreateExternalView(IExternalViewSink* sink, QWidget* window)
{
    CCadManager* m = GetCadManager();
    if (!m)
        return 0; // nothing made: the sink's reference stays with the caller
    // The engine owns the view from here on; the document keeps no pointer to it.
    auto* view = new CExternalView(m, window, true, 0);
    m->AdoptView(view);
    view->SetSink(sink);
    // The new view starts with the manager's own colours. Each QRgb is split into its channels,
    // which lie in 0 to 255, so the narrowing to a byte loses nothing.
    const CCadManager::SViewColors& c = m->GetViewColors();
    const auto rgb = [](QRgb v) {
        return tagCOLORSTRUCT::Rgb(uint8_t(qRed(v)), uint8_t(qGreen(v)), uint8_t(qBlue(v)));
    };
    view->SetPaperColor(rgb(c.Background), rgb(c.Foreground), uint32_t(c.Tolerance));
    return 1;
}

HRESULT CDocument::GetCadManager(ICadManager** manager)
{
    CCadManager* m = GetCadManager();
    return HandOut(manager, m ? m->GetICadManager() : nullptr);
}

HRESULT CDocument::GetTDIObject(ITrgManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = nullptr;
    TSmartRef<ITrgManager> made;
    // The leading :: selects the free function; the bare name would find this method instead. When
    // nothing can be made the answer is S_OK with a null manager.
    if (FAILED(::GetTDIObject(made.Put())) || !made)
        return S_OK;
    // Lent, not given: the document keeps it for as long as itself.
    *manager = made.Get();
    // The list's reference keeps the object alive after the local one is dropped on return. Each
    // successful call adds another entry, so repeated calls hold on to more objects.
    m_LentObjects.push_back(TSmartRef<IUnknown>(made.Get()));
    return S_OK;
}

HRESULT CDocument::OpenTextFile(const char16_t* path, int32_t forReading, IFileManager** file)
{
    if (!file)
        return E_POINTER;
    auto* fm = new CFileManager;
    // A null path gives an object with nothing opened. S_OK speaks only of the object: the outcome
    // of Open is not looked at here.
    if (path)
        fm->Open(QString::fromUtf16(path), forReading != 0);
    return HandOutCounted<IFileManager>(file, fm);
}

HRESULT CDocument::GetContourLineManager(ICDLManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = nullptr;
    CCadManager* m = GetCadManager();
    I3DModel* model = m ? m->GetActive3DModel() : nullptr;
    // No active model is a failure here, whereas GetActiveTrgManager answers S_OK with null when
    // there is no TIN.
    if (!model)
        return E_FAIL;
    // Zero stands for no entity; it stays so when the model's kind is known but its active entity
    // cannot be fetched.
    gcUNIQUEID id = 0;
    if (model->I3DModel_GetKind() == I3DModel::KindPointCloud) {
        if (CEntityPointCloud* c = m->GetActivePointCloud())
            id = c->GetGCADUniqueID();
        // Both styles get level 0 for a point cloud and 3 for any other model. This happens before
        // the id is tested, so even a call that ends in E_FAIL replaces the levels the styles
        // held.
        m_OrdinaryContour.SmoothLevel = 0;
        m_IndexContour.SmoothLevel = 0;
    } else {
        if (CEntityTriangles* t = m->GetActiveTriangles())
            id = t->GetGCADUniqueID();
        m_OrdinaryContour.SmoothLevel = 3;
        m_IndexContour.SmoothLevel = 3;
    }
    if (id == 0)
        return E_FAIL;
    // The contour manager is given the addresses of the document's own styles, so the document has
    // to outlive its use of them.
    return HandOutCounted<ICDLManager>(manager, new CCDLManager(this, id, &m_OrdinaryContour, &m_IndexContour));
}

HRESULT CDocument::GetPLineBuilder(IPLineBuilder** builder)
{
    if (!builder)
        return E_POINTER;
    return HandOutCounted<IPLineBuilder>(builder, new CPLineBuilder(this));
}

HRESULT CDocument::GetPointBuilder(IPointBuilder** builder)
{
    if (!builder)
        return E_POINTER;
    return HandOutCounted<IPointBuilder>(builder, new CPointBuilder(this));
}

HRESULT CDocument::ISelectAll()
{
    SelectAll();
    return S_OK;
}

HRESULT CDocument::IUnselectAll()
{
    UnselectAll();
    return S_OK;
}

HRESULT CDocument::IInvertSelection()
{
    InvertSelection();
    return S_OK;
}

HRESULT CDocument::GetActiveTrgManager(ITrgManager** manager)
{
    if (!manager)
        return E_POINTER;
    *manager = nullptr;
    CCadManager* m = GetCadManager();
    CEntityTriangles* tin = m ? m->GetActiveTriangles() : nullptr;
    if (!tin)
        return S_OK;
    // Lent: the TIN keeps it, so the reference the engine gives is handed back at once.
    TSmartRef<ITrgManager> held = TSmartRef<ITrgManager>::Adopt(tin->GetTRGManagerObject());
    *manager = held.Get();
    return S_OK;
}

HRESULT CDocument::GetVPMObject(void** vpm)
{
    if (!vpm)
        return E_POINTER;
    *vpm = nullptr;
    // Calling an empty std::function throws, so the hook is tested before it is run; the other
    // hook calls below follow the same order.
    const auto& mainWindow = DocumentHooks().MainWindow;
    // The main window keeps no print-layout object yet: with it the answer is none.
    return mainWindow && mainWindow() ? S_OK : kNoWindow;
}

HRESULT CDocument::GetProject(IProject** project)
{
    return HandOut(project, m_Project ? m_Project->GetInterface() : nullptr);
}

HRESULT CDocument::GetNumberManager(CBrvNoManager** numbers)
{
    return HandOut(numbers, m_NumberManager);
}

HRESULT CDocument::FitViewAll(const char16_t* viewName)
{
    CCadManager* m = GetCadManager();
    // An unknown name, a null name and a view of another class all end as a null view, answered
    // with kNoWindow.
    auto* view = m && viewName ? dynamic_cast<CGCadView*>(m->GetViewByName(QString::fromUtf16(viewName))) : nullptr;
    if (!view)
        return kNoWindow;
    view->FitAll(10, 10);
    return S_OK;
}

HRESULT CDocument::GetListSource(int32_t kind, IGUIListSource** source)
{
    if (!source)
        return E_POINTER;
    *source = nullptr;
    CCadManager* m = GetCadManager();
    if (!m)
        return S_OK;
    if (kind == 1)
        return HandOutCounted<IGUIListSource>(source, new CGLSCadColorObject(m));
    // Kinds 2, 3 and 4 share one class, which is told the kind. Any other value, such as 0 or 5,
    // is answered with S_OK and a null source.
    if (kind >= 2 && kind <= 4)
        return HandOutCounted<IGUIListSource>(source, new CGLSCadSymbolObject(m, kind));
    return S_OK;
}

HRESULT CDocument::GetActiveTrgEntity(IGCADEntity** entity)
{
    if (!entity)
        return E_POINTER;
    CCadManager* m = GetCadManager();
    *entity = m ? m->GetEntityInterface(m->GetActiveTriangles()) : nullptr;
    return S_OK;
}

HRESULT CDocument::CreateInOutObject(IInOutManager** object)
{
    if (!object)
        return E_POINTER;
    const auto& create = DocumentHooks().CreateInOutObject;
    *object = create ? create(this) : nullptr;
    return *object ? S_OK : kNoWindow; // no input without the windows
}

HRESULT CDocument::DeleteInOutObject(IInOutManager* object)
{
    // Only objects this document made may be destroyed.
    const auto& destroy = DocumentHooks().DeleteInOutObject;
    // A null object, an empty hook and a refusal by the hook all give the same code, so the caller
    // cannot tell them apart.
    return object && destroy && destroy(this, object) ? S_OK : kNoWindow;
}

HRESULT CDocument::ChooseLayer(IUnknown** layer)
{
    if (!layer)
        return E_POINTER;
    *layer = nullptr;
    if (!GetCadManager())
        return kNoWindow;
    // Layers have no interface of their own to hand out: a choice is answered as none.
    ShowLayersDialog(nullptr, true);
    return S_OK;
}

int32_t CDocument::ChooseColour(uint8_t* colour)
{
    CCadManager* m = GetCadManager();
    CGCadPalette* palette = m ? &m->GetPalette() : nullptr;
    const auto& choose = DocumentHooks().ChooseColour;
    if (!colour || !palette || !choose)
        return 0;
    // The picker works on a copy, so the caller's byte changes only after a confirmed choice
    // within range. Starting from 7, an answer of 300 returns 0 and leaves 7; without the range
    // test the cast would store 44.
    int index = *colour;
    if (!choose(palette, index) || index < 0 || index > 255)
        return 0;
    *colour = uint8_t(index);
    return 1;
}

HRESULT CDocument::InvertSelectedVertexOrder()
{
    InvertVertexOrderOfSelection();
    return S_OK;
}

HRESULT CDocument::GetFolder(int32_t folderId, CLWideStr* path)
{
    if (!path)
        return E_POINTER;
    if (m_Project)
        return m_Project->GetInterface()->GetFolder(folderId, path);
    // The text is emptied so that an old value in the caller's string is not taken for a folder.
    path->Clear();
    return E_INVALIDARG;
}

HRESULT CDocument::GetFolderFile(int32_t folderId, const char16_t* fileName, CLWideStr* path)
{
    if (!path)
        return E_POINTER;
    if (m_Project)
        return m_Project->GetInterface()->GetFolderFile(folderId, fileName, path);
    path->Clear();
    return E_INVALIDARG;
}

I3DModelsList* CDocument::Get3DModelsList()
{
    CCadManager* m = GetCadManager();
    return m ? m->IGet3DModelsList() : nullptr;
}

IDebugLog* CDocument::GetDebugLog()
{
    return m_Project ? m_Project->GetInterface()->GetDebugLog() : nullptr;
}

HRESULT CDocument::ExecuteCommand(int32_t id, intptr_t parameter)
{
    const auto& run = DocumentHooks().ExecuteCommand;
    // S_FALSE is a success code: a caller must compare with S_OK to learn whether the command was
    // handled. It also covers the case of no main window.
    return run && run(id, parameter) ? S_OK : S_FALSE;
}
