/*
 * Takes the symbols of one kind once, in the constructor, and gives out each symbol's address as
 * its id, with 0 for no item. A module may hold an id after its symbol is deleted, so the address
 * is first matched as a plain number and then confirmed by Live, before the symbol is read.
 * Entries of deleted symbols stay in the vector, so the positions of the others never shift.
 */
#include "document/GLSCadSymbolObject.h"

#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadSymbol.h"
#include "platform/cadengine/IGCADSymbol.h"
#include "platform/cadengine/PickerPainter.h"
#include "platform/cadengine/SymbolFaces.h"
#include "platform/strings/Cp1252.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace {
constexpr HRESULT kFail = HResultFromBits(0x80000001u);

// The entity type of the symbols a kind lists.
ECadObjType TypeOfKind(int kind)
{
    switch (kind) {
    case 2:
        return ECadObjType::PointSymbol;
    case 3:
        return ECadObjType::PenSymbol;
    case 4:
        return ECadObjType::BrushSymbol;
    default:
        return ECadObjType::None;
    }
}
} // namespace

CGLSCadSymbolObject::CGLSCadSymbolObject(CCadManager* manager, int kind) : m_Link(manager), m_Kind(kind)
{
    if (!Mgr() || !KindKnown())
        return;
    // The kind doubles as the object list's number, which is why unknown kinds have to return
    // above.
    const EObjectList list = EObjectList(kind);
    const int n = Mgr()->GetObjectCount(list);
    for (int i = 0; i < n; ++i) {
        auto* s = dynamic_cast<CCadSymbol*>(Mgr()->GetObjectPtr(list, i));
        // The cast gives null for objects of another class, and the type test drops symbols of
        // another kind. The EUID is stored so that the symbol can be looked up later without
        // touching its pointer.
        if (s && s->GetObjectID() == TypeOfKind(kind))
            m_Items.push_back({s->GetName(), s, s->GetEUID()});
    }
}

const GUID& CGLSCadSymbolObject::KindIid() const
{
    // Kind 4 and unknown kinds share the default, so callers test KindKnown first.
    switch (m_Kind) {
    case 2:
        return IGCADPointSymbol::iid;
    case 3:
        return IGCADPenSymbol::iid;
    default:
        return IGCADBrushSymbol::iid;
    }
}

CCadSymbol* CGLSCadSymbolObject::Live(const SItem& item) const
{
    // Compared by address: a symbol deleted since the list was made is not read.
    return Mgr() && Mgr()->FindEntityByEUID(item.EUID) == item.Symbol ? item.Symbol : nullptr;
}

int CGLSCadSymbolObject::IndexOf(intptr_t id) const
{
    if (!id)
        return -1;
    // Gives the position in m_Items, counting deleted entries: with the first of three symbols
    // deleted, the second is still 1.
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (reinterpret_cast<intptr_t>(m_Items[i].Symbol) == id)
            return Live(m_Items[i]) ? int(i) : -1;
    return -1;
}

int32_t CGLSCadSymbolObject::GetItemCount()
{
    // The object list's count, also when it holds objects the list leaves out.
    return Mgr() && KindKnown() ? Mgr()->GetObjectCount(EObjectList(m_Kind)) : 0;
}

intptr_t CGLSCadSymbolObject::GetItemId(int32_t index)
{
    // GetItemCount can exceed the listed items. With 5 objects of which 4 are listed, index 4
    // gives 0, as does the index of a deleted symbol.
    if (index < 0 || size_t(index) >= m_Items.size())
        return 0;
    return reinterpret_cast<intptr_t>(Live(m_Items[size_t(index)]));
}

// An id that is not found is no failure: the result is S_OK and the index is -1.
HRESULT CGLSCadSymbolObject::GetItemIndex(intptr_t id, int32_t* index)
{
    if (!index)
        return E_POINTER;
    *index = -1;
    if (!Mgr() || m_Items.empty())
        return S_OK;
    *index = IndexOf(id);
    return S_OK;
}

intptr_t CGLSCadSymbolObject::GetFirstItemId()
{
    return m_Items.empty() ? 0 : reinterpret_cast<intptr_t>(Live(m_Items.front()));
}

HRESULT CGLSCadSymbolObject::GetItemSize(int32_t* width, int32_t* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = 0;
    *height = 22;
    return S_OK;
}

