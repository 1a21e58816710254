#include "platform/numbers/RealValue.h"
#include "platform/fieldbook/FieldBook.h"

#include <QString>

#include <map>
#include <mutex>

namespace {
class CFBPoint final : public TComObject<IFBPoint> {
public:
    int32_t GetStatus() override { return m_status; }
    int32_t GetQuality() override { return m_quality; }
    HRESULT SetQuality(int32_t q) override
    {
        m_quality = q;
        return S_OK;
    }
    uint32_t GetFlags() override { return m_flags; }
    HRESULT SetFlags(uint32_t flags, uint32_t mask) override
    {
        m_flags = (m_flags & ~mask) | (flags & mask);
        return S_OK;
    }
    HRESULT GetPlaniFiducial(double* e, double* n) override
    {
        if (!e || !n)
            return E_POINTER;
        *e = m_planiE;
        *n = m_planiN;
        return S_OK;
    }
    HRESULT SetPlaniFiducial(double e, double n) override
    {
        m_planiE = e;
        m_planiN = n;
        return S_OK;
    }
    double GetAltiFiducial() override { return m_altiZ; }
    HRESULT SetAltiFiducial(double z) override
    {
        m_altiZ = z;
        return S_OK;
    }
    int32_t GetPlaniReliability() override { return m_planiRel; }
    HRESULT SetPlaniReliability(int32_t r) override
    {
        m_planiRel = r;
        return S_OK;
    }
    int32_t GetAltiReliability() override { return m_altiRel; }
    HRESULT SetAltiReliability(int32_t r) override
    {
        m_altiRel = r;
        return S_OK;
    }
    HRESULT GetComment(CLWideStr* out) override
    {
        if (!out)
            return E_POINTER;
        out->Assign(std::u16string_view(m_comment));
        return S_OK;
    }
    HRESULT SetComment(const char16_t* text) override
    {
        m_comment = text ? text : u"";
        return S_OK;
    }
    bool PointListFilter() override { return m_listFilter; }

    int32_t m_status = 0;
    bool m_listFilter = true;

private:
    int32_t m_quality = 0;
    uint32_t m_flags = 0;
    double m_planiE = UNDEFINED_REAL, m_planiN = UNDEFINED_REAL, m_altiZ = UNDEFINED_REAL;
    int32_t m_planiRel = 0, m_altiRel = 0;
    std::u16string m_comment;
};

struct TStore {
    std::mutex lock;
    std::map<uint32_t, TSmartRef<CFBPoint>> points;
};

TStore& Store()
{
    static TStore store;
    return store;
}
} // namespace

IUnknown* fbInterfaceFromUID(uint32_t uid)
{
    if (!uid)
        return nullptr;
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.points.find(uid);
    if (it == s.points.end())
        return nullptr;
    IUnknown* u = static_cast<IFBPoint*>(it->second.Get());
    u->AddRef();
    return u;
}

TSmartRef<IFBPoint> fbPointFromUID(uint32_t uid)
{
    auto unknown = TSmartRef<IUnknown>::Adopt(fbInterfaceFromUID(uid));
    if (!unknown)
        return {};
    TSmartRef<IFBPoint> point;
    if (FAILED(unknown->QueryInterface(IFBPoint::iid, reinterpret_cast<void**>(point.Put()))))
        return {};
    return point;
}

TSmartRef<IFBPoint> fbCreatePoint(uint32_t uid)
{
    if (!uid)
        return {};
    auto point = TSmartRef<CFBPoint>::Adopt(new CFBPoint);
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.points[uid] = point;
    return TSmartRef<IFBPoint>(point.Get());
}

void fbRemoveUID(uint32_t uid)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.points.erase(uid);
}

void fbClearAll()
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.points.clear();
}

void fbSetPointState(uint32_t uid, int32_t status, bool listFilter)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.points.find(uid);
    if (it == s.points.end())
        return;
    it->second->m_status = status;
    it->second->m_listFilter = listFilter;
}
