#pragma once
#include "platform/cadengine/CadEntity.h"

#include <QByteArray>

// A raster image placed by its gcIMAGEPARAMS2 record; the pixels belong to the raster layer.
class CEntityImage : public CCadEntity {
public:
    explicit CEntityImage(CCadManager* mgr) : CCadEntity(mgr) {}
    ~CEntityImage() override; // gives its picture's reference back
    ECadObjType GetObjectID() const override { return ECadObjType::Image; }

    enum : uint32_t { FlagHidden = 0x1, FlagBordersOnly = 0x2, FlagLocked = 0x4 };

    // The placement; its image object is the entity's (take a reference to keep it).
    void GetParamsEx(gcIMAGEPARAMS2* p) const;
    // The entity takes a reference of its own on the record's image object.
    void SetParamsEx(const gcIMAGEPARAMS2* p);
    // The image object with one reference for the caller; 0 when the entity has none (an image
    // after a load, until its picture is read again).
    uint32_t GetImage() const;
    // Scale (from 1/scale), angle (from -rotation) of a mode-0 placement.
    void GetParams(double& scaleX, double& scaleY, double& angle) const;
    void GetOrigin(double& x, double& y) const
    {
        x = m_Params.OriginX;
        y = m_Params.OriginY;
    }
    uint32_t GetFlags() const { return m_ImgFlags; }
    void SetFlags(uint32_t f)
    {
        m_ImgFlags = f;
        GeometryChanged();
    }
    uint8_t GetDisplayByte() const { return m_Display; }
    void SetDisplayByte(uint8_t b) { m_Display = b; }
    uint32_t GetDrawFlags() const { return m_DrawFlags; }
    void SetDrawFlags(uint32_t f)
    {
        m_DrawFlags = f;
        GeometryChanged();
    }
    const QString& GetFileName() const { return m_FileName; }
    void SetFileName(const QString& f) { m_FileName = f; }
    // Pixel size, set by whoever loads the image; 0 when unknown. The size on paper follows at
    // the default resolution unless the picture gives its own.
    void SetPixelSize(int w, int h);
    int GetPixelWidth() const { return m_PixW; }
    int GetPixelHeight() const { return m_PixH; }
    // Transparency settings, kept whole as the raster layer defines them.
    const QByteArray& GetTransparency() const { return m_Transparency; }
    void SetTransparency(const QByteArray& t) { m_Transparency = t; }

    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool EngineGetProperty(int32_t id, SPropertyValue& out) override;
    bool EngineSetProperty(int32_t id, const SPropertyValue& value) override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;

private:
    gcIMAGEPARAMS2 m_Params;
    QString m_FileName;
    QByteArray m_Transparency;
    uint32_t m_ImgFlags = 0;
    uint32_t m_DrawFlags = 0;
    int32_t m_PixW = 0;
    int32_t m_PixH = 0;
    uint8_t m_Display = 0;
};
