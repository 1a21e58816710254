/*
 * Lets a test see the exact sequence a document sends to the triangulation engine while the real
 * engine still computes the result. The manager notes the input in its vectors, forwards the call
 * to m_Inner and returns the inner answer, so the handles the document sees are the engine's. The
 * progress object turns its calls into lists of texts and numbers, and can raise the stop flag.
 * The two lifetimes differ: the manager counts references and deletes itself, while Release on the
 * progress object frees nothing.
 */
#pragma once
// A triangulation manager that hands every call to the engine's own and records what the
// document fed it, and a progress object that records its calls and can ask to stop.

#include "platform/com/ProgressInterface.h"
#include "platform/com/SmartRef.h"
#include "platform/tin/ITrgManager.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Starts with no references, so whoever creates it must call AddRef before handing it out; the
// Release that brings the count to zero deletes it, so it must live on the heap.
class TRecordingTrgManager : public ITrgManager {
public:
    TRecordingTrgManager();
    virtual ~TRecordingTrgManager() = default;

    // Both handles exactly as the caller passed them: the breakline one from AddBreakline, the
    // vertex one from AddVertex.
    struct SBreaklineCall {
        uint32_t breakline, vertex;
    };
    std::vector<STrgInputVertex> vertices;
    std::vector<uint32_t> answers; // handle answered for each input vertex
    // One entry per AddBreakline, so its size is the number of breaklines fed.
    std::vector<uint32_t> breaklineKinds;
    std::vector<SBreaklineCall> breaklineVertices;
    // Counted before the call is forwarded, so a failed triangulation counts too and zero means
    // the engine was not asked at all.
    int triangulateCalls = 0;
    ITrgManager* Inner() const { return m_Inner.Get(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override;
    uint32_t GetVertexCount() override { return m_Inner->GetVertexCount(); }
    uint32_t GetSideCount() override { return m_Inner->GetSideCount(); }
    uint32_t GetTriangleCount() override { return m_Inner->GetTriangleCount(); }
    // Walk steps taken: firsts and nexts.
    int firsts = 0, nexts = 0;
    // The comma operator counts first and then yields the engine's handle. The two counters are
    // shared by the vertex, side and triangle walks, and the call that finds the end is counted as
    // well.
    uint32_t FirstVertex() override { return ++firsts, m_Inner->FirstVertex(); }
    uint32_t NextVertex(uint32_t h) override { return ++nexts, m_Inner->NextVertex(h); }
    uint32_t FirstSide() override { return ++firsts, m_Inner->FirstSide(); }
    uint32_t NextSide(uint32_t h) override { return ++nexts, m_Inner->NextSide(h); }
    uint32_t FirstTriangle() override { return ++firsts, m_Inner->FirstTriangle(); }
    uint32_t NextTriangle(uint32_t h) override { return ++nexts, m_Inner->NextTriangle(h); }
    HRESULT GetVertex(uint32_t h, STrgVertex* rec) override { return m_Inner->GetVertex(h, rec); }
    HRESULT SetVertex(uint32_t h, const STrgVertex* rec) override { return m_Inner->SetVertex(h, rec); }
    HRESULT GetSide(uint32_t h, STrgSide* rec) override { return m_Inner->GetSide(h, rec); }
    HRESULT GetTriangle(uint32_t h, STrgTriangle* rec) override { return m_Inner->GetTriangle(h, rec); }
    HRESULT SetTriangleColor(uint32_t h, uint32_t color) override { return m_Inner->SetTriangleColor(h, color); }
    uint32_t AddVertex(const STrgInputVertex* rec) override;
    uint32_t AddBreakline(const STrgBreakline* rec) override;
    HRESULT AddBreaklineVertex(uint32_t breakline, uint32_t vertex) override;
    HRESULT SetOption(int32_t id, int32_t value) override { return m_Inner->SetOption(id, value); }
    int32_t GetIntOption(int32_t id) override { return m_Inner->GetIntOption(id); }
    HRESULT SetValue(int32_t id, double value) override { return m_Inner->SetValue(id, value); }
    double GetRealOption(int32_t id) override { return m_Inner->GetRealOption(id); }
    HRESULT Triangulate(IProgressInterface* progress, void* window) override;
    HRESULT GetTriangulationStats(STrgStats* rec) override { return m_Inner->GetTriangulationStats(rec); }
    HRESULT Section(int32_t count, const STrgSectionPoint* points, ICalcVertexInterface* out) override
    {
        return m_Inner->Section(count, points, out);
    }
    HRESULT QueryPlanPoint(double x, double y, double* z) override { return m_Inner->QueryPlanPoint(x, y, z); }
    HRESULT CopyTo(uint32_t flags, ITrgManager* target) override { return m_Inner->CopyTo(flags, target); }
    HRESULT MergeInside(uint32_t flags, ITrgManager* other, int32_t count, const STrgBoundaryVertex* b) override;
    HRESULT Merge(STrgMergeRequest* request, IProgressInterface* progress) override
    {
        return m_Inner->Merge(request, progress);
    }
    uint32_t FindVertex(double x, double y, double tol) override { return m_Inner->FindVertex(x, y, tol); }
    HRESULT AddTriangle(const STrgTriangle* rec, uint32_t flags) override { return m_Inner->AddTriangle(rec, flags); }
    HRESULT DeleteTriangle(uint32_t h) override { return m_Inner->DeleteTriangle(h); }
    HRESULT SwapSide(uint32_t h) override { return m_Inner->SwapSide(h); }
    HRESULT GetExtents(double* a, double* b, double* c, double* d, double* e, double* f) override
    {
        return m_Inner->GetExtents(a, b, c, d, e, f);
    }
    HRESULT CalcAreas(double* a2, double* a3) override { return m_Inner->CalcAreas(a2, a3); }
    HRESULT Save(std::vector<uint8_t>* out) override { return m_Inner->Save(out); }
    HRESULT Load(const uint8_t* d, size_t n, std::u16string* e) override { return m_Inner->Load(d, n, e); }
    tin::CTinMesh* Mesh() override { return m_Inner->Mesh(); }

private:
    // MergeInside of the engine reads the other manager's mesh: hand it the inner one.
    static ITrgManager* Unwrap(ITrgManager* m);
    TSmartRef<ITrgManager> m_Inner;
    uint32_t m_Refs = 0;
};

// Reference counts are fixed at 1 and Release frees nothing, so a test can still read the lists
// after the document has let the object go.
class TRecordingProgress : public IProgressInterface {
public:
    // Calls in order, with a prefix for the kind: SetMessageLine(0, "abc") is kept as line0:abc.
    // Percentages and report lines go to their own lists, so they do not come between these
    // entries.
    QStringList calls;
    std::vector<int> percents;
    // Every SetPercent answers a stop request.
    bool stopNow = false;
    std::vector<std::pair<int, QString>> reports;

    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        // No other interface is offered; the out pointer is cleared so that a caller does not keep
        // a stale one.
        if (ppv)
            *ppv = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void SetTitle(const char16_t* t) override { calls << QStringLiteral("title:") + QString::fromUtf16(t); }
    void SetMessageLineCount(int n) override { calls << QStringLiteral("lines:%1").arg(n); }
    void SetMessageLine(int line, const char16_t* t) override
    {
        calls << QStringLiteral("line%1:").arg(line) + QString::fromUtf16(t);
    }
    void SetPercent(int p, bool* stop) override
    {
        percents.push_back(p);
        // The flag is raised and never lowered here, and a call that passes no flag is still
        // recorded.
        if (stop && stopNow)
            *stop = true;
    }
    void AddReportLine(int kind, const char16_t* t) override { reports.emplace_back(kind, QString::fromUtf16(t)); }
    void Begin() override { calls << QStringLiteral("begin"); }
    void End() override { calls << QStringLiteral("end"); }
    void Suspend() override {}
    void Resume() override {}
    void SetMarquee(bool) override {}
    bool GetMarquee() override { return false; }
    bool IsHidden() override { return false; }
};
