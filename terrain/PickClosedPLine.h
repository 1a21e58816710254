#pragma once
// The perimeter pick of the terrain dialogs: says 21200 on the information line, asks for a
// polyline and answers it when it is a closed one; null when the pick is cancelled or hits
// anything else.

#include "app/core/LangSupport.h"
#include "document/IInOutManager.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"

inline CEntityPLine* PickClosedPLine(IInOutManager* inOut, CCadManager* manager)
{
    if (!inOut || !manager)
        return nullptr;
    const std::u16string prompt = LoadLangString(21200).toStdU16String();
    inOut->ShowMessage(prompt.c_str());
    uint32_t euid = 0;
    if (inOut->GetPolyline(&euid) != 1)
        return nullptr;
    CBaseEntity* e = manager->FindEntityByEUID(euid);
    if (!e || e->GetObjectID() != ECadObjType::PLine)
        return nullptr;
    auto* pline = static_cast<CEntityPLine*>(e);
    return pline->IsClosed() ? pline : nullptr;
}
