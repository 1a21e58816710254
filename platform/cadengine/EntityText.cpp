#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"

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

namespace {

// The fields of the label composer, by the names it puts between brackets (its list, messages
// 5600 to 5617, is the same in every language).
enum ELabelField {
    lfCode,
    lfName,
    lfEast,
    lfNorth,
    lfElevation,
    lfDescription,
    lfLayer,
    lfType,
    lfNotes,
    lfArea,
    lfPerimeter,
    lfLength,
    lfVertexCount,
    lfRadius,
    lfDate,
    lfInstrument,
    lfPrismHeight,
    lfStation,
    lfCount
};

constexpr QLatin1StringView kLabelFieldNames[lfCount] = {
    QLatin1StringView("Codice"),         QLatin1StringView("Nome"),      QLatin1StringView("Est"),
    QLatin1StringView("Nord"),           QLatin1StringView("Quota"),     QLatin1StringView("Descrizione"),
    QLatin1StringView("Layer"),          QLatin1StringView("Tipo"),      QLatin1StringView("Note"),
    QLatin1StringView("Area"),           QLatin1StringView("Perimetro"), QLatin1StringView("Lunghezza"),
    QLatin1StringView("Numero vertici"), QLatin1StringView("Raggio"),    QLatin1StringView("Data"),
    QLatin1StringView("Strumento"),      QLatin1StringView("Altezza prisma"), QLatin1StringView("Stazione"),
};

// The field a bracketed name stands for (any case), -1 for none: such a text stays as typed.
int LabelFieldOf(QStringView name)
{
    for (int i = 0; i < lfCount; ++i)
        if (name.size() == kLabelFieldNames[i].size() &&
            name.compare(kLabelFieldNames[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A quantity as the program writes it elsewhere (the point list, the status line, the property
// dialog): the number manager's unit and decimals of its kind, without the unit's symbol. An
// undefined value is no text: a label reading "---" or "-1e+100" says nothing.
void AppendQuantity(QString& out, double value, int kind)
{
    if (IsUsableReal(value))
        out += _Double2StrW(value, kind);
}

// An area as the program's area fields write it: in the square of the distance unit, with the
// distance decimals.
void AppendArea(QString& out, double squareMetres)
{
    if (!IsUsableReal(squareMetres))
        return;
    const CBrvNoManager& numbers = CurrentNoManager();
    int system = 0, unit = 0;
    double num = 1, den = 1;
    numbers.KindUnit(NUM_KIND_DISTANCE, system, unit);
    DistUnitRatio(system, unit, num, den);
    out += _Double2StrDecW(squareMetres / ((num / den) * (num / den)), numbers.GetDistDecimals());
}

// The value of a field for the labelled entity; a field that does not apply to the entity's kind,
// or that nothing in the drawing holds (the survey's date, instrument, prism height and station
// stay with the field book), adds nothing.
void AppendLabelField(QString& out, int field, CBaseEntity& parent)
{
    CCadEntity* e = parent.AsCadEntity();
    const ECadObjType kind = parent.GetObjectID();
    const auto* point = kind == ECadObjType::Point ? static_cast<const CEntityPoint*>(e) : nullptr;
    const auto* pline = kind == ECadObjType::PLine ? static_cast<const CEntityPLine*>(e) : nullptr;
    const auto* arc = kind == ECadObjType::Arc ? static_cast<const CEntityArc*>(e) : nullptr;
    // Area and perimeter are those of a figure that closes: a closed polyline or a circle.
    const bool closed = (pline && pline->IsClosed()) || (arc && arc->IsCircle());
    switch (field) {
    case lfCode:
        out += parent.GetCodeView();
        return;
    case lfName:
    case lfDescription: // a point's description is its name
        out += parent.GetNameView();
        return;
    case lfEast:
    case lfNorth:
    case lfElevation: {
        if (!e)
            return;
        // The reference point, as the entity list shows it: a point's own coordinates, an arc's
        // centre, the middle of another entity's extents.
        double c[3] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
        e->GetReferencePoint(c[0], c[1], c[2]);
        AppendQuantity(out, c[field - lfEast], NUM_KIND_EAST + (field - lfEast));
        return;
    }
    case lfLayer:
        if (e && e->GetLayer())
            out += e->GetLayer()->GetNameView();
        return;
    case lfType: // a point's typology
        if (point)
            out += point->GetPCodeValue();
        return;
    case lfNotes: {
        // The entity's annotations, those with a text, one after the other.
        const SEntityExtra* extra = parent.ExtraOrNull();
        const CAttributesDB* db = extra ? extra->Attributes : nullptr;
        const int n = db ? db->GetCount(gcEAC_ANNOTATIONS) : 0;
        bool first = true;
        for (int i = 0; i < n; ++i) {
            const gcENTITYATTRIBUTE* a = db->GetAt(gcEAC_ANNOTATIONS, i);
            if (!a || a->Type != gcEAT_TEXT || a->Text.isEmpty())
                continue;
            if (!first)
                out += u' ';
            out += a->Text;
            first = false;
        }
        return;
    }
    case lfArea:
        if (closed)
            AppendArea(out, pline ? pline->GetArea() : arc->GetArea());
        return;
    case lfPerimeter:
        if (closed)
            AppendQuantity(out, pline ? pline->GetPerimetro() : arc->GetPerimetro(), NUM_KIND_DISTANCE);
        return;
    case lfLength:
        if (pline || arc)
            AppendQuantity(out, e->GetLength(), NUM_KIND_DISTANCE);
        return;
    case lfVertexCount:
        if (pline)
            out += QString::number(pline->GetVertexCount());
        return;
    case lfRadius:
        if (arc)
            AppendQuantity(out, arc->GetRay(), NUM_KIND_DISTANCE);
        return;
    default:
        return;
    }
}

} // namespace

QString CEntityText::GetParsedText() const
{
    if (!m_Parent || !m_Text.contains(QLatin1Char('[')))
        return m_Text;
    // One pass over the text; a bracketed name that is no field is kept as it stands, and so is
    // a '[' without its ']'.
    const QStringView text(m_Text);
    QString s;
    s.reserve(text.size() + 16);
    qsizetype from = 0, open = 0;
    while ((open = text.indexOf(u'[', open)) >= 0) {
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            break;
        const int field = LabelFieldOf(text.sliced(open + 1, close - open - 1));
        if (field < 0) {
            ++open; // a '[' inside may still open a field ("[[Codice]")
            continue;
        }
        s += text.sliced(from, open - from);
        AppendLabelField(s, field, *m_Parent);
        from = open = close + 1;
    }
    s += text.sliced(from);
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
