#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/Font.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

uint16_t EscapementFromRadians(double rad)
{
    double t = std::fmod(std::round(rad * 1800.0 / PIGRE), 3600.0);
    if (t < 0)
        t += 3600.0;
    return uint16_t(t);
}

double RadiansFromEscapement(uint16_t esc)
{
    return esc * PIGRE / 1800.0;
}

CEntityText::~CEntityText()
{
    if (m_Parent)
        m_Parent->ForgetLabel(this);
}

void CEntityText::SetParent(CBaseEntity* parent)
{
    if (m_Parent == parent)
        return;
    if (m_Parent)
        m_Parent->ForgetLabel(this);
    m_Parent = parent;
    if (parent)
        parent->Extra().Labels.push_back(this);
}

void CEntityText::SetParent(CBaseEntity* parent, int position)
{
    SetParent(nullptr);
    m_Parent = parent;
    if (!parent)
        return;
    auto& labels = parent->Extra().Labels;
    const size_t at = position < 0 ? labels.size() : std::min(size_t(position), labels.size());
    labels.insert(labels.begin() + ptrdiff_t(at), this);
}

void CEntityText::SetXYZ(double x, double y, double z)
{
    m_X = x;
    m_Y = y;
    m_Z = z;
    GeometryChanged();
}

QString CEntityText::GetParsedText() const
{
    if (!m_Parent || !m_Text.contains(QLatin1Char('[')))
        return m_Text;
    QString s = m_Text;
    s.replace(QStringLiteral("[CODICE]"), m_Parent->GetCode(), Qt::CaseInsensitive);
    s.replace(QStringLiteral("[NOME]"), m_Parent->GetName(), Qt::CaseInsensitive);
    return s;
}

bool CEntityText::GetExtents(double& minX, double& minY, double& maxX, double& maxY) const
{
    T_POINT2D c[4];
    if (!GetTextBox(c)) {
        if (!IsUsableReal(m_X) || !IsUsableReal(m_Y))
            return false;
        minX = maxX = m_X; // no size: the insertion point alone
        minY = maxY = m_Y;
        return true;
    }
    minX = maxX = c[0].X;
    minY = maxY = c[0].Y;
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, c[i].X);
        maxX = std::max(maxX, c[i].X);
        minY = std::min(minY, c[i].Y);
        maxY = std::max(maxY, c[i].Y);
    }
    return true;
}

double CEntityText::GetHeightReal() const
{
    // The engine's own paper-to-drawing factor: the program's manager answers the virtual by
    // asking the user, which belongs to reading a file, not to every text box.
    const double scale = m_Mgr ? m_Mgr->CCadManager::GetTextConversionScale() * m_Mgr->Scales.FontSize : 1000.0;
    return double(m_FontSize) * 1e-6 * scale;
}

