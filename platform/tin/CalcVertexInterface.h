#pragma once
// The program's collector of profile points: a TIN's section writes the points along a line
// here, in order.

#include "platform/com/Unknown.h"
#include "platform/tin/ICalcVertexInterface.h"

#include <atomic>
#include <vector>

class CCalcVertexInterface : public ICalcVertexInterface {
public:
    struct SPoint {
        double X, Y, Z;
    };

    // Counted from 0: the creator takes the first reference with AddRef.
    CCalcVertexInterface() = default;
    virtual ~CCalcVertexInterface() = default;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return uint32_t(++m_Refs); }
    uint32_t Release() override;

    int32_t GetCount() override { return int32_t(m_Points.size()); }
    HRESULT GetVertex(int32_t index, double* x, double* y, double* z) override;
    HRESULT AddVertex(double x, double y, double z) override;
    HRESULT InsertVertex(int32_t index, double x, double y, double z) override;
    HRESULT RemoveVertex(int32_t index) override;

    const std::vector<SPoint>& Points() const { return m_Points; }
    // The highest defined elevation received; minus the largest double before any.
    double GetMaxZ() const { return m_MaxZ; }
    void Clear();

private:
    void NoteZ(double z);

    std::atomic<int32_t> m_Refs{0};
    std::vector<SPoint> m_Points;
    double m_MaxZ = -1.7976931348623157e308;
};
