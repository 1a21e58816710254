/*
 * Keeps a list of text and id pairs built from the manager's palette and answers the module's
 * questions by searching it. Build makes the list in the constructor, and again when GetItemIndex
 * misses an id or the other-colour entry is acted on, so row numbers handed out earlier can shift
 * while ids stay the same. Names come from that list, but colour values are read live from the
 * palette, which is why the methods that need it test Mgr() first.
 */
#include "document/GLSCadColorObject.h"

#include "app/core/LangSupport.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/cadengine/PickerPainter.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {
constexpr HRESULT kFail = HResultFromBits(0x80000001u);
constexpr int kByLayer = 0;
constexpr int kOther = 257;
} // namespace

CGLSCadColorObject::CGLSCadColorObject(CCadManager* manager) : m_Link(manager)
{
    Build();
}

void CGLSCadColorObject::Build()
{
    // Emptied before the manager test, so a rebuild after the manager has gone leaves no stale
    // rows.
    m_Items.clear();
    if (!Mgr())
        return;
    const CGCadPalette& palette = Mgr()->GetPalette();
    m_Items.emplace_back(FormatLangString(2100), kByLayer);
    // Starts at 1 because id 0 already stands for the by-layer row.
    for (int i = 1; i < palette.GetPalCount(); ++i) {
        // The colour picker's rule: in use, or marked by UseColor.
        const int used = palette.GetUsedCount(i);
        // A count of 0 or 245 leaves the colour out; -1 or 246 lists it.
        if (used < 0 || used > 245)
            m_Items.emplace_back(palette.GetVisualColorName(i), i);
    }
    m_Items.emplace_back(FormatLangString(2102), kOther);
}

int CGLSCadColorObject::IndexOf(intptr_t id) const
{
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i].second == id)
            return int(i);
    return -1;
}

int32_t CGLSCadColorObject::GetItemCount()
{
    return Mgr() ? int32_t(m_Items.size()) : 0;
}

intptr_t CGLSCadColorObject::GetItemId(int32_t index)
{
    // -1 is the no-item id that DrawItem, ItemAction and GetItemInfo test for.
    return index >= 0 && size_t(index) < m_Items.size() ? m_Items[size_t(index)].second : -1;
}

HRESULT CGLSCadColorObject::GetItemIndex(intptr_t id, int32_t* index)
{
    if (!index)
        return E_POINTER;
    if (!Mgr() || m_Items.empty())
        return kFail;
    // An id that is still missing after the rebuild gives index -1 with S_OK, so callers must look
    // at the index and not just the result. With 256 palette entries, id 300 is not marked and
    // ends that way.
    int found = IndexOf(id);
    if (found < 0) {
        // A palette colour in use that was not listed yet becomes listed.
        CGCadPalette& palette = Mgr()->GetPalette();
        if (id >= 0 && id < palette.GetPalCount())
            palette.UseColor(int(id));
        // Rows follow palette order, so a newly listed colour goes in at its place and the rows
        // after it move down by one.
        Build();
        found = IndexOf(id);
    }
    *index = found;
    return S_OK;
}

intptr_t CGLSCadColorObject::GetFirstItemId()
{
    return m_Items.empty() ? -1 : m_Items.front().second;
}

HRESULT CGLSCadColorObject::GetItemSize(int32_t* width, int32_t* height)
{
    if (!width || !height)
        return E_POINTER;
    *width = 0;
    *height = 13;
    return S_OK;
}

HRESULT CGLSCadColorObject::DrawItem(intptr_t id, QPainter* painter, const SGLSRect* rect, uint32_t)
{
    if (!painter || !rect)
        return E_POINTER;
    if (id == -1 || !Mgr() || m_Items.empty())
        return S_OK;
    // A QRect made from two points includes both corners: Top 0 and Bottom 12 cover 13 rows.
    const QRect r(QPoint(rect->Left, rect->Top), QPoint(rect->Right, rect->Bottom));
    painter->save();
    // A fresh canvas: white brush, black text.
    painter->fillRect(r, Qt::white);
    painter->setPen(Qt::black);
    const int at = IndexOf(id);
    // An id that is not listed leaves just the white background.
    if (at >= 0)
        CPickerPainter::DrawPaletteItem(*painter, Mgr()->GetPalette(), int(id), r, m_Items[size_t(at)].first);
    painter->restore();
    return S_OK;
}

