/*
 * Builds a text from stored values and takes a present one apart into those same values, so that
 * creating and deleting share both steps. The creating constructor fills the values from its
 * record; the deleting one keeps little more than the EUID, because CaptureAndDelete reads the
 * rest just before it destroys the text. Rebuild gives the text its identity first, then its
 * looks, its parent and its position, and closes with the shared finishing step. Font and parent
 * are looked up at each build, and one that is gone is simply left out.
 */
#include "document/CmdEntity/CUCmd_Text_Base.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/Font.h"
#include "platform/numbers/RealValue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The midpoint of a polyline's middle side (of a line, its one side) and that side's angle,
// turned so that the text reads from left to right. False for a polyline without a side.
bool MiddleSide(const CEntityPLine& pline, double& x, double& y, double& z, double& angle)
{
    const int n = pline.GetVertexCount();
    const int sides = pline.IsClosed() ? n : n - 1;
    if (n < 2 || sides < 1)
        return false;
    // With an even number of sides the earlier of the two middle ones is taken: 3 sides and 4
    // sides both give index 1.
    const int i = (sides - 1) / 2;
    const CCadVertex* a = pline.VertexAt(i);
    const CCadVertex* b = pline.VertexAt((i + 1) % n);
    if (!a || !b || !IsUsableReal(a->GetX()) || !IsUsableReal(b->GetX()))
        return false;
    x = (a->GetX() + b->GetX()) / 2;
    y = (a->GetY() + b->GetY()) / 2;
    // A height is averaged only when both ends have one; otherwise it stays undefined and the
    // caller leaves the text's own Z alone.
    z = IsUsableReal(a->GetZ()) && IsUsableReal(b->GetZ()) ? (a->GetZ() + b->GetZ()) / 2 : UNDEFINED_REAL;
    angle = std::atan2(b->GetY() - a->GetY(), b->GetX() - a->GetX());
    // Brings the angle above -90 and up to 90 degrees: 135 becomes -45, and -90 becomes 90. The
    // tolerance makes a vertical side give 90 whichever way it was drawn, despite rounding.
    if (angle > std::numbers::pi / 2 + 1e-12)
        angle -= std::numbers::pi;
    else if (angle <= -std::numbers::pi / 2 + 1e-12)
        angle += std::numbers::pi;
    return true;
}

} // namespace

CUCmd_Text_CreateEntity::CUCmd_Text_CreateEntity(const CUCmd_Text_CreateEntity_Params& p)
    : CUCmd_Text_Base(p.CadManager, true)
{
    m_ParentCommand = p.ParentCommand;
    m_Snap.Name = p.Name;
    m_Snap.Code.Set(p.Code);
    m_Text = p.Text;
    m_X = p.X;
    m_Y = p.Y;
    m_Z = p.Z;
    m_Snap.Color = p.Color;
    m_Escapement = p.Escapement;
    m_FontSize = p.FontSize;
    m_Alignment = p.Alignment;
    m_TextFlags = p.TextFlags;
    m_Font = p.Font;
    m_Snap.Layer = p.Layer;
    m_Parent = p.Parent;
    m_Relative = p.Parent || p.ParentCommand;
    m_Snap.Select = p.Select;
    m_Snap.UserValue = p.UserValue;
}

CUCmd_Text_DeleteEntity::CUCmd_Text_DeleteEntity(CCadEntity* text)
    : CUCmd_Text_Base(text ? text->GetCadManager() : nullptr, false)
{
    // CaptureAndDelete does not read the text flags, so they are taken here while the text is
    // present; Rebuild writes them back.
    m_Snap.EUID = EuidOrZero(text);
    if (text && text->GetObjectID() == ECadObjType::Text)
        m_TextFlags = static_cast<CEntityText*>(text)->GetTextFlags();
}