bool CEntityText::GetTextBox(T_POINT2D c[4], double* height, double* width) const
{
    const double h = GetHeightReal();
    if (!IsUsableReal(m_X) || !IsUsableReal(m_Y) || !std::isfinite(h) || h <= 0)
        return false;
    const double w = kAdvance * h * std::max<qsizetype>(1, GetParsedText().size());
    double x0 = 0, y0 = -kDescent * h;
    const uint32_t hAlign = m_Align & 3, vAlign = (m_Align >> 4) & 3;
    if (hAlign == 1)
        x0 = -w; // right
    else if (hAlign == 2)
        x0 = -w / 2; // centre
    if (vAlign == 1)
        y0 = -(1 + kDescent) * h / 2; // middle
    else if (vAlign == 2)
        y0 = -h; // top
    const double y1 = y0 + (1 + kDescent) * h, x1 = x0 + w;
    const double a = RadiansFromEscapement(m_Escapement), ca = std::cos(a), sa = std::sin(a);
    const double lx[4] = {x0, x1, x1, x0}, ly[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
        c[i] = T_POINT2D{m_X + lx[i] * ca - ly[i] * sa, m_Y + lx[i] * sa + ly[i] * ca};
    if (height)
        *height = h;
    if (width)
        *width = w;
    return true;
}

bool CEntityText::GetReferencePoint(double& x, double& y, double& z) const
{
    GetXYZ(x, y, z);
    return IsUsableReal(m_X) && IsUsableReal(m_Y);
}

bool CEntityText::EngineGetProperty(int32_t id, SPropertyValue& out)
{
    switch (id) {
    case gcPROP_TEXT_X:
        out = SPropertyValue::FromDouble(m_X);
        return true;
    case gcPROP_TEXT_Y:
        out = SPropertyValue::FromDouble(m_Y);
        return true;
    case gcPROP_TEXT_Z:
        out = SPropertyValue::FromDouble(m_Z);
        return true;
    case gcPROP_TEXT_TEXT:
        out = SPropertyValue::FromString(m_Text);
        return true;
    case gcPROP_TEXT_ROTATION:
        out = SPropertyValue::FromInt(m_Escapement);
        return true;
    case gcPROP_TEXT_FONT:
        out = SPropertyValue::FromEUID(m_Font ? m_Font->GetEUID() : 0);
        return true;
    case gcPROP_TEXT_HEIGHT:
        out = SPropertyValue::FromDouble(m_FontSize);
        return true;
    case gcPROP_TEXT_USEINTIN:
        out = SPropertyValue::FromBool(GetUseInTriangulation());
        return true;
    case gcPROP_TEXT_ALIGN:
        out = SPropertyValue::FromInt(int32_t(m_Align));
        return true;
    case gcPROP_TEXT_FLAGS:
        out = SPropertyValue::FromInt(int32_t(m_TextFlags));
        return true;
    default:
        return CCadEntity::EngineGetProperty(id, out);
    }
}

bool CEntityText::EngineSetProperty(int32_t id, const SPropertyValue& v)
{
    switch (id) {
    case gcPROP_TEXT_X:
    case gcPROP_TEXT_Y:
    case gcPROP_TEXT_Z:
    case gcPROP_TEXT_HEIGHT:
        if (v.Kind != gcPVK_DOUBLE)
            return false;
        if (id == gcPROP_TEXT_X)
            m_X = v.Double;
        else if (id == gcPROP_TEXT_Y)
            m_Y = v.Double;
        else if (id == gcPROP_TEXT_Z)
            m_Z = v.Double;
        else
            m_FontSize = float(v.Double);
        return true;
    case gcPROP_TEXT_TEXT:
        if (v.Kind != gcPVK_TEXT)
            return false;
        m_Text = v.Text;
        return true;
    case gcPROP_TEXT_ROTATION:
        if (v.Kind != gcPVK_INT)
            return false;
        m_Escapement = uint16_t(((v.Int % 3600) + 3600) % 3600);
        return true;
    case gcPROP_TEXT_ALIGN:
    case gcPROP_TEXT_FLAGS:
        if (v.Kind != gcPVK_INT)
            return false;
        (id == gcPROP_TEXT_ALIGN ? m_Align : m_TextFlags) = uint32_t(v.Int);
        return true;
    case gcPROP_TEXT_USEINTIN:
        if (v.Kind != gcPVK_BOOL)
            return false;
        SetUseInTriangulation(v.Bool);
        return true;
    case gcPROP_TEXT_FONT: {
        if (v.Kind != gcPVK_EUID || !m_Mgr)
            return false;
        auto* f = dynamic_cast<CFont*>(m_Mgr->FindEntityByEUID(v.EUID));
        if (f)
            m_Font = f;
        return f != nullptr;
    }
    default:
        return CCadEntity::EngineSetProperty(id, v);
    }
}

void CEntityText::SaveData(CCadStreamWriter& w) const
{
    w.PutF64(m_X);
    w.PutF64(m_Y);
    w.PutF64(m_Z);
    w.PutString(m_Text);
    w.PutU32(m_Font ? m_Font->GetEUID() : 0);
    w.PutU32(m_Parent ? m_Parent->GetEUID() : 0);
    w.PutF32(m_FontSize);
    w.PutU32(m_Align);
    w.PutU32(m_TextFlags);
    w.Put(m_Escapement);
    w.PutU8(m_PublicFlags);
}

bool CEntityText::LoadData(CCadStreamReader& r)
{
    m_X = r.GetF64();
    m_Y = r.GetF64();
    m_Z = r.GetF64();
    m_Text = r.GetString();
    const uint32_t font = r.GetU32();
    m_PendingParent = r.GetU32();
    m_FontSize = r.GetF32();
    m_Align = r.GetU32();
    m_TextFlags = r.GetU32();
    m_Escapement = r.Get<uint16_t>();
    m_PublicFlags = r.GetU8();
    m_Font = font ? dynamic_cast<CFont*>(m_Mgr->FindEntityByEUID(font)) : nullptr;
    return r.Ok();
}

void CEntityText::ResolveLinks()
{
    if (m_PendingParent)
        SetParent(m_Mgr->FindEntityByEUID(m_PendingParent));
    m_PendingParent = 0;
}
