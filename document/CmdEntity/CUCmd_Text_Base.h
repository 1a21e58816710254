#pragma once
// Create and delete commands of texts. A text that labels another entity is attached to it again,
// at its former place among the entity's labels, when it comes back; the parent may be built by a
// command of the same group, whose entity is asked for at every run.

#include "document/CmdEntity/CUCmd_EntityBase.h"

struct CUCmd_Text_CreateEntity_Params {
    CCmdEntityPerformer* ParentCommand = nullptr;
    CCadManager* CadManager = nullptr;
    QString Name;
    QString Code;
    QString Text;
    double X = UNDEFINED_REAL; // offsets from the parent when there is one
    double Y = UNDEFINED_REAL;
    double Z = UNDEFINED_REAL;
    tagCOLORSTRUCT Color = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER);
    uint16_t Escapement = 0;
    gcFONTSIZEINMICRONS FontSize = 2000.0f; // negative: the engine's default
    uint32_t Alignment = 0;
    uint32_t TextFlags = 0;
    uint32_t Font = 0;
    uint32_t Layer = 0;
    uint32_t Parent = 0;
    bool Select = false;
    int32_t UserValue = 0;
};

class CUCmd_Text_Base : public CUCmd_EntityBase {
public:
    // The label byte of the text (1 unless a builder clears it).
    void SetLabelFlag(bool on) { m_TextFlag = on ? 1 : 0; }

protected:
    CUCmd_Text_Base(CCadManager* mgr, bool create) : CUCmd_EntityBase(mgr, create) {}
    bool Rebuild() override;
    bool CaptureAndDelete() override;

    QString m_Text;
    double m_X = UNDEFINED_REAL;
    double m_Y = UNDEFINED_REAL;
    double m_Z = UNDEFINED_REAL;
    uint16_t m_Escapement = 0;
    uint32_t m_Font = 0;
    gcFONTSIZEINMICRONS m_FontSize = 2000.0f;
    uint32_t m_Alignment = 0;
    uint32_t m_TextFlags = 0;
    uint32_t m_Parent = 0;
    int m_LabelPosition = -1;
    CCmdEntityPerformer* m_ParentCommand = nullptr; // same group, runs first
    uint8_t m_TextFlag = 1;
    bool m_Relative = false; // X, Y, Z are offsets from the parent until the text is first built
};

class CUCmd_Text_CreateEntity : public CUCmd_Text_Base {
public:
    explicit CUCmd_Text_CreateEntity(const CUCmd_Text_CreateEntity_Params& p);
};

class CUCmd_Text_DeleteEntity : public CUCmd_Text_Base {
public:
    explicit CUCmd_Text_DeleteEntity(CCadEntity* text);
};
