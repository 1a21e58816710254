#pragma once
// The program's side of the advanced calculations' boundary: small counted adapters that show a
// TIN's triangulation manager as a mesh, the progress object as work in progress, and the
// document's polyline creation as a sink of 3D lines. Each starts with count 0 and gets one
// AddRef from its creator; what an out argument hands out carries one reference for the
// receiver. Used on the GUI thread only.

#include "platform/cadengine/CadTypes.h"
#include "platform/com/SmartRef.h"
#include "platform/geometry/I3dContourLineSet.h"
#include "platform/geometry/I3dMeshCornersGet.h"
#include "platform/geometry/I3dMeshGet.h"
#include "platform/geometry/IWorkInProgress.h"
#include "platform/tin/ITrgManager.h"

#include <memory>
#include <vector>

class CDocument;
class CGhostPLine;
struct IProgressInterface;

// Reference count of every adapter; -1 marks an object that is not counted.
class TUnknownAdapter {
public:
    virtual ~TUnknownAdapter();
    int32_t GetRefCount() const { return m_Refs; }

protected:
    uint32_t AdapterAddRef();
    uint32_t AdapterRelease();

    int32_t m_Refs = 0;
};

// The three IUnknown slots of an adapter over its counted base.
template <class I> class TAdapterOf : public I, public TUnknownAdapter {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        // Reached only through the interface it was handed out as.
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return AdapterAddRef(); }
    uint32_t Release() override { return AdapterRelease(); }
};

// Also answers I3dMeshCornersGet, so that a calculation reading every triangle need not make
// an object per triangle and corner.
class TTrgManagerAdapter : public TAdapterOf<I3dMeshGetEx>, public I3dMeshCornersGet {
public:
    explicit TTrgManagerAdapter(ITrgManager* manager);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return AdapterAddRef(); }
    uint32_t Release() override { return AdapterRelease(); }

    int32_t GetPointCount() override;
    int32_t GetSideCount() override;
    int32_t GetTriangleCount() override;
    bool GetPoint(int32_t index, I3dPointGet2** out) override;
    bool GetSide(int32_t index, I3dTriangleSideGet** out) override;
    bool GetTriangle(int32_t index, I3dTriangleGet** out) override;
    bool GetExtents(double* extents) override;
    bool GetZRange(double* minZ, double* maxZ) override;
    bool QueryPlanPoint(double x, double y, double* z) override;
    int32_t Reserved() override { return 0; }
    bool GetTriangleCorners(int32_t index, double xyz[9], bool has[3]) override;

private:
    struct SCursor {
        int32_t index = -1; // -1 unset
        uint32_t handle = 0;
    };
    // Moves the cursor to element i of a walk; false (cursor unset) past the end.
    bool Walk(SCursor& c, int32_t i, uint32_t (ITrgManager::*first)(), uint32_t (ITrgManager::*next)(uint32_t));
    void ComputeExtents();

    TSmartRef<ITrgManager> m_Manager;
    SCursor m_Vertices, m_Sides, m_Triangles;
    double m_MinX = 1e100, m_MinY = 1e100, m_MaxX = -1e100, m_MaxY = -1e100, m_MinZ = 1e100, m_MaxZ = -1e100;
    bool m_ExtentsDone = false;
};

// Adapters of triangles and points come and go several a triangle while a calculation reads a
// model: their blocks are kept on a short free list rather than given back to the allocator
// each time (GUI thread only, as the adapters are).
template <class T> class TPooledAdapter {
public:
    static void* operator new(size_t size)
    {
        std::vector<void*>& free = FreeList();
        if (size == sizeof(T) && !free.empty()) {
            void* p = free.back();
            free.pop_back();
            return p;
        }
        return ::operator new(size);
    }
    static void operator delete(void* p, size_t size)
    {
        std::vector<void*>& free = FreeList();
        if (size == sizeof(T) && free.size() < 64)
            free.push_back(p);
        else
            ::operator delete(p);
    }

private:
    static std::vector<void*>& FreeList()
    {
        // Never destroyed: an adapter released during static teardown still finds it, and the
        // blocks it keeps stay reachable to the end.
        static auto* list = new std::vector<void*>();
        return *list;
    }
};