HRESULT CGLSCadSymbolObject::DrawItem(intptr_t id, QPainter* painter, const SGLSRect* rect, uint32_t flags)
{
    if (!painter || !rect)
        return E_POINTER;
    if (!id || !Mgr() || m_Items.empty())
        return S_OK;
    // Looked up before the painter is touched, so a stale id paints nothing, not even the
    // background.
    const int at = IndexOf(id);
    if (at < 0)
        return S_OK;
    const bool selected = (flags & GLS_DRAW_SELECTED) != 0;
    const QPalette colours = QGuiApplication::palette();
    const QRect r(QPoint(rect->Left, rect->Top), QPoint(rect->Right, rect->Bottom));
    painter->save();
    painter->fillRect(r, colours.color(selected ? QPalette::Highlight : QPalette::Window));
    painter->setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::ButtonText));
    const QRgb ink = selected ? qRgb(255, 255, 0) : qRgb(0, 0, 0);
    // Draws the name as it was when the list was made.
    CPickerPainter::DrawSymbolItem(*painter, m_Items[size_t(at)].Symbol, r, ink, m_Items[size_t(at)].Name);
    painter->restore();
    return S_OK;
}

// Choosing a symbol needs no further step, so the id goes back unchanged and is not looked up.
HRESULT CGLSCadSymbolObject::ItemAction(intptr_t id, int32_t* action, intptr_t* newId)
{
    if (!action || !newId)
        return E_POINTER;
    *newId = id;
    *action = id ? GLS_ACTION_NONE : GLS_ACTION_NO_ITEM;
    return S_OK;
}

HRESULT CGLSCadSymbolObject::GetItemInterface(intptr_t id, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Each kind answers to its own symbol interface only; asking a pen list for the brush
    // interface fails even for a valid id.
    if (!KindKnown() || iid != KindIid())
        return kFail;
    // No item is a valid answer, S_OK with a null object, unlike an unknown id, which fails below.
    if (!id)
        return S_OK;
    const int at = IndexOf(id);
    if (at < 0)
        return kFail;
    *object = GetSymbolInterface(Mgr(), m_Items[size_t(at)].Symbol);
    return *object ? S_OK : kFail;
}

HRESULT CGLSCadSymbolObject::GetItemIdentifier(intptr_t id, uint32_t* identifier)
{
    if (!identifier)
        return E_POINTER;
    *identifier = 0;
    if (!KindKnown())
        return kFail;
    // As in GetItemInterface, id 0 succeeds with 0 and a stale id fails.
    if (!id)
        return S_OK;
    const int at = IndexOf(id);
    if (at < 0)
        return kFail;
    *identifier = m_Items[size_t(at)].Symbol->GetSymbolID();
    return S_OK;
}

HRESULT CGLSCadSymbolObject::GetItemInfo(intptr_t id, int32_t size, void* buffer)
{
    // A size of 0 must be refused here, because size - 1 below would wrap to a huge unsigned
    // value.
    if (!id || !Mgr() || !KindKnown() || size <= 0)
        return kFail;
    if (!buffer)
        return E_POINTER;
    const int at = IndexOf(id);
    if (at < 0)
        return kFail;
    const QByteArray name = QStringToCp1252(m_Items[size_t(at)].Symbol->GetName());
    // Keeps one byte for the ending zero: the name CROSS with size 4 copies 3 bytes and gives CRO.
    // The code page has one byte per character, so the cut never splits one.
    const size_t n = std::min(size_t(name.size()), size_t(size) - 1);
    std::memcpy(buffer, name.constData(), n);
    static_cast<char*>(buffer)[n] = 0;
    return S_OK;
}

HRESULT CGLSCadSymbolObject::GetItemOfInterface(REFIID iid, IUnknown* object, intptr_t* id)
{
    if (!id)
        return E_POINTER;
    *id = 0;
    if (!KindKnown() || iid != KindIid())
        return kFail;
    if (!object)
        return S_OK;
    CCadSymbol* symbol = GetCadSymbolObject(Mgr(), object);
    // The reverse of GetItemInterface. An object that yields no symbol becomes id 0, which IndexOf
    // rejects, and a symbol made after the list was built fails too.
    const int at = IndexOf(reinterpret_cast<intptr_t>(symbol));
    if (at < 0)
        return kFail;
    *id = reinterpret_cast<intptr_t>(symbol);
    return S_OK;
}

HRESULT CGLSCadSymbolObject::Reserved01(intptr_t* value)
{
    if (value)
        *value = 0;
    return kFail;
}

HRESULT CGLSCadSymbolObject::FindItem(int32_t keySize, const void* key, intptr_t* id)
{
    if (!id)
        return E_POINTER;
    *id = 0;
    if (!key || keySize <= 0)
        return kFail;
    // The name ends at its zero or at the key's size, whichever comes first.
    const char* text = static_cast<const char*>(key);
    // The length is bounded by keySize because the key need not end in a zero.
    const QString name = QStringFromCp1252(std::string_view(text, strnlen(text, size_t(keySize))));
    for (const SItem& item : m_Items) {
        // Live comes first because the current name is read from the symbol itself. The first
        // match in list order wins, ignoring case; once the manager has gone no item is live and
        // the search fails.
        if (Live(item) && item.Symbol->GetName().compare(name, Qt::CaseInsensitive) == 0) {
            *id = reinterpret_cast<intptr_t>(item.Symbol);
            return S_OK;
        }
    }
    return kFail;
}
