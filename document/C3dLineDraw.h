#pragma once
// Collects the slope barbs the advanced calculations draw: each segment's two ends into the ghost
// polyline, coloured by its kind (1 cut, any other fill), then a separator vertex so that the
// one polyline draws as separate strokes. Kind 2 and the flag bits 0x33000000 are dropped. Not
// counted: its user makes and deletes it, and sets and takes back the ghost.

#include "platform/cadengine/CadTypes.h"
#include "platform/geometry/I3dLineDraw.h"

class CCadManager;
class CGhostPLine;

class C3dLineDraw final : public I3dLineDraw {
public:
    C3dLineDraw(CCadManager* manager, tagCOLORSTRUCT fillColor, tagCOLORSTRUCT cutColor)
        : m_Manager(manager), m_FillColor(fillColor), m_CutColor(cutColor)
    {
    }

    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        if (ppv)
            *ppv = nullptr;
        return 0;
    }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    int32_t Reserved(const uint32_t (&)[25]) override { return 0; }
    bool DrawLine(double x1, double y1, double z1, double x2, double y2, double z2, uint32_t flags) override;

    void SetGhost(CGhostPLine* ghost) { m_Ghost = ghost; }
    CGhostPLine* GetGhost() const { return m_Ghost; }

private:
    CGhostPLine* m_Ghost = nullptr;
    CCadManager* m_Manager;
    tagCOLORSTRUCT m_FillColor;
    tagCOLORSTRUCT m_CutColor;
};
