#pragma once
// Create and delete commands of raster images. While the image is out of the drawing the command
// holds one reference on its picture. A new image goes under every other entity; one that comes
// back takes its former place.

#include "document/CmdEntity/CUCmd_EntityBase.h"

#include <QByteArray>

struct CUCmd_Image_CreateEntity_Params {
    CCadManager* CadManager = nullptr;
    QString Name;
    QString Code;
    QString FileName;
    uint32_t Layer = 0;
    gcIMAGEPARAMS2 Params;
    uint32_t Flags = 0;
    uint8_t FlagByte = 0;
    int32_t UserValue = 0;
};

class CUCmd_Image_Base : public CUCmd_EntityBase {
public:
    ~CUCmd_Image_Base() override;
    bool OnDiscard() override;

protected:
    CUCmd_Image_Base(CCadManager* mgr, bool create) : CUCmd_EntityBase(mgr, create) {}
    bool Rebuild() override;
    bool CaptureAndDelete() override;

    QString m_FileName;
    gcIMAGEPARAMS2 m_Params; // its image object: one reference held by the command
    uint32_t m_Flags = 0;
    uint8_t m_FlagByte = 0;
    uint32_t m_DrawFlags = 0;
    QByteArray m_Transparency;
};

class CUCmd_Image_CreateEntity : public CUCmd_Image_Base {
public:
    explicit CUCmd_Image_CreateEntity(const CUCmd_Image_CreateEntity_Params& p);
};

class CUCmd_Image_DeleteEntity : public CUCmd_Image_Base {
public:
    explicit CUCmd_Image_DeleteEntity(CCadEntity* image);
};

// Gives an image a new placement; undo swaps the former one back.
class CUCmd_Image_ChangeGeoRef : public CCmdEntityPerformer {
public:
    CUCmd_Image_ChangeGeoRef(CCadEntity* image, const gcIMAGEPARAMS2& params);
    ~CUCmd_Image_ChangeGeoRef() override;
    uint32_t GetEntity() const override { return m_EUID; }
    bool OnDiscard() override;

protected:
    bool DoExecute() override { return Swap(); }
    bool DoUndo() override { return Swap(); }

private:
    bool Swap();
    uint32_t m_EUID = 0;
    gcIMAGEPARAMS2 m_Params; // its image object: one reference held by the command
    CCadManager* m_Mgr = nullptr;
};
