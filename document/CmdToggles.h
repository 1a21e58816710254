#pragma once
// Small undoable commands that change one attribute of an engine object. Most are toggles: each
// run swaps the stored value with the object's current one, so undo is the same swap and redo
// runs it again. Objects are kept by EUID (vertices by their unique id) and looked up again at
// every step: an address may belong to another object by the time the step runs.

#include "document/CmdEntity/CommandBlocks.h"
#include "document/CmdEntityPerformer.h"
#include "platform/cadengine/SVertex.h"

#include <QString>

class CCadManager;
class CCadEntity;
class CEntityPLine;
class CLayer;
class CFont;

class CCmdInvertVertexOrder : public CCmdEntityPerformer {
public:
    CCmdInvertVertexOrder(CCadManager* manager, CEntityPLine* pline);
    uint32_t GetEntity() const override { return m_EUID; }

protected:
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }

private:
    CCadManager* m_Manager;
    uint32_t m_EUID;
};

class CCmdSetLayer : public TCommandPerformer {
public:
    CCmdSetLayer(CLayer* layer, uint32_t flags, const char* name);
    // The values the layer takes (all six are set by the caller).
    void SetName(const QString& name) { m_Name = name; }
    void SetColor(const tagCOLORSTRUCT& c) { m_Color = c; }
    void SetPenThick(gcTHICKNESSINMICRONS t) { m_PenThick = t; }
    void SetVisible(bool v) { m_Visible = v; }
    void SetFrozen(bool v) { m_Frozen = v; }
    void SetPrintable(bool v) { m_Printable = v; }

protected:
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }

private:
    CCadManager* m_Manager = nullptr;
    uint32_t m_EUID = 0;
    QString m_Name;
    tagCOLORSTRUCT m_Color;
    gcTHICKNESSINMICRONS m_PenThick = 100.0f;
    bool m_Visible = true;
    bool m_Frozen = false;
    bool m_Printable = true;
};

class CCmdSetFont : public TCommandPerformer {
public:
    CCmdSetFont(CFont* font, uint32_t flags, const char16_t* name);
    void SetName(const QString& name) { m_Name = name; }
    void SetFaceName(const QString& face) { m_Face = face; }
    // The three switches in the order the font's parameters take them.
    void SetFirstParamFlag(bool v) { m_Flags[0] = v; }
    void SetSecondParamFlag(bool v) { m_Flags[1] = v; }
    void SetThirdParamFlag(bool v) { m_Flags[2] = v; }
    void SetScaleRef(double s) { m_ScaleRef = s; }

protected:
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }

private:
    CCadManager* m_Manager = nullptr;
    uint32_t m_EUID = 0;
    QString m_Name;
    QString m_Face;
    bool m_Flags[3] = {};
    double m_ScaleRef = 1.0;
};

// Moves a point (CCmdPointSetPosition) or a text (CCmdTextSetPosition) to x, y, z.
class CCmdPointSetPosition : public CCmdEntityPerformer, public TPooledCommand {
public:
    CCmdPointSetPosition(CCadEntity* point, double x, double y, double z);
    uint32_t GetEntity() const override { return m_EUID; }

protected:
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }
    virtual bool Swap(CCadEntity* e);

    uint32_t m_EUID = 0;
    double m_X, m_Y, m_Z;
    CCadManager* m_Manager = nullptr;
};

class CCmdTextSetPosition : public CCmdPointSetPosition {
public:
    using CCmdPointSetPosition::CCmdPointSetPosition;

protected:
    bool Swap(CCadEntity* e) override;
};

// Moves a polyline vertex and optionally links it to a point; undo puts it back and links it
// again to the point it followed before.
class CCmdSetVertexCoord : public CCmdEntityPerformer, public TPooledCommand {
public:
    CCmdSetVertexCoord(CCadManager* manager, const SVertex& vertex, CCadEntity* pointToLink, double x, double y,
                       double z);
    uint32_t GetEntity() const override { return m_PLineEUID; }

protected:
    bool DoExecute() override;
    bool DoUndo() override;

private:
    bool Write(double x, double y, double z, uint32_t linkEUID);

    CCadManager* m_Manager;
    gcUNIQUEID m_VertexUID = 0;
    uint32_t m_PLineEUID = 0;
    uint32_t m_LinkedBeforeEUID = 0;
    uint32_t m_LinkEUID = 0;
    double m_X, m_Y, m_Z;
    double m_OldX = UNDEFINED_REAL, m_OldY = UNDEFINED_REAL, m_OldZ = UNDEFINED_REAL;
};

// Swaps the two data words of a polyline vertex, or (the colour form) the colour of the segment
// that ends at the vertex.
class CCmdSetVertexAttribute : public CCmdEntityPerformer {
public:
    CCmdSetVertexAttribute(CCadManager* manager, const SVertex& vertex, uint32_t data1, uint32_t data2);
    CCmdSetVertexAttribute(CCadManager* manager, const SVertex& vertex, const tagCOLORSTRUCT& colour);
    uint32_t GetEntity() const override { return m_PLineEUID; }

protected:
    bool DoExecute() override;
    bool DoUndo() override { return DoExecute(); }

private:
    CCadManager* m_Manager;
    gcUNIQUEID m_VertexUID = 0;
    uint32_t m_PLineEUID = 0;
    uint32_t m_Data1 = 0, m_Data2 = 0;
    bool m_ColourForm = false;
    tagCOLORSTRUCT m_Colour{};
};

class CCmdSetTextEscapement : public CCmdEntityPerformer {
public:
    CCmdSetTextEscapement(CCadEntity* text, uint16_t escapement);
    uint32_t GetEntity() const override { return m_EUID; }

protected:
    bool DoExecute() override;
    bool DoUndo() override;

private:
    uint32_t m_EUID = 0;
    uint16_t m_New;
    uint16_t m_Old = 0;
    CCadManager* m_Manager = nullptr;
};

// Moves one point (row, column) of an image correction grid.
class CCmdImageCorrRefGridEditGridPt : public CCmdEntityPerformer {
public:
    CCmdImageCorrRefGridEditGridPt(CCadManager* manager, CCadEntity* grid, int row, int col, const T_POINT2D& pt);
    uint32_t GetEntity() const override { return m_EUID; }

protected:
    bool DoExecute() override;
    bool DoUndo() override;

private:
    uint32_t m_EUID = 0;
    int m_Row, m_Col;
    T_POINT2D m_New;
    T_POINT2D m_Old{};
    CCadManager* m_Manager;
};
