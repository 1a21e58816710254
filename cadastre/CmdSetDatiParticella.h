#pragma once
// Undoable write of a parcel's whole register data: each run writes the held record and keeps the
// one the parcel had, so undo gives back the earlier data; a parcel that had none has none again.
// The parcel is held by EUID.

#include "cadastre/ParcelData.h"
#include "document/CommandPerformer.h"

class CCadManager;
class CCadEntity;

class CCmdSetDatiParticella : public TCommandPerformer {
public:
    CCmdSetDatiParticella(CCadEntity* entity, const SDatiParticellaCatasto& data);

protected:
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }

private:
    uint32_t m_Parcel = 0;
    CCadManager* m_Manager = nullptr;
    SDatiParticellaCatasto m_Data;
    bool m_HasData = true; // false: the run takes the values away
};
