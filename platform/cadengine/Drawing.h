/*
 * Keeps three on/off states of a drawing, hidden, locked and not printed, all off at first, and
 * overrides the stream calls that save and load the object.
 */
#pragma once
#include "platform/cadengine/CadListObject.h"

// A named drawing ("Libretto", "EstrattoDiMappa", "Proposta"); entities belong to one or none.
class CDrawing : public CCadListObject {
public:
    // The list argument is ignored: whatever number a caller passes, the base receives
    // EObjectList::Drawings.
    CDrawing(CCadManager* mgr, int list = 6) : CCadListObject(mgr, EObjectList::Drawings) { (void)list; }
    ECadObjType GetObjectID() const override { return ECadObjType::Drawing; }
    bool IsHidden() const { return m_Hidden; }
    void SetHidden(bool v);
    bool IsLocked() const { return m_Locked; }
    void SetLocked(bool v) { m_Locked = v; }
    bool IsDontPrint() const { return m_DontPrint; }
    void SetDontPrint(bool v) { m_DontPrint = v; }

    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    bool m_Hidden = false;
    bool m_Locked = false;
    bool m_DontPrint = false;
};
