#include "document/VirtualListEntity.h"

#include "document/DocumentHooks.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/WindowMessages.h"

#include <algorithm>

namespace {
bool IsWholeNumber(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QStringView WithoutLeadingZeros(QStringView s)
{
    qsizetype i = 0;
    while (i + 1 < s.size() && s[i] == u'0')
        ++i;
    return s.mid(i);
}
} // namespace

int ComparePointCodes(QStringView a, QStringView b)
{
    // Whole numbers first, in numeric order (any length: compared as digit strings); every other
    // code after them, in text order. Comparing the kind first keeps the order transitive.
    const bool na = IsWholeNumber(a), nb = IsWholeNumber(b);
    if (na != nb)
        return na ? -1 : 1;
    if (na) {
        const QStringView da = WithoutLeadingZeros(a), db = WithoutLeadingZeros(b);
        if (da.size() != db.size())
            return da.size() < db.size() ? -1 : 1;
        if (const int c = da.compare(db))
            return c < 0 ? -1 : 1;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {
bool ByCode(const CCadEntity* a, const CCadEntity* b)
{
    return ComparePointCodes(a->GetCodeView(), b->GetCodeView()) < 0;
}

// First before second by a key; ties go by code.
template <class Key> bool ByKeyThenCode(const CCadEntity* a, const CCadEntity* b, Key key)
{
    if (!a || !b)
        return false;
    const auto ka = key(a);
    const auto kb = key(b);
    if (ka < kb)
        return true;
    if (kb < ka)
        return false;
    return ByCode(a, b);
}

bool ByTextThenCode(const CCadEntity* a, const CCadEntity* b, QString (*text)(const CCadEntity*))
{
    if (!a || !b)
        return false;
    const int c = text(a).compare(text(b), Qt::CaseInsensitive);
    if (c != 0)
        return c < 0;
    return ByCode(a, b);
}

QString SymbolName(const CBaseEntity* s)
{
    return s ? s->GetName() : QStringLiteral("<A>");
}

bool IsClosedFigure(const CCadEntity* e)
{
    if (auto* p = dynamic_cast<const CEntityPLine*>(e))
        return p->IsClosed();
    return e->GetObjectID() == ECadObjType::Arc;
}

double NodeCoord(const CCadEntity* e, int axis)
{
    double c[3] = {0, 0, 0};
    if (!e->GetReferencePoint(c[0], c[1], c[2]))
        return 0;
    return c[axis];
}

bool Key1(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) { return int(e->GetObjectID()); });
}
bool Key2(const CCadEntity* a, const CCadEntity* b)
{
    return a && b && ByCode(a, b);
}
bool Key3(const CCadEntity* a, const CCadEntity* b)
{
    return ByTextThenCode(a, b, [](const CCadEntity* e) { return e->GetName(); });
}
bool Key4(const CCadEntity* a, const CCadEntity* b)
{
    if (!a || !b)
        return false;
    const CLayer* la = a->GetLayer();
    const CLayer* lb = b->GetLayer();
    if (!la || !lb) {
        if (la != lb)
            return !la; // entities without layer first
        return ByCode(a, b);
    }
    return ByTextThenCode(a, b, [](const CCadEntity* e) { return e->GetLayer()->GetName(); });
}
bool Key5(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) {
        const tagCOLORSTRUCT c = e->GetColor();
        return uint32_t(c.kind) << 24 | uint32_t(c.value[0]) << 16 | uint32_t(c.value[1]) << 8 | c.value[2];
    });
}
bool Key6(const CCadEntity* a, const CCadEntity* b)
{
    if (!a || !b)
        return false;
    const auto* pa = dynamic_cast<const CEntityPoint*>(a);
    const auto* pb = dynamic_cast<const CEntityPoint*>(b);
    if (pa && pb)
        return ByTextThenCode(
            a, b, [](const CCadEntity* e) { return SymbolName(static_cast<const CEntityPoint*>(e)->GetSymbol()); });
    return ByTextThenCode(a, b, [](const CCadEntity* e) { return SymbolName(e->GetPenSymbol()); });
}
bool Key7(const CCadEntity* a, const CCadEntity* b)
{
    return ByTextThenCode(a, b, [](const CCadEntity* e) { return SymbolName(e->GetBrushSymbol()); });
}
bool Key8(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) {
        if (!IsClosedFigure(e))
            return 0.0;
        if (auto* p = dynamic_cast<const CEntityPLine*>(e))
            return p->GetPerimetro();
        return static_cast<const CEntityArc*>(e)->GetPerimetro();
    });
}
bool Key9(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) { return e->GetLength(); });
}
bool Key10(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) {
        if (!IsClosedFigure(e))
            return 0.0;
        if (auto* p = dynamic_cast<const CEntityPLine*>(e))
            return p->GetArea();
        return static_cast<const CEntityArc*>(e)->GetArea();
    });
}
bool Key11(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) {
        auto* p = dynamic_cast<const CEntityPLine*>(e);
        return p ? p->GetVertexCount() : 0;
    });
}
bool Key12(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) { return NodeCoord(e, 0); });
}
bool Key13(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) { return NodeCoord(e, 1); });
}
bool Key14(const CCadEntity* a, const CCadEntity* b)
{
    return ByKeyThenCode(a, b, [](const CCadEntity* e) { return NodeCoord(e, 2); });
}
} // namespace

CVirtualListEntity::CVirtualListEntity(CCadManager* manager) : m_Manager(manager)
{
    if (m_Manager)
        m_Manager->IGetNotifyManager()->RegisterReceiver(this);
}

CVirtualListEntity::~CVirtualListEntity()
{
    m_Items.clear();
    Detach();
}

