/*
 * Keeps a layer's display attributes, while membership lies with the entities: selecting a layer's
 * contents means asking each entity of the drawing which layer it is on. Constructing a layer with
 * a manager also enters it in that manager's layer list, through the base class. Of the setters
 * here, SetVisible alone tells the manager that what is shown has changed; the others just store
 * their value.
 */
#pragma once
#include "platform/cadengine/CadListObject.h"

class CLayer : public CCadListObject {
public:
    // `list` is always 5 (layers); kept for the callers' form.
    CLayer(CCadManager* mgr, int list = 5) : CCadListObject(mgr, EObjectList::Layers) { (void)list; }
    ECadObjType GetObjectID() const override { return ECadObjType::Layer; }

    tagCOLORSTRUCT GetColor() const { return m_Color; }
    void SetColor(const tagCOLORSTRUCT& c) { m_Color = c; }
    gcTHICKNESSINMICRONS GetPenThick() const { return m_PenThick; }
    void SetPenThick(gcTHICKNESSINMICRONS t) { m_PenThick = t; }
    bool IsVisible() const { return m_Visible; }
    void SetVisible(bool v);
    bool IsFrozen() const { return m_Frozen; }
    void SetFrozen(bool v) { m_Frozen = v; }
    bool IsPrintable() const { return m_Printable; }
    void SetPrintable(bool v) { m_Printable = v; }
    // A layer of referenced (external) data.
    bool IsRef() const { return m_Ref; }
    void SetRef(bool v) { m_Ref = v; }
    bool IsSystemLayer() const { return GetEUID() == gcEUID_SYSTEMLAYER; }
    // Selects / unselects the entities on this layer (pick mask filter).
    void SelectAll(EPickMask filter = EPickMask::All);
    void UnselectAll(EPickMask filter = EPickMask::All);

    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    // These defaults match what FindOrCreateLayer sets explicitly, so change both together.
    tagCOLORSTRUCT m_Color = tagCOLORSTRUCT::Palette(7);
    gcTHICKNESSINMICRONS m_PenThick = 100.0f;
    bool m_Visible = true;
    bool m_Frozen = false;
    bool m_Printable = true;
    bool m_Ref = false;
};