bool CUCmd_Text_Base::CaptureAndDelete()
{
    auto* t = static_cast<CEntityText*>(m_Snap.Find(ECadObjType::Text));
    if (!t)
        return false;
    m_Snap.Capture(t);
    t->GetXYZ(m_X, m_Y, m_Z);
    m_Text = t->GetUnparsedText();
    m_Escapement = t->GetEscapement();
    m_FontSize = t->GetFontSize();
    m_Alignment = t->GetTextAlign();
    m_Font = EuidOrZero(t->GetFont());
    CBaseEntity* parent = t->GetParent();
    m_Parent = EuidOrZero(parent);
    // Stays -1 when the text has no parent or is not found among the parent's labels.
    m_LabelPosition = -1;
    if (const auto* labels = parent ? parent->Labels() : nullptr) {
        auto it = std::find(labels->begin(), labels->end(), t);
        if (it != labels->end())
            m_LabelPosition = int(it - labels->begin());
    }
    m_TextFlag = t->GetPublicFlags();
    // The coordinates just read are absolute, so the next Rebuild must not add the parent's
    // position to them.
    m_Relative = false;
    delete t;
    return true;
}

bool CUCmd_Text_Base::Rebuild()
{
    CCadManager* mgr = m_Snap.Mgr;
    if (!mgr)
        return false;
    auto* t = new CEntityText(mgr);
    m_Snap.Identify(t);
    m_Snap.ApplyCommon(t);
    t->SetText(m_Text);
    t->SetEscapement(m_Escapement);
    if (m_FontSize >= 0)
        t->SetFontSize(m_FontSize);
    t->SetTextAlign(m_Alignment);
    CBaseEntity* font = m_Font ? mgr->FindEntityByEUID(m_Font) : nullptr;
    if (font && font->GetObjectID() == ECadObjType::Font)
        t->SetFont(static_cast<CFont*>(font));
    if (m_ParentCommand)
        m_Parent = m_ParentCommand->GetEntity();
    CBaseEntity* parent = m_Parent ? mgr->FindEntityByEUID(m_Parent) : nullptr;
    // The parent is attached before the position is worked out, since an offset needs it.
    if (parent && parent != t)
        t->SetParent(parent, m_LabelPosition);
    // An offset of (2, 3) from a parent whose reference point is (100, 50) puts the text at (102,
    // 53). When no parent position can be had, the offsets are used as coordinates unchanged.
    if (m_Relative) {
        // A new label is placed by its offset from where its parent stands.
        // With dynamic placement the label of a line or polyline stands on the midpoint of its
        // middle side, along that side.
        double px = 0, py = 0, pz = 0, angle = 0;
        auto* pline = parent && parent != t && parent->GetObjectID() == ECadObjType::PLine
                          ? static_cast<CEntityPLine*>(parent)
                          : nullptr;
        if ((m_TextFlags & CEntityText::kFlagDynamicPlacement) && pline && MiddleSide(*pline, px, py, pz, angle)) {
            m_X += px;
            m_Y += py;
            if (IsUsableReal(pz))
                m_Z += pz;
            // The given escapement counts from the direction of the side, so the side's angle is
            // added to it and the sum is kept for later builds.
            m_Escapement = EscapementFromRadians(RadiansFromEscapement(m_Escapement) + angle);
            t->SetEscapement(m_Escapement);
        } else if (auto* pe = dynamic_cast<CCadEntity*>(parent); pe && pe != t && pe->GetReferencePoint(px, py, pz)) {
            m_X += px;
            m_Y += py;
            if (IsUsableReal(pz))
                m_Z += pz;
        }
        // The members now hold absolute values; without this a second build would add the parent's
        // position again.
        m_Relative = false;
    }
    t->SetXYZ(m_X, m_Y, m_Z);
    m_Snap.Finish(t);
    // Both flag settings come after Finish, which writes the kept flags of a captured text.
    t->SetPublicFlags(m_TextFlag);
    t->SetTextFlags(m_TextFlags);
    return true;
}
