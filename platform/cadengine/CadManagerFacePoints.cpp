// The plug-in face's point creation: what a document driver needs to bring points in.

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadManagerFace.h"
#include "platform/cadengine/EntityPoint.h"

#include <cmath>

HRESULT CCadManagerFace::IAddPoint(double x, double y, double z, const char16_t* code, const char16_t* name,
                                   uint32_t* euid)
{
    if (euid)
        *euid = 0;
    if (!code || !*code || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return E_INVALIDARG;
    CEntityPoint* p =
        m_Manager->AddImportedPoint(x, y, z, QString::fromUtf16(code), name ? QString::fromUtf16(name) : QString());
    if (euid)
        *euid = p->GetEUID();
    return S_OK;
}