// Only the other-colour id does any work here. It falls back to by layer when there is no hook,
// when the user chooses nothing or when the index is out of range.
HRESULT CGLSCadColorObject::ItemAction(intptr_t id, int32_t* action, intptr_t* newId)
{
    if (!action || !newId)
        return E_POINTER;
    *newId = id;
    if (id == -1) {
        *action = GLS_ACTION_NO_ITEM;
        return S_OK;
    }
    if (id != kOther) {
        *action = GLS_ACTION_NONE;
        return S_OK;
    }
    *newId = kByLayer;
    const auto& choose = DocumentHooks().ChooseColour;
    if (Mgr() && choose) {
        CGCadPalette& palette = Mgr()->GetPalette();
        int index = 0;
        // The limit of 256 keeps a chosen index from colliding with id 257, which would read as
        // other colour again.
        if (choose(&palette, index) && index >= 0 && index < std::min(palette.GetPalCount(), 256)) {
            *newId = index;
            palette.UseColor(index);
        }
    }
    // Runs after UseColor so that the rebuild sees the new mark. The change is reported even when
    // nothing was chosen.
    Build();
    *action = GLS_ACTION_LIST_CHANGED;
    return S_OK;
}

HRESULT CGLSCadColorObject::GetItemInterface(intptr_t, REFIID, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    return kFail;
}

HRESULT CGLSCadColorObject::GetItemIdentifier(intptr_t, uint32_t* identifier)
{
    if (!identifier)
        return E_POINTER;
    *identifier = 0;
    return kFail;
}

HRESULT CGLSCadColorObject::GetItemInfo(intptr_t id, int32_t size, void* buffer)
{
    // The answer is four 32-bit integers, id, red, green and blue, so 15 bytes are refused and 16
    // are enough.
    if (id == -1 || !Mgr() || size <= 15)
        return kFail;
    if (!buffer)
        return E_POINTER;
    const CGCadPalette& palette = Mgr()->GetPalette();
    // By layer and ids above 255 have no palette entry to read here and report white.
    const QRgb rgb = id == kByLayer || id > 255 ? qRgb(255, 255, 255) : palette.GetScreenColor(id < 0 ? -1 : int(id));
    const int32_t info[4] = {int32_t(id), qRed(rgb), qGreen(rgb), qBlue(rgb)};
    std::memcpy(buffer, info, sizeof info);
    return S_OK;
}

HRESULT CGLSCadColorObject::GetItemOfInterface(REFIID, IUnknown*, intptr_t* id)
{
    if (!id)
        return E_POINTER;
    *id = 0;
    return kFail;
}

HRESULT CGLSCadColorObject::Reserved01(intptr_t* value)
{
    if (value)
        *value = 0;
    return kFail;
}

HRESULT CGLSCadColorObject::FindItem(int32_t keySize, const void* key, intptr_t* id)
{
    if (!id)
        return E_POINTER;
    *id = -1;
    if (!key || keySize <= 15 || !Mgr())
        return kFail;
    int32_t k[4];
    std::memcpy(k, key, sizeof k);
    const CGCadPalette& palette = Mgr()->GetPalette();
    // The key has the layout GetItemInfo writes. An id within the palette wins and its colour is
    // ignored; otherwise the nearest colour is taken, so 257, 300, -5, 0 with 256 entries searches
    // for 255, 0, 0. The id found need not be listed yet.
    if (k[0] >= 0 && k[0] < palette.GetPalCount()) {
        *id = k[0];
    } else {
        const auto channel = [](int32_t v) { return std::clamp(v, 0, 255); };
        *id = palette.GetColorIndexNearest(qRgb(channel(k[1]), channel(k[2]), channel(k[3])));
    }
    return S_OK;
}