void CVirtualListEntity::Detach()
{
    if (m_Manager)
        m_Manager->IGetNotifyManager()->UnregisterReceiver(this);
    m_Manager = nullptr;
}

HRESULT CVirtualListEntity::QueryInterface(REFIID, void** ppv)
{
    if (ppv)
        *ppv = nullptr;
    return E_NOINTERFACE;
}

void CVirtualListEntity::AddTypeFilter(int32_t type, int32_t subtype)
{
    if (m_FilterCount >= MaxTypeFilters)
        return;
    m_FilterTypes[m_FilterCount] = type;
    m_FilterSubtypes[m_FilterCount] = subtype;
    ++m_FilterCount;
}

bool CVirtualListEntity::PassesFilter(const CCadEntity* e) const
{
    if (!e)
        return false;
    const int32_t type = int32_t(e->GetObjectID());
    const int32_t* end = m_FilterTypes + m_FilterCount;
    const int32_t* at = std::find(m_FilterTypes, end, type);
    if (at == end)
        return false;
    const int32_t subtype = m_FilterSubtypes[at - m_FilterTypes];
    if (type != int32_t(ECadObjType::Point) || !(subtype & SubtypeFieldBookPoints))
        return true;
    const auto* point = static_cast<const CEntityPoint*>(e);
    const uint32_t uid = uint32_t(point->GetFieldBookUID());
    if (!uid)
        return false;
    TSmartRef<IFBPoint> fb = fbPointFromUID(uid);
    if (!fb || fb->GetStatus() != 0)
        return false;
    return fb->PointListFilter();
}

void CVirtualListEntity::Refill(bool inOrder)
{
    m_Items.clear();
    if (!m_Manager)
        return;
    for (CCadEntity* e = m_Manager->FirstEntityObj(); e; e = m_Manager->NextEntityObj(e)) {
        if (!e->IsVisible() || (e->GetDrawing() && e->GetDrawing()->IsHidden()) || !PassesFilter(e) ||
            e->GetEntityGroup())
            continue;
        m_Items.push_back(e);
    }
    if (!inOrder)
        std::reverse(m_Items.begin(), m_Items.end());
}

void CVirtualListEntity::Rebuild(bool inOrder)
{
    Refill(inOrder);
    m_Comparator = nullptr;
}

void CVirtualListEntity::Reload()
{
    Refill(true);
    SortItems();
}

void CVirtualListEntity::SortItems()
{
    if (!m_Comparator)
        return;
    if (m_Ascending)
        std::sort(m_Items.begin(), m_Items.end(), m_Comparator);
    else
        std::sort(m_Items.rbegin(), m_Items.rend(), m_Comparator);
}

void CVirtualListEntity::Sort(bool ascending, TComparator comparator)
{
    m_Ascending = ascending;
    m_Comparator = comparator;
    SortItems();
}

CVirtualListEntity::TComparator CVirtualListEntity::ComparatorOfKey(int key)
{
    static constexpr TComparator keys[] = {Key1, Key2, Key3,  Key4,  Key5,  Key6,  Key7,
                                           Key8, Key9, Key10, Key11, Key12, Key13, Key14};
    return key >= 1 && key <= 14 ? keys[key - 1] : nullptr;
}

void CVirtualListEntity::SortByKey(bool ascending, int key)
{
    if (TComparator c = ComparatorOfKey(key))
        Sort(ascending, c);
}

int CVirtualListEntity::GetSelCount() const
{
    return m_Manager ? m_Manager->GetSelEntityCount() : 0;
}

CCadEntity* CVirtualListEntity::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_Items[size_t(index)] : nullptr;
}

int CVirtualListEntity::IndexOf(const CCadEntity* e) const
{
    auto it = std::find(m_Items.begin(), m_Items.end(), e);
    return it == m_Items.end() ? -1 : int(it - m_Items.begin());
}

void CVirtualListEntity::TellOwner()
{
    if (m_OwnerWindow)
        SendMessage(m_OwnerWindow.data(), WM_ENTITYLIST_CHANGED, 0, 0);
}

void CVirtualListEntity::OnNotify(const SGCadNotice& notice)
{
    if (notice.Code == gcNOTIFY_BATCH_BEGIN) {
        ++m_BatchDepth;
    } else if (notice.Code == gcNOTIFY_BATCH_END) {
        if (--m_BatchDepth < 1) {
            m_BatchDepth = 0;
            Reload();
        }
    }
    if (m_BatchDepth >= 1)
        return;
    m_BatchDepth = 0;

    switch (notice.Code) {
    case gcNOTIFY_ENTITY_ADDED:
    case gcNOTIFY_ENTITY_ADDED2: {
        // Only drawing entities are announced with these codes.
        auto* e = static_cast<CCadEntity*>(notice.Object);
        if (e && static_cast<void*>(e) != m_Manager && PassesFilter(e) && !e->GetEntityGroup()) {
            m_Items.push_back(e);
            SortItems();
            TellOwner();
        }
        return;
    }
    case gcNOTIFY_OBJECT_REMOVED:
    case gcNOTIFY_OBJECT_REMOVED2: {
        if (notice.Object && notice.Object == static_cast<void*>(m_Manager)) {
            Detach();
            return;
        }
        auto it = std::find_if(m_Items.begin(), m_Items.end(),
                               [&](CCadEntity* e) { return static_cast<void*>(e) == notice.Object; });
        if (it != m_Items.end()) {
            m_Items.erase(it);
            TellOwner();
        }
        return;
    }
    default:
        TellOwner();
        if (m_ListWindow)
            if (const auto& repaint = DocumentHooks().RepaintWindow)
                repaint(m_ListWindow.data());
        return;
    }
}