class TTrgAdapter : public TAdapterOf<I3dTriangleGet>, public TPooledAdapter<TTrgAdapter> {
public:
    TTrgAdapter(ITrgManager* manager, uint32_t triangle);
    const void* GetKey() override { return &m_Handle; }
    bool GetVertex(int32_t k, I3dPointGet2** out) override;
    bool GetSide(int32_t k, I3dTriangleSideGet** out) override;

private:
    // The record, read once: an adapter lives for one reading of the model.
    bool Read(STrgTriangle& t);

    TSmartRef<ITrgManager> m_Manager;
    uint32_t m_Handle;
    STrgTriangle m_Record;
    int8_t m_State = 0; // 0 not read, 1 read, -1 unreadable
};

class TTrgSideAdapter : public TAdapterOf<I3dTriangleSideGet> {
public:
    TTrgSideAdapter(ITrgManager* manager, uint32_t side);
    const void* GetKey() override { return &m_Handle; }
    bool GetVertex(int32_t k, I3dPointGet2** out) override;
    bool GetTriangle(int32_t k, I3dTriangleGet** out) override;

private:
    TSmartRef<ITrgManager> m_Manager;
    uint32_t m_Handle;
};

class TTrgPointAdapter : public TAdapterOf<I3dPointGet2>, public TPooledAdapter<TTrgPointAdapter> {
public:
    TTrgPointAdapter(ITrgManager* manager, uint32_t vertex);
    // A vertex already read (`readable` false: it could not be): no manager held.
    TTrgPointAdapter(uint32_t vertex, const STrgVertex& record, bool readable);
    bool HasX() override;
    bool HasY() override;
    bool HasZ() override;
    double X() override;
    double Y() override;
    double Z() override;
    const void* GetKey() override { return &m_Handle; }

private:
    // The record, read once (a calculation asks each coordinate and whether it has it).
    bool Read(STrgVertex& v);

    TSmartRef<ITrgManager> m_Manager;
    uint32_t m_Handle;
    STrgVertex m_Record;
    int8_t m_State = 0; // 0 not read, 1 read, -1 unreadable
};

// A point computed from a triangle (its centroid), kept by value.
class TTrgPointAdapterEx : public TAdapterOf<I3dPointGet2> {
public:
    TTrgPointAdapterEx(double x, double y, double z, uint32_t triangle);
    bool HasX() override;
    bool HasY() override;
    bool HasZ() override;
    double X() override { return m_X; }
    double Y() override { return m_Y; }
    double Z() override { return m_Z; }
    const void* GetKey() override { return &m_Triangle; }

private:
    double m_X, m_Y, m_Z;
    uint32_t m_Triangle;
};

// Collects the lines into a ghost (pieces split by separators) and, when the last reference
// goes, makes them polylines of the document.
class TI3dContourLineSet : public TAdapterOf<I3dContourLineSet> {
public:
    TI3dContourLineSet(CDocument* document, int32_t tag, tagCOLORSTRUCT color);
    ~TI3dContourLineSet() override;
    bool BeginLine() override;
    bool AddPoint(double x, double y, double z) override;
    bool EndLine(bool closed) override;
    const CGhostPLine* GetGhost() const { return m_Ghost.get(); }

private:
    void CreatePolylines();

    CDocument* m_Document;
    int32_t m_Tag;
    tagCOLORSTRUCT m_Color;
    std::unique_ptr<CGhostPLine> m_Ghost;
    double m_FirstX = -1e100, m_FirstY = -1e100, m_FirstZ = -1e100;
};

class TIWorkInProgress : public TAdapterOf<IWorkInProgress> {
public:
    explicit TIWorkInProgress(IProgressInterface* progress);
    ~TIWorkInProgress() override;
    bool Begin(const char16_t* title) override;
    bool SetTitle(const char16_t* title) override;
    bool End() override;
    bool SetText(const char16_t* text) override;
    bool SetPercent(int32_t percent) override;
    bool IsCancelled(bool* cancelled) override;
    bool Report(uint32_t kind, const char16_t* text) override;
    bool GetInterface(IWorkInProgress** out) override;
    int32_t GetNesting() const { return m_Nesting; }

private:
    IProgressInterface* m_Progress;
    int32_t m_LastPercent = 0;
    bool m_Stop = false;
    int32_t m_Nesting = 0;
};
