#pragma once
// Undoable change of a parcel's building flag: each run writes the held flag and keeps the one the
// parcel had, so undo gives the old flag back and redo the new one. The parcel is held by EUID.

#include "document/CommandPerformer.h"

#include <cstdint>

class CCadManager;
class CCadEntity;

class CCmdSetFabbricato : public TCommandPerformer {
public:
    CCmdSetFabbricato(CCadEntity* entity, bool value);
    uint32_t GetParcel() const { return m_Parcel; }

protected:
    // False when the parcel is gone or is not a polyline.
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }

private:
    uint32_t m_Parcel = 0;
    bool m_Value = false;
    CCadManager* m_Manager = nullptr;
};
