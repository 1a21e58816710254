#pragma once
#include "platform/cadengine/CadEntity.h"

class CFont;

class CEntityText : public CCadEntity {
public:
    explicit CEntityText(CCadManager* mgr) : CCadEntity(mgr) {}
    ~CEntityText() override;
    ECadObjType GetObjectID() const override { return ECadObjType::Text; }

    double GetX() const { return m_X; }
    double GetY() const { return m_Y; }
    void GetXYZ(double& x, double& y, double& z) const
    {
        x = m_X;
        y = m_Y;
        z = m_Z;
    }
    void SetXYZ(double x, double y, double z);

    void SetText(const QString& t)
    {
        m_Text = t;
        GeometryChanged();
    }
    // The text as stored, "[field]" placeholders included.
    const QString& GetUnparsedText() const { return m_Text; }
    // The text with each field of the label composer ("[Codice]", "[Quota]", "[Area]", ... any
    // case) replaced by the parent's value: code, name (also "[Descrizione]"), layer, a point's
    // typology ("[Tipo]") and annotations ("[Note]"), the reference point's east, north and
    // elevation, a closed polyline's or circle's area and perimeter, a polyline's or arc's length,
    // a polyline's vertex count, an arc's radius; numbers in the number manager's units and
    // decimals. A value that is undefined or does not apply to the parent's kind is empty; other
    // bracketed texts stay as they are. Without a parent the text is returned unchanged.
    QString GetParsedText() const;
    // Escapement in tenths of a degree.
    uint16_t GetEscapement() const { return m_Escapement; }
    void SetEscapement(uint16_t e)
    {
        m_Escapement = e;
        GeometryChanged();
    }
    CFont* GetFont() const { return m_Font; }
    void SetFont(CFont* f)
    {
        m_Font = f;
        GeometryChanged();
    }
    gcFONTSIZEINMICRONS GetFontSize() const { return m_FontSize; }
    void SetFontSize(gcFONTSIZEINMICRONS s)
    {
        m_FontSize = s;
        GeometryChanged();
    }
    uint32_t GetTextAlign() const { return m_Align; }
    void SetTextAlign(uint32_t a)
    {
        m_Align = a;
        GeometryChanged();
    }
    // Text flags: dynamic placement (a label's position and angle follow its parent; set, it is
    // written with bit 0x04 beside it) and an opaque background.
    static constexpr uint32_t kFlagDynamicPlacement = 0x20, kFlagsDynamicPlacementSet = 0x24, kFlagOpaque = 0x40;
    uint32_t GetTextFlags() const { return m_TextFlags; }
    void SetTextFlags(uint32_t f) { m_TextFlags = f; }
    uint8_t GetPublicFlags() const { return m_PublicFlags; }
    void SetPublicFlags(uint8_t f) { m_PublicFlags = f; }

    // The entity this text labels, or null.
    CBaseEntity* GetParent() const { return m_Parent; }
    // Makes this text a label of `parent` (null breaks the link).
    void SetParent(CBaseEntity* parent);
    // As SetParent, at a place among the parent's labels (past the end: last).
    void SetParent(CBaseEntity* parent, int position);

    // The text's box as drawn, corners counter-clockwise from the lower left (before rotation),
    // in drawing units: the height is the font size on paper at the manager's text scale, the
    // width an advance of kAdvance heights a character (the view narrows a wider font to it).
    // Alignment: bits 0-1 horizontal (0 left, 2 centre, 1 right), bits 4-5 vertical (0 baseline,
    // 16 middle, 32 top). False when the text has no usable position or size.
    bool GetTextBox(T_POINT2D corners[4], double* height = nullptr, double* width = nullptr) const;
    // Height in drawing units.
    double GetHeightReal() const;
    static constexpr double kAdvance = 0.62;
    static constexpr double kDescent = 0.22;
    bool GetExtents(double& minX, double& minY, double& maxX, double& maxY) const override;
    bool GetReferencePoint(double& x, double& y, double& z) const override;
    bool EngineGetProperty(int32_t id, SPropertyValue& out) override;
    bool EngineSetProperty(int32_t id, const SPropertyValue& value) override;
    void SaveData(CCadStreamWriter& w) const override;
    bool LoadData(CCadStreamReader& r) override;
    void ResolveLinks() override;

private:
    friend class CBaseEntity;
    double m_X = UNDEFINED_REAL;
    double m_Y = UNDEFINED_REAL;
    double m_Z = UNDEFINED_REAL;
    QString m_Text;
    CFont* m_Font = nullptr;
    CBaseEntity* m_Parent = nullptr;
    gcFONTSIZEINMICRONS m_FontSize = 2000.0f;
    uint32_t m_Align = 0;
    uint32_t m_TextFlags = 0;
    uint16_t m_Escapement = 0;
    uint8_t m_PublicFlags = 0;
    uint32_t m_PendingParent = 0;
};

// Escapement (tenths of a degree) <-> radians, rounded to the nearest tenth.
uint16_t EscapementFromRadians(double rad);
double RadiansFromEscapement(uint16_t esc);
