/*
 * Keeps a growing list of 3D points behind a reference-counted interface, addressed by position
 * from 0. Adding and inserting also pass the elevation through one filter that raises the highest
 * value seen. Removing a point leaves that value as it is; only Clear sets it back. A bad index
 * answers E_INVALIDARG and changes nothing.
 */
#include "platform/tin/CalcVertexInterface.h"

#include <cmath>

HRESULT CCalcVertexInterface::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IUnknown::iid || riid == ICalcVertexInterface::iid) {
        *ppv = static_cast<ICalcVertexInterface*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

// Creation leaves the count at 0, so a Release without an earlier AddRef gives -1 and deletes the
// object too.
uint32_t CCalcVertexInterface::Release()
{
    const int32_t n = --m_Refs;
    if (n <= 0) {
        delete this;
        return 0;
    }
    return uint32_t(n);
}

HRESULT CCalcVertexInterface::GetVertex(int32_t index, double* x, double* y, double* z)
{
    if (index < 0 || size_t(index) >= m_Points.size())
        return E_INVALIDARG;
    const SPoint& p = m_Points[size_t(index)];
    if (x)
        *x = p.X;
    if (y)
        *y = p.Y;
    if (z)
        *z = p.Z;
    return S_OK;
}

void CCalcVertexInterface::NoteZ(double z)
{
    // Beyond 1e45 the section says "outside the model": not an elevation.
    if (std::isfinite(z) && std::fabs(z) < 1e45 && z > m_MaxZ)
        m_MaxZ = z;
}

HRESULT CCalcVertexInterface::AddVertex(double x, double y, double z)
{
    m_Points.push_back({x, y, z});
    NoteZ(z);
    return S_OK;
}

HRESULT CCalcVertexInterface::InsertVertex(int32_t index, double x, double y, double z)
{
    // An index equal to the count is accepted and appends.
    if (index < 0 || size_t(index) > m_Points.size())
        return E_INVALIDARG;
    m_Points.insert(m_Points.begin() + index, SPoint{x, y, z});
    NoteZ(z);
    return S_OK;
}

HRESULT CCalcVertexInterface::RemoveVertex(int32_t index)
{
    if (index < 0 || size_t(index) >= m_Points.size())
        return E_INVALIDARG;
    m_Points.erase(m_Points.begin() + index);
    return S_OK;
}

void CCalcVertexInterface::Clear()
{
    m_Points.clear();
    m_MaxZ = -1.7976931348623157e308;
}
