// The plug-in face's point creation: what a document driver needs to bring points in.

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadManagerFace.h"
#include "platform/cadengine/EntityPoint.h"

#include <cmath>
#include <string>

HRESULT CCadManagerFace::IAddPoint(double x, double y, double z, const char16_t* code, const char16_t* name,
                                   uint32_t* euid)
{
    if (euid)
        *euid = 0;
    if (!code || !*code || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return E_INVALIDARG;
    // The code is copied into the point: read in place. The name is kept: shared with the
    // previous point's when it is the same text.
    const QString codeText =
        QString::fromRawData(reinterpret_cast<const QChar*>(code), qsizetype(std::char_traits<char16_t>::length(code)));
    if (!name || !*name)
        m_LastName.clear();
    else if (QStringView(name) != m_LastName)
        m_LastName = QString::fromUtf16(name);
    CEntityPoint* p = m_Manager->AddImportedPoint(x, y, z, codeText, m_LastName);
    if (euid)
        *euid = p->GetEUID();
    return S_OK;
}

HRESULT CCadManagerFace::IAddPointWithValue(double x, double y, double z, const char16_t* code, const char16_t* name,
                                            const char16_t* codeValue, uint32_t* euid)
{
    uint32_t made = 0;
    const HRESULT hr = IAddPoint(x, y, z, code, name, &made);
    if (euid)
        *euid = made;
    if (FAILED(hr))
        return hr;
    if (codeValue && *codeValue)
        if (auto* p = dynamic_cast<CEntityPoint*>(m_Manager->FindEntityByEUID(made)))
            p->SetPCodeValue(QString::fromUtf16(codeValue));
    return S_OK;
}

HRESULT CCadManagerFace::IBeginDuplicateList()
{
    m_Manager->PDupList_Begin();
    return S_OK;
}

HRESULT CCadManagerFace::IEndDuplicateList()
{
    m_Manager->PDupList_End();
    return S_OK;
}

int32_t CCadManagerFace::IGetDuplicateCount()
{
    // A caller asks once its points are in: those waiting for a code take it now.
    m_Manager->PDupList_Settle();
    return m_Manager->PDupList_GetCount();
}

HRESULT CCadManagerFace::IGetDuplicate(int32_t index, CLWideStr* existingCode, CLWideStr* newCode)
{
    if (index < 0 || index >= m_Manager->PDupList_GetCount())
        return E_INVALIDARG;
    const CEntityPoint* met = m_Manager->PDupList_GetExistPoint(index);
    const CEntityPoint* made = m_Manager->PDupList_GetDupPoint(index);
    if (!met || !made)
        return E_FAIL;
    if (existingCode)
        existingCode->Assign(met->GetCode());
    if (newCode)
        newCode->Assign(made->GetCode());
    return S_OK;
}

HRESULT CCadManagerFace::IRemoveEntity(uint32_t euid)
{
    CBaseEntity* e = euid ? m_Manager->FindEntityByEUID(euid) : nullptr;
    if (!e)
        return E_FAIL;
    delete e;
    return S_OK;
}
