/*
 * Keeps a drawing in memory: its entities in one doubly linked list that is the drawing order, its
 * named objects in lists by kind, and the counts, selection and indexes that must follow both.
 * Entities enter through InsertBefore and leave through UnlinkEntity, and these two keep the
 * links, type counts, order keys and code index in step; AssignEUID and ReleaseEUID do the same
 * for the numbers by which objects are found. Changes reach receivers through Notify, which also
 * marks the drawing dirty, and DoRepaint later hands the gathered boxes to the views. Costly
 * answers, such as counts by type, visible counts and point codes, are worked out when first asked
 * for. The m_Loading and m_Destroying flags switch off notices and bookkeeping that would be
 * wasted or wrong in those phases.
 */
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/SymbolSteps.h"
#include "platform/cadengine/CadManagerFace.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/cadengine/ViewObject.h"

#include <QDebug>
#include <algorithm>
#include <unordered_set>

namespace {
// Maps a type to its place in the 32-entry count arrays. A value outside 0 to 31 shares slot 31,
// so 40 is counted there together with the real type 31, and no array is indexed out of range.
int TypeSlot(ECadObjType t)
{
    const int v = int(t);
    return v >= 0 && v < 32 ? v : 31;
}

// Sorts items by their 64-bit hash: spread over 4096 buckets by the hash's top bits into a
// second array (read in order and written to 4096 places that each move on in order: moving them
// in place instead reads a million places at random), then each bucket (a few hundred items of a
// big drawing, which stay in the cache) on its own. A general sort of a million hashes takes
// several times as long.
template <class T, class A> void SortByHash(std::vector<T, A>& items)
{
    // The bucket is the top 12 bits of the hash, so bucket order is already hash order and sorting
    // inside each bucket orders the whole array. Items of equal hash end up side by side but in no
    // promised order; a caller that cares must order each run itself.
    constexpr int kBits = 12;
    constexpr size_t kBuckets = size_t(1) << kBits;
    const auto bucket = [](const T& t) { return size_t(t.hash >> (64 - kBits)); };
    std::vector<size_t> start(kBuckets + 1, 0);
    // Counts are stored one place up, so that the running sum turns start[b] into the first index
    // of bucket b. Buckets of 2, 0 and 3 items give starts 0, 2, 2 and an end of 5.
    for (const T& t : items)
        ++start[bucket(t) + 1];
    for (size_t b = 0; b < kBuckets; ++b)
        start[b + 1] += start[b];
    // A separate set of write positions: these move on as items are placed, while start must stay
    // as it is for the last loop to find the bucket limits.
    std::vector<size_t> next(start.begin(), start.end() - 1);
    std::vector<T, A> spread(items.size());
    for (const T& t : items)
        spread[next[bucket(t)]++] = t;
    items.swap(spread);
    for (size_t b = 0; b < kBuckets; ++b)
        std::sort(items.begin() + std::ptrdiff_t(start[b]), items.begin() + std::ptrdiff_t(start[b + 1]),
                  [](const T& x, const T& y) { return x.hash < y.hash; });
}
} // namespace

CCadManager::CCadManager()
{
    // The counter gets the address of the field, not its value, because drawing zero is made only
    // by the next call.
    m_VisibleCounter.FollowDrawingZero(&m_DrawingZero);
    CreateSystemObjects();
}

CCadManager::~CCadManager()
{
    // Receivers detach on the manager's own removal notice before anything goes.
    m_Notify.Send(this, gcNOTIFY_OBJECT_REMOVED, this, 1);
    // The loop runs over a copy, so a view that changes m_Views from inside OnManagerGone does not
    // upset the iteration.
    for (CViewObject* v : std::vector<CViewObject*>(m_Views))
        v->OnManagerGone();
    m_Views.clear();
    m_AdoptedViews.clear(); // after OnManagerGone: they no longer unregister
    DestroyAll();
}

// Empties the manager. Entities go before the list objects because they hold pointers to layers,
// drawings and symbols.
void CCadManager::DestroyAll()
{
    // With this flag set, UnlinkEntity sends no removal notice, leaves the spatial index alone and
    // records no retired EUIDs. That is why the indexes and the pending set are cleared here in
    // one go instead of entity by entity.
    m_Destroying = true;
    m_VisibleCounter.Suspend();
    m_CodeIndex.Invalidate();
    m_Index.Clear();
    m_IdxPending.clear();
    m_IndexValid = false;
    // The loop relies on a deleted entity unlinking itself, which moves m_Last back to its
    // predecessor.
    while (m_Last)
        delete m_Last;
    // Each list is emptied before its objects are deleted, so a destructor that looks into the
    // list cannot disturb the vector being walked. Deletion runs from the newest to the oldest.
    for (auto& l : m_Lists) {
        auto copy = l;
        l.clear();
        for (auto it = copy.rbegin(); it != copy.rend(); ++it)
            delete *it;
    }
    // The default and current pointers are cleared last, since the destructors above may still
    // compare themselves with them.
    m_Destroying = false;
    m_LayerZero = nullptr;
    m_DrawingZero = nullptr;
    m_CurLayer = nullptr;
    m_CurFont = nullptr;
    m_CurPointSymbol = nullptr;
    m_CurPenSymbol = nullptr;
    m_CurBrushSymbol = nullptr;
    m_AutoLabelLayer = nullptr;
}

// Makes the objects a new drawing starts with and selects the current ones. Those with a gcEUID
// constant get the same EUID in each drawing, so they can be found by that number; the others take
// the next number.
void CCadManager::CreateSystemObjects()
{
    // Layer zero, drawing zero, the default symbols, a font and the guide-line system layer.
    m_LayerZero = new CLayer(this);
    m_LayerZero->SetName(QStringLiteral("0"));
    m_LayerZero->AutoCreateEUID();
    auto* sys = new CLayer(this);
    sys->SetName(QStringLiteral("$SYSTEM$"));
    sys->SetEUID(gcEUID_SYSTEMLAYER);
    sys->SetSystemCreateFlag(true);
    m_DrawingZero = new CDrawing(this);
    m_DrawingZero->SetName(QStringLiteral("0"));
    m_DrawingZero->AutoCreateEUID();
    auto* ps = new CPointSymbol(nullptr, this);
    ps->SetName(QStringLiteral("Punto"));
    ps->SetEUID(gcEUID_POINTSYMBOL);
    ps->SetDefinition(CSymbolSteps::Cross().Format());
    const std::pair<uint32_t, const char*> pens[] = {
        {gcEUID_PEN_SOLID, "Solido"}, {gcEUID_PEN_DASHED, "Tratteggiato"}, {gcEUID_PEN_DOTTED, "Punteggiato"}};
    for (auto [euid, name] : pens) {
        auto* p = new CPenSymbol(nullptr, this);
        p->SetName(QString::fromLatin1(name));
        p->SetEUID(euid);
    }
    auto* b0 = new CBrushSymbolBrevant(nullptr, this);
    b0->SetName(QStringLiteral("Non edificato"));
    b0->SetEUID(gcEUID_BRUSH_NONBUILDING);
    auto* b1 = new CBrushSymbolBrevant(nullptr, this);
    b1->SetName(QStringLiteral("Edificato"));
    b1->SetEUID(gcEUID_BRUSH_BUILDING);
    auto* font = new CFont(this);
    font->SetName(QStringLiteral("Arial"));
    font->AutoCreateEUID();
    m_CurLayer = m_LayerZero;
    m_CurFont = font;
    m_CurPointSymbol = ps;
    // The loop above keeps no pointer to its pens, so the solid one is fetched by its fixed EUID.
    // The cast holds because that number was given to a CPenSymbol just before.
    m_CurPenSymbol = static_cast<CPenSymbol*>(FindEntityByEUID(gcEUID_PEN_SOLID));
    m_CurBrushSymbol = b0;
}

// ---- EUIDs ----
// Room the dense index may take beyond twice the held EUIDs: the fixed ones and a small drawing.
static constexpr size_t kDenseEUIDSlack = 1 << 16;

// Gives e an EUID and returns it, or returns 0 when none can be given. A wanted value of 0 means
// that the manager chooses; any other value is taken as it is or refused.
uint32_t CCadManager::AssignEUID(CBaseEntity* e, uint32_t wanted)
{
    CCadEntity* ce = e->AsCadEntity();
    if (wanted == 0) {
        // An entity that already has a unique id may be one coming back after UnlinkEntity noted
        // its number. It gets its old EUID again if nobody else took it meanwhile, so references
        // by EUID find it again.
        if (ce && ce->m_UID) {
            const uint32_t retired = m_RetiredEUIDs.Take(ce->m_UID);
            if (retired && !FindEntityByEUID(retired))
                wanted = retired;
        }
        if (wanted == 0 && m_NextEUID < UINT32_MAX)
            wanted = m_NextEUID++;
    }
    // The last EUID would leave no next one to hand out; once the others are all taken there is
    // none left.
    if (wanted == 0 || wanted == UINT32_MAX)
        return 0;
    // A number held by another object is refused before anything is changed, so e keeps the EUID
    // it had. If e itself holds it, the release and the new entry below cancel out in m_EUIDsHeld.
    CBaseEntity* holder = FindEntityByEUID(wanted);
    if (holder && holder != e)
        return 0;
    ReleaseEUID(e);
    if (wanted >= m_ByEUID.size()) {
        // The dense index grows only as far as the held entities justify; the rest is sparse.
        const size_t bound = std::max(m_ByEUID.capacity(), 2 * m_EUIDsHeld + kDenseEUIDSlack);
        if (wanted < bound) {
            // Grows by half at least, so that numbers handed out in sequence do not resize each
            // time: at size 1000, EUID 1000 gives max(1001, 1500) = 1500. The limits that follow
            // stay above wanted, so the slot exists afterwards.
            size_t n = std::max<size_t>(size_t(wanted) + 1, m_ByEUID.size() + m_ByEUID.size() / 2);
            if (wanted < m_ByEUID.capacity()) // room reserved by a load: stay inside it
                n = std::min(n, m_ByEUID.capacity());
            m_ByEUID.resize(std::min(n, bound));
            // Sparse entries that the grown vector now covers must move into it, because
            // ReleaseEUID picks the container by the vector's size alone and would no longer find
            // them in the map.
            for (auto it = m_SparseEUIDs.begin(); it != m_SparseEUIDs.end();) {
                if (it->first < m_ByEUID.size()) {
                    m_ByEUID[it->first] = it->second;
                    it = m_SparseEUIDs.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    if (wanted < m_ByEUID.size())
        m_ByEUID[wanted] = e;
    else
        m_SparseEUIDs[wanted] = e;
    ++m_EUIDsHeld;
    e->m_EUID = wanted;
    // Keeps the next number above the highest one given. The sum cannot wrap, since UINT32_MAX was
    // refused above.
    if (wanted >= m_NextEUID)
        m_NextEUID = wanted + 1;
    // An entity without a unique id gets a new one; an id it brought along is reported to
    // NoteUniqueID instead of being replaced.
    if (ce) {
        if (!ce->m_UID)
            ce->m_UID = NewUniqueID();
        else
            NoteUniqueID(ce->m_UID);
    }
    // The first EUID makes an entity known to receivers, and later changes of its number do not
    // announce it again. During a load the flag is set without a notice, so a later removal is
    // still reported.
    if (!e->HasFlag(CBaseEntity::FlagAnnounced)) {
        e->SetFlag(CBaseEntity::FlagAnnounced, true);
        if (ce && !m_Loading)
            Notify(gcNOTIFY_ENTITY_ADDED, ce);
    }
    return wanted;
}

// Frees the slot of e's number but leaves e->m_EUID as it is; AssignEUID overwrites it right after
// the call.
void CCadManager::ReleaseEUID(CBaseEntity* e)
{
    const uint32_t euid = e->m_EUID;
    if (!euid)
        return;
    if (euid < m_ByEUID.size()) {
        // The slot is cleared only if it holds e itself, so that another object under the same
        // number is not dropped and the count goes down just once.
        if (m_ByEUID[euid] == e) {
            m_ByEUID[euid] = nullptr;
            --m_EUIDsHeld;
        }
    } else if (auto it = m_SparseEUIDs.find(euid); it != m_SparseEUIDs.end() && it->second == e) {
        m_SparseEUIDs.erase(it);
        --m_EUIDsHeld;
    }
}

// ---- drawing order ----
void CCadManager::LinkEntity(CCadEntity* e)
{
    InsertBefore(e, nullptr);
}

// Links e in front of ref, or at the end when ref is null. It serves both for a new entity and for
// moving a linked one, and only the first case touches the counts.
void CCadManager::InsertBefore(CCadEntity* e, CCadEntity* ref)
{
    if (ref == e)
        return;
    // Taken out before the new neighbours are read: if ref directly follows e, its m_Prev is
    // already corrected when it is used below. A missing neighbour means that m_First or m_Last is
    // the pointer to mend.
    if (e->HasFlag(CBaseEntity::FlagLinked)) {
        (e->m_Prev ? e->m_Prev->m_Next : m_First) = e->m_Next;
        (e->m_Next ? e->m_Next->m_Prev : m_Last) = e->m_Prev;
    } else {
        // A new entity links itself before its own kind is constructed, so its type cannot be
        // asked yet. It waits in m_UncountedEntities until EntityTypeKnown or CountPendingEntities
        // counts it.
        e->SetFlag(CBaseEntity::FlagLinked, true);
        ++m_EntityCount;
        m_UncountedEntities.push_back(e);
        VisibilityChanged(e);
        if (!m_Loading)
            m_CodesUnique = false; // its code is not checked against the others
        if (m_CodeIndex.IsLive())
            m_CodeIndex.Linked(e);
    }
    if (ref) {
        e->m_Next = ref;
        e->m_Prev = ref->m_Prev;
        (ref->m_Prev ? ref->m_Prev->m_Next : m_First) = e;
        ref->m_Prev = e;
    } else {
        e->m_Next = nullptr;
        e->m_Prev = m_Last;
        (m_Last ? m_Last->m_Next : m_First) = e;
        m_Last = e;
    }
    // Order keys with room between them, so that a move is one key; renumbered when a gap is used
    // up. An insert takes a small fixed step into the gap, not its middle: an undo puts thousands
    // of entities back one after the other at one place, and halving would use the gap up after a
    // few dozen and renumber the whole drawing again and again.
    constexpr uint64_t kGap = uint64_t(1) << 32;
    // Between keys 4294967296 and 8589934592 the step is min(2147483648, 4096) = 4096, so the new
    // key is 4294971392. Repeated inserts before the same entity thus fit roughly a million times
    // into one fresh gap.
    constexpr uint64_t kStep = uint64_t(1) << 12;
    const uint64_t before = e->m_Prev ? e->m_Prev->m_OrderKey : 0;
    if (!e->m_Next) {
        e->m_OrderKey = before + kGap;
    } else if (e->m_Next->m_OrderKey > before + 1) {
        // The test above ensures a difference of at least 2, so the step is at least 1 and the new
        // key lies strictly between its neighbours. Keys must rise strictly along the list, or
        // comparing two of them would not tell their order.
        const uint64_t step = std::min((e->m_Next->m_OrderKey - before) / 2, kStep);
        // at the front the run grows downwards: step back from the first entity instead
        e->m_OrderKey = e->m_Prev ? before + step : e->m_Next->m_OrderKey - step;
    } else {
        // No key is free between the neighbours, so the whole list, e included, is numbered anew
        // in steps of kGap.
        uint64_t k = 0;
        for (CCadEntity* x = m_First; x; x = x->m_Next)
            x->m_OrderKey = (k += kGap);
    }
    if (!m_Loading && !m_Destroying)
        GeometryChanged(e); // a new place in the drawing order redraws it there
}

// Takes e out of the structures that refer to it. The steps follow an order: receivers are told
// while e is still linked and has its EUID, and its number is released last.
void CCadManager::UnlinkEntity(CCadEntity* e)
{
    if (!m_Destroying && e->HasFlag(CBaseEntity::FlagAnnounced) && !m_Loading)
        Notify(gcNOTIFY_OBJECT_REMOVED, e);
    if (e->ISSelected())
        Select(e, false);
    if (!m_Destroying) {
        // The box that the index held for e is noted as changed, so that the next repaint clears
        // the place where it was drawn.
        SCadBox old;
        if (m_Index.Remove(e, &old))
            NoteChangedBox(old);
        if (e->HasFlag(CBaseEntity::FlagIdxPending)) {
            m_IdxPending.erase(e);
            e->SetFlag(CBaseEntity::FlagIdxPending, false);
        }
    }
    if (e->HasFlag(CBaseEntity::FlagLinked)) {
        VisibilityChanging(e);
        if (m_CodeIndex.IsLive())
            m_CodeIndex.Unlinked(e);
        (e->m_Prev ? e->m_Prev->m_Next : m_First) = e->m_Next;
        (e->m_Next ? e->m_Next->m_Prev : m_Last) = e->m_Prev;
        e->m_Prev = e->m_Next = nullptr;
        e->SetFlag(CBaseEntity::FlagLinked, false);
        --m_EntityCount;
        // The slot is read back from the flags, where CountEntityType put it, because e may be in
        // its base destructor and no longer able to tell its type.
        if (e->HasFlag(CBaseEntity::FlagTypeCounted)) {
            --m_EntityCountByType[(e->m_Flags >> 24) & 0x1F];
            e->SetFlag(CBaseEntity::FlagTypeCounted, false);
        } else if (!m_UncountedEntities.empty() && m_UncountedEntities.back() == e) {
            m_UncountedEntities.pop_back(); // the latest entry of its address is its own
        } else {
            // Searching the pending vector for e could be long, so only a tally by address is
            // kept. CountPendingEntities later skips as many entries of that address as the tally
            // says.
            ++m_UncountedGone[e];
        }
    }
    // Remembers which EUID went with this unique id, so that AssignEUID can give it back if the
    // entity returns.
    if (e->m_UID && e->m_EUID && !m_Destroying)
        m_RetiredEUIDs.Note(e->m_UID, e->m_EUID);
    ReleaseEUID(e);
}

// Stores the slot in the flag bits from 24 up along with counting it, so that UnlinkEntity can
// lower the same counter without asking for the type.
void CCadManager::CountEntityType(CCadEntity* e) const
{
    const int slot = TypeSlot(e->GetObjectID());
    e->m_Flags = (e->m_Flags & ~0xFF000000u) | uint32_t(slot) << 24 | CBaseEntity::FlagTypeCounted;
    ++m_EntityCountByType[slot];
}

// Counts the waiting entities by type. An address linked, freed and linked again has two entries
// and a tally of 1: the first entry is skipped and the second counted.
void CCadManager::CountPendingEntities() const
{
    for (CCadEntity* e : m_UncountedEntities) {
        if (!m_UncountedGone.empty()) {
            // the earliest entries of an address are those of the entities gone from it
            if (auto it = m_UncountedGone.find(e); it != m_UncountedGone.end()) {
                if (--it->second == 0)
                    m_UncountedGone.erase(it);
                // A skipped entry must not be dereferenced: its entity is gone, and the pointer
                // serves only as a key for the tally.
                continue;
            }
        }
        CountEntityType(e);
    }
    // Swapping with an empty vector gives the memory back, which clear would keep; after a large
    // load this can be a pointer for each entity.
    std::vector<CCadEntity*>().swap(m_UncountedEntities);
    m_UncountedGone.clear();
}

void CCadManager::EntityTypeKnown(CCadEntity* e)
{
    // Called from the constructor of the entity's kind, right after it linked itself.
    if (!m_UncountedEntities.empty() && m_UncountedEntities.back() == e) {
        // Only the newest entry is looked at, which keeps this at constant cost. If another entity
        // was linked in between, e stays pending and is counted later.
        m_UncountedEntities.pop_back();
        CountEntityType(e);
    }
}

int CCadManager::GetEntityCountByType(ECadObjType t) const
{
    if (!m_UncountedEntities.empty())
        CountPendingEntities();
    return m_EntityCountByType[TypeSlot(t)];
}

// The bottom is the head of the list. An entity already there is passed as its own ref, and
// InsertBefore then does nothing.
void CCadManager::ZOBottom(CCadEntity* e)
{
    if (e)
        InsertBefore(e, m_First);
}
void CCadManager::ZOTop(CCadEntity* e)
{
    if (e)
        InsertBefore(e, nullptr);
}
void CCadManager::ZOBefore(CCadEntity* e, CCadEntity* ref)
{
    if (e && ref && e != ref)
        InsertBefore(e, ref);
}
void CCadManager::ZOPrev(CCadEntity* e)
{
    if (e && e->m_Prev)
        InsertBefore(e, e->m_Prev);
}
void CCadManager::ZONext(CCadEntity* e)
{
    // One step up means standing before the entity after the next one. If the next is the last,
    // that is null and e goes to the end.
    if (e && e->m_Next)
        InsertBefore(e, e->m_Next->m_Next);
}
void CCadManager::ZOTopSelected()
{
    // The selected entities are gathered first because the moves relink the list being walked.
    // Their mutual order is kept: with B and D selected, A B C D becomes A C B D.
    std::vector<CCadEntity*> sel;
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (e->ISSelected())
            sel.push_back(e);
    for (CCadEntity* e : sel)
        InsertBefore(e, nullptr);
}
void CCadManager::ZOBottomSelected()
{
    std::vector<CCadEntity*> sel;
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (e->ISSelected())
            sel.push_back(e);
    // Goes backwards because each one is put in front of the last: with B and D selected, D goes
    // first and then B before it, so A B C D becomes B D A C.
    for (auto it = sel.rbegin(); it != sel.rend(); ++it)
        InsertBefore(*it, m_First);
}

// ---- selection ----
void CCadManager::Select(CCadEntity* e, bool on)
{
    // The type is kept with the selection: an entity is unselected from its base destructor.
    int slot;
    // Callers test ISSelected first: selecting twice would enter e twice, and unselecting an
    // entity not selected would use kNotSelected as an index. No notice is sent from here; callers
    // that change the selection for the user send one at the end.
    if (on) {
        slot = TypeSlot(e->GetObjectID());
        e->m_Flags = (e->m_Flags & ~0xFF0000u) | uint32_t(slot) << 16;
    } else {
        slot = int((e->m_Flags >> 16) & 0xFF);
    }
    if (on) {
        // Room for every entity at the first growth: selecting a million grows nothing, copies
        // nothing, and pages not written are never touched.
        if (m_Selected.size() == m_Selected.capacity())
            m_Selected.reserve(std::max({m_Selected.size() * 2, size_t(std::max(m_EntityCount, 0)), size_t(16)}));
        e->m_SelIndex = uint32_t(m_Selected.size());
        m_Selected.push_back(e);
        ++m_SelCount;
        ++m_SelCountByType[slot];
    } else {
        // Leaves a hole instead of closing the gap, so the m_SelIndex of the other entities stays
        // right and unselecting costs the same at any place. Walks over m_Selected must skip
        // nulls.
        m_Selected[e->m_SelIndex] = nullptr;
        e->m_SelIndex = CCadEntity::kNotSelected;
        --m_SelCount;
        --m_SelCountByType[slot];
        // Holes are dropped at once when nothing is selected, otherwise when they outnumber the
        // entities: of 100 entries, the 51st removal leaves 49, and 98 < 100 compacts. Small
        // vectors are left with their holes.
        if (m_SelCount == 0)
            m_Selected.clear();
        else if (m_Selected.size() > 64 && size_t(m_SelCount) * 2 < m_Selected.size())
            CompactSelection();
    }
}

// Closes the holes in place and keeps the order of selection. The write index never passes the
// read index, and each moved entity gets its new m_SelIndex.
void CCadManager::CompactSelection()
{
    size_t j = 0;
    for (size_t i = 0; i < m_Selected.size(); ++i) {
        if (CCadEntity* e = m_Selected[i]) {
            e->m_SelIndex = uint32_t(j);
            m_Selected[j++] = e;
        }
    }
    m_Selected.resize(j);
}

int CCadManager::GetSelCountByType(ECadObjType t) const
{
    return m_SelCountByType[TypeSlot(t)];
}

static bool ClassMatches(const CCadEntity* e, EWalkClass cls)
{
    return WalkClassOfType(e->GetObjectID()) == cls;
}

CCadEntity* CCadManager::FirstEntityObjByType(EWalkClass cls) const
{
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (ClassMatches(e, cls))
            return e;
    return nullptr;
}

// A null cur ends the walk instead of starting it again; starting is done with
// FirstEntityObjByType.
CCadEntity* CCadManager::NextEntityObjByType(const CCadEntity* cur, EWalkClass cls) const
{
    for (CCadEntity* e = cur ? cur->m_Next : nullptr; e; e = e->m_Next)
        if (ClassMatches(e, cls))
            return e;
    return nullptr;
}

CCadEntity* CCadManager::LastEntityObjByType(EWalkClass cls) const
{
    for (CCadEntity* e = m_Last; e; e = e->m_Prev)
        if (ClassMatches(e, cls))
            return e;
    return nullptr;
}

CCadEntity* CCadManager::FirstSelectEntityObj() const
{
    for (CCadEntity* e : m_Selected)
        if (e)
            return e;
    return nullptr;
}

CCadEntity* CCadManager::NextSelectEntityObj(const CCadEntity* cur) const
{
    // The walk goes on from the place stored in cur, so cur must still be selected. A loop that
    // unselects as it goes has to fetch the next entity first.
    if (!cur || !cur->ISSelected())
        return nullptr;
    for (size_t i = cur->m_SelIndex + 1; i < m_Selected.size(); ++i)
        if (m_Selected[i])
            return m_Selected[i];
    return nullptr;
}

CCadEntity* CCadManager::FirstSelectEntityObjByType(EWalkClass cls) const
{
    CCadEntity* e = FirstSelectEntityObj();
    while (e && !ClassMatches(e, cls))
        e = NextSelectEntityObj(e);
    return e;
}

CCadEntity* CCadManager::NextSelectEntityObjByType(const CCadEntity* cur, EWalkClass cls) const
{
    CCadEntity* e = NextSelectEntityObj(cur);
    while (e && !ClassMatches(e, cls))
        e = NextSelectEntityObj(e);
    return e;
}

// Adds up the per-slot counters that Select keeps, so the cost is 32 steps however many entities
// are selected.
int CCadManager::IGetSelEntityCount(EPickMask mask) const
{
    int n = 0;
    for (int t = 0; t < 32; ++t)
        if (m_SelCountByType[t] && PickMaskHas(mask, PickMaskOfType(ECadObjType(t))))
            n += m_SelCountByType[t];
    return n;
}

int CCadManager::IGetEntityCount(EPickMask mask) const
{
    if (mask == EPickMask::All)
        return m_EntityCount;
    // Asked for every module tool at each idle pass: answered from the counts by type.
    if (!m_UncountedEntities.empty())
        CountPendingEntities();
    int n = 0;
    for (int t = 0; t < 32; ++t)
        if (m_EntityCountByType[t] && PickMaskHas(mask, PickMaskOfType(ECadObjType(t))))
            n += m_EntityCountByType[t];
    return n;
}

int CCadManager::IGetVisibleEntityCount() const
{
    // The count is rebuilt by a walk over the list only when the counter is not live; otherwise it
    // is answered from what is already kept.
    if (!m_VisibleCounter.IsLive())
        m_VisibleCounter.Rebuild(m_First);
    return m_VisibleCounter.Count();
}

// Adds to the present selection the visible entities that pass the filter. Hidden ones are left
// out, but those already selected stay so.
void CCadManager::SelectAllEntity(EPickMask filter)
{
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (!e->ISSelected() && e->IsVisible() && PickMaskHas(filter, PickMaskOfType(e->GetObjectID())))
            Select(e, true);
    Notify(gcNOTIFY_SELECTION_CHANGED);
}

void CCadManager::UnselectAllEntity()
{
    // Resets the entities directly instead of through Select, which would compact the vector over
    // and over. Both the total and the counts by type must then be zeroed here.
    for (CCadEntity* e : m_Selected)
        if (e)
            e->m_SelIndex = CCadEntity::kNotSelected;
    m_Selected.clear();
    m_SelCount = 0;
    std::fill(std::begin(m_SelCountByType), std::end(m_SelCountByType), 0);
    Notify(gcNOTIFY_SELECTION_CHANGED);
}

// Only visible entities that pass the filter are toggled; the others keep their state, so a hidden
// selected entity stays selected.
void CCadManager::InvertSelection(EPickMask filter)
{
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (e->IsVisible() && PickMaskHas(filter, PickMaskOfType(e->GetObjectID())))
            Select(e, !e->ISSelected());
    Notify(gcNOTIFY_SELECTION_CHANGED);
}

void CCadManager::SelectOneEntity(CCadEntity* e, EPickMask filter, bool withLabels)
{
    if (!e || !PickMaskHas(filter, PickMaskOfType(e->GetObjectID())))
        return;
    if (!e->ISSelected())
        Select(e, true);
    // The filter is applied to e alone: its labels are selected even if texts are not in the
    // filter, and also when e was selected before.
    if (withLabels)
        for (CEntityText* t = e->GetFirstLabel(); t; t = e->GetNextLabel(t))
            if (!t->ISSelected())
                Select(t, true);
    Notify(gcNOTIFY_SELECTION_CHANGED, e);
}

// Both ends of the tag range are included, and visibility is not asked. Returns the number newly
// selected and sends a notice only if there were some.
int CCadManager::SelectAllEntityTag(EPickMask filter, int32_t from, int32_t to)
{
    int n = 0;
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (!e->ISSelected() && e->m_Tag >= from && e->m_Tag <= to &&
            PickMaskHas(filter, PickMaskOfType(e->GetObjectID()))) {
            Select(e, true);
            ++n;
        }
    if (n)
        Notify(gcNOTIFY_SELECTION_CHANGED);
    return n;
}

CAttributesDB* CCadManager::GetSelEntitiesCommonAttributes(int32_t cls)
{
    return GetSelEntitiesCommonAttributesEx(cls, EWalkClass(0));
}

// Builds the attributes of class cls that the selected entities share by name and type. The first
// matching entity supplies the set and later ones only reduce it. The result is a new object
// handed to the caller, or null if no entity matched; a selClass of 0 lets each entity through.
CAttributesDB* CCadManager::GetSelEntitiesCommonAttributesEx(int32_t cls, EWalkClass selClass)
{
    CAttributesDB* out = nullptr;
    for (CCadEntity* e = FirstSelectEntityObj(); e; e = NextSelectEntityObj(e)) {
        if (int(selClass) != 0 && !ClassMatches(e, selClass))
            continue;
        CAttributesDB* db = e->GetAttributesDB(false);
        if (!out) {
            out = new CAttributesDB();
            if (db)
                for (auto* a : db->All())
                    if (a->Class == cls)
                        out->AddCloneOfThisAttribute(a);
        } else {
            // Runs backwards because deleting an attribute shifts those after it.
            for (int i = out->GetCount() - 1; i >= 0; --i) {
                gcENTITYATTRIBUTE* mine = out->GetAt(gcEAC_ANY, i);
                gcENTITYATTRIBUTE* theirs = db ? db->Find(gcENTITYATTRIBUTECLASS(cls), mine->Name) : nullptr;
                if (!theirs || theirs->Type != mine->Type)
                    out->DeleteThisAttribute(mine);
                else if (!theirs->SameValue(*mine))
                    mine->runtimeFlags |= gcENTATTRRUNTIMEFLG_DIFFERS;
            }
        }
        // Each database obtained above is released once after use; the copies in out do not depend
        // on it.
        if (db)
            db->__Release();
    }
    return out;
}

// ---- lists ----
std::vector<CCadListObject*>& CCadManager::List(EObjectList l)
{
    // The list kinds count from 1, so kind 3 is m_Lists[2]. A kind without a list here falls back
    // to the first one, since a reference must be returned; ListOrNull is the variant that tells
    // such kinds apart.
    const int i = int(l) - 1;
    return m_Lists[i >= 0 && i < 6 ? i : 0];
}

const std::vector<CCadListObject*>* CCadManager::ListOrNull(EObjectList l) const
{
    const int i = int(l) - 1;
    return i >= 0 && i < 6 ? &m_Lists[i] : nullptr;
}

CBaseEntity* CCadManager::GetObjectByName(const QString& name, EObjectList list) const
{
    if (list == EObjectList::Views)
        return nullptr; // views register with the windows layer
    // Compares without regard to case and returns the first match, so among objects of equal name
    // the order set by SetObjectIndex decides.
    if (auto* l = ListOrNull(list))
        for (CCadListObject* o : *l)
            if (o->GetName().compare(name, Qt::CaseInsensitive) == 0)
                return o;
    return nullptr;
}

int CCadManager::GetObjectCount(EObjectList list) const
{
    auto* l = ListOrNull(list);
    return l ? int(l->size()) : 0;
}

CBaseEntity* CCadManager::GetObjectPtr(EObjectList list, int index) const
{
    auto* l = ListOrNull(list);
    return l && index >= 0 && index < int(l->size()) ? (*l)[index] : nullptr;
}

int CCadManager::GetObjectIndex(const CBaseEntity* obj) const
{
    auto* o = dynamic_cast<const CCadListObject*>(obj);
    if (!o)
        return -1;
    auto* l = ListOrNull(o->GetListKind());
    auto it = std::find(l->begin(), l->end(), o);
    return it == l->end() ? -1 : int(it - l->begin());
}

// Moves obj inside its own list. The index is the place it has afterwards: moving A to 2 in A B C
// D gives B C A D. A negative index or one past the end puts it last.
bool CCadManager::SetObjectIndex(CBaseEntity* obj, int index)
{
    auto* o = dynamic_cast<CCadListObject*>(obj);
    std::vector<CCadListObject*>* l = o ? &List(o->GetListKind()) : nullptr;
    auto it = l ? std::find(l->begin(), l->end(), o) : std::vector<CCadListObject*>::iterator();
    if (!l || it == l->end())
        return false;
    l->erase(it);
    const size_t at = index < 0 ? l->size() : std::min(size_t(index), l->size());
    l->insert(l->begin() + ptrdiff_t(at), o);
    return true;
}

CLayer* CCadManager::GetLayerByName(const QString& name) const
{
    return static_cast<CLayer*>(GetObjectByName(name, EObjectList::Layers));
}
CPenSymbol* CCadManager::GetPenSymbolByName(const QString& name) const
{
    return static_cast<CPenSymbol*>(GetObjectByName(name, EObjectList::PenSymbols));
}
CBrushSymbolBrevant* CCadManager::GetBrushSymbolByName(const QString& name) const
{
    return static_cast<CBrushSymbolBrevant*>(GetObjectByName(name, EObjectList::BrushSymbols));
}

// Makes a new symbol on each call without looking for one of that name; a caller that wants to
// reuse one asks GetBrushSymbolByName first.
CBrushSymbolBrevant* CCadManager::ICreateACADBrushSymbol(const QString& patternName)
{
    auto* b = new CBrushSymbolBrevant(nullptr, this);
    b->SetName(patternName);
    b->AutoCreateEUID();
    b->SetHatchPatternName(patternName);
    return b;
}

CEntityTriangles* CCadManager::GetTrianglesByName(const QString& name) const
{
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (e->GetObjectID() == ECadObjType::Triangles && e->GetName().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<CEntityTriangles*>(e);
    return nullptr;
}

bool CCadManager::EntityIsVisible(const CCadEntity* e) const
{
    return e && e->IsVisible();
}

// Walks the whole list, as there is no index by unique id. Zero stands for an entity without one
// and finds nothing.
CCadEntity* CCadManager::FindEntityByUniqueID(gcUNIQUEID uid) const
{
    if (!uid)
        return nullptr;
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (e->m_UID == uid)
            return e;
    return nullptr;
}

CEntityPoint* CCadManager::FindPointByUniqueCode(const QString& code) const
{
    // The index is built on the first search; from then on InsertBefore and UnlinkEntity keep it
    // up to date while it is live.
    if (!m_CodeIndex.IsLive())
        m_CodeIndex.Build(m_First);
    return m_CodeIndex.Find(code);
}

// Tells whether point may carry this code. A blank code is never free, and a code that point
// already has counts as free for it.
bool CCadManager::IsPointCodeFree(const CEntityPoint* point, const QString& code) const
{
    if (code.trimmed().isEmpty())
        return false;
    const CEntityPoint* holder = FindPointByUniqueCode(code);
    return !holder || holder == point;
}

// Makes obj the current object of its kind. The cast must succeed, so a null or an object of
// another kind returns false and leaves the current one in place. Kinds without a current object
// end in the default case.
bool CCadManager::SetSelected(EObjectList kind, CBaseEntity* obj)
{
    switch (kind) {
    case EObjectList::Fonts:
        if (auto* f = dynamic_cast<CFont*>(obj))
            return m_CurFont = f, true;
        break;
    case EObjectList::PointSymbols:
        if (auto* s = dynamic_cast<CPointSymbol*>(obj))
            return m_CurPointSymbol = s, true;
        break;
    case EObjectList::PenSymbols:
        if (auto* s = dynamic_cast<CPenSymbol*>(obj))
            return m_CurPenSymbol = s, true;
        break;
    case EObjectList::BrushSymbols:
        if (auto* s = dynamic_cast<CBrushSymbolBrevant*>(obj))
            return m_CurBrushSymbol = s, true;
        break;
    case EObjectList::Layers:
        if (auto* l = dynamic_cast<CLayer*>(obj))
            return m_CurLayer = l, true;
        break;
    default:
        break;
    }
    return false;
}

void CCadManager::ForgetReferencesTo(CBaseEntity* obj)
{
    // A list object going away: entities fall back to the defaults instead of dangling.
    m_VisibleCounter.Suspend();
    // Before the count is rebuilt: the entities without a drawing of their own follow drawing
    // zero, and the count must not read the one going away.
    if (m_DrawingZero == obj)
        m_DrawingZero = nullptr;
    // When layer zero itself goes, its entities get no layer, because falling back to it would
    // leave them pointing at the object being removed.
    for (CCadEntity* e = m_First; e; e = e->m_Next) {
        if (e->m_Layer == obj)
            e->m_Layer = obj == m_LayerZero ? nullptr : m_LayerZero;
        if (e->m_Drawing == obj)
            e->m_Drawing = nullptr;
        if (e->m_Extra) {
            if (e->m_Extra->PenSymbol == obj)
                e->m_Extra->PenSymbol = nullptr;
            if (e->m_Extra->BrushSymbol == obj)
                e->m_Extra->BrushSymbol = nullptr;
        }
        if (auto* p = dynamic_cast<CEntityPoint*>(e); p && p->GetSymbol() == obj)
            p->SetSymbol(nullptr);
        if (auto* t = dynamic_cast<CEntityText*>(e); t && t->GetFont() == obj)
            t->SetFont(nullptr);
    }
    if (!m_Destroying)
        m_VisibleCounter.Rebuild(m_First);
    m_Palette.ForgetSymbol(obj);
    // Layer zero is forgotten before the current layer falls back to it; the other way round,
    // m_CurLayer could be set to the object going away.
    if (m_LayerZero == obj)
        m_LayerZero = nullptr;
    if (m_CurLayer == obj)
        m_CurLayer = m_LayerZero;
    if (m_AutoLabelLayer == obj)
        m_AutoLabelLayer = nullptr;
    if (m_CurFont == obj)
        m_CurFont = nullptr;
    if (m_CurPointSymbol == obj)
        m_CurPointSymbol = nullptr;
    if (m_CurPenSymbol == obj)
        m_CurPenSymbol = nullptr;
    if (m_CurBrushSymbol == obj)
        m_CurBrushSymbol = nullptr;
}

// ---- lock and notices ----
void CCadManager::LockUpdate()
{
    // Locks nest, and each level sends its own begin notice, matched by an end notice in
    // UnlockUpdate.
    ++m_LockDepth;
    Notify(gcNOTIFY_BATCH_BEGIN);
}

void CCadManager::UnlockUpdate()
{
    // An unlock without a lock is ignored and sends nothing. Otherwise only the outermost one
    // repaints, and only if something was marked dirty in between.
    if (m_LockDepth == 0)
        return;
    --m_LockDepth;
    Notify(gcNOTIFY_BATCH_END);
    if (m_LockDepth == 0 && m_Dirty)
        DoRepaint();
}

void CCadManager::Notify(uint32_t code, void* object, intptr_t value)
{
    m_Notify.Send(this, code, object ? object : this, value);
    // Batch notices do not count as changes, so a lock and unlock with nothing between them causes
    // no repaint.
    if (code != gcNOTIFY_BATCH_BEGIN && code != gcNOTIFY_BATCH_END)
        m_Dirty = true;
    if (code == gcNOTIFY_SELECTION_CHANGED)
        m_SelChanged = true;
}

void CCadManager::NotifyVertexRemoved(CCadEntity* pline, double x, double y, double z)
{
    // Built by hand because Notify has no room for the coordinates of the removed vertex; the
    // dirty mark that Notify would set therefore follows here.
    SGCadNotice notice{this, gcNOTIFY_VERTEX_REMOVED, pline ? static_cast<void*>(pline) : this, 1};
    notice.X = x;
    notice.Y = y;
    notice.Z = z;
    m_Notify.Deliver(notice);
    m_Dirty = true;
}

void CCadManager::DoRepaint()
{
    if (m_LockDepth > 0) {
        m_Dirty = true;
        return;
    }
    // Cleared before the views are called, so a change made by a view while it redraws marks the
    // drawing dirty again instead of being lost.
    m_Dirty = false;
    ++m_Repaints;
    if (m_IndexValid)
        FlushIndex();
    // A repaint asked with nothing recorded redraws everything: layers, colours and other
    // settings change without announcing boxes.
    const bool full = m_FullRedraw || !m_IndexValid || (m_ChangedBoxes.empty() && !m_SelChanged);
    std::vector<SCadBox> boxes;
    // Takes the boxes over and leaves the member empty, so those noted during the redraw are
    // gathered for the next one. The two flags are read and reset ahead of the calls for the same
    // reason.
    boxes.swap(m_ChangedBoxes);
    const bool sel = m_SelChanged;
    m_FullRedraw = false;
    m_SelChanged = false;
    for (CViewObject* v : std::vector<CViewObject*>(m_Views))
        v->OnDrawingChanged(full, boxes, sel || full);
}

void CCadManager::TestAndRepaint()
{
    if (m_Dirty)
        DoRepaint();
}

void CCadManager::DebugLog(char level, const QString& source, const QString& text)
{
    if (m_LogSink) {
        m_LogSink(level, source, text);
        return;
    }
    qDebug().noquote() << level << source << text;
}

// ---- codes ----
void CCadManager::MakeNextIncrementalCode(QString& code, ECodeKind kind)
{
    // An empty code carries on from the last one made for this kind.
    if (code.isEmpty())
        code = m_LastCodes[int(kind)];
    // The number is the last run of digits, wherever it stands: what follows it stays ("0%" ->
    // "1%", "P9A" -> "P10A"), and so does its width ("A009" -> "A010"). Counted on as text, with a
    // carry, so that a run longer than any integer type still goes up by one.
    qsizetype end = code.size();
    while (end > 0 && !(code[end - 1] >= u'0' && code[end - 1] <= u'9'))
        --end;
    if (end == 0) {
        // A code without digits gets a 1 at its end: "AB" becomes "AB1", and the next call makes
        // "AB2".
        code += m_IncrementNumericPartOnly || !code.isEmpty() ? QStringLiteral("1") : QString();
    } else {
        // The carry runs from the right: in "A199" both nines turn to 0 and the 1 before them goes
        // up, giving "A200". In "A99" the carry meets the letter, so a 1 is inserted after it:
        // "A100".
        qsizetype i = end;
        while (i > 0 && code[i - 1] == u'9')
            code[--i] = u'0';
        if (i > 0 && code[i - 1] >= u'0' && code[i - 1] <= u'8')
            code[i - 1] = QChar(code[i - 1].unicode() + 1);
        else
            code.insert(i, u'1'); // all nines: one digit more ("99" -> "100")
    }
    m_LastCodes[int(kind)] = code;
}

// Returns the requested code if no point has it, otherwise the next free one after it: with P5 and
// P6 taken, "P5" gives "P7".
QString CCadManager::GetUniquePointCode(const QString& requested) const
{
    QString code = requested;
    auto* self = const_cast<CCadManager*>(this);
    // The trial steps overwrite the last point code, which is put back afterwards, so asking for a
    // code does not move the sequence on.
    const QString keep = m_LastCodes[int(ECodeKind::Point)];
    while (code.isEmpty() || FindPointByUniqueCode(code))
        self->MakeNextIncrementalCode(code, ECodeKind::Point);
    self->m_LastCodes[int(ECodeKind::Point)] = keep;
    return code;
}

// Gives a new code to each point whose code is empty or repeats an earlier one without regard to
// case, and returns how many were changed. Renames are appended to the vector, if one is passed,
// with the EUID, old and new code.
int CCadManager::MakeUniqueCode(std::vector<SCodeRename>* renames)
{
    // The usual drawing has unique codes: one hash per point and a sort find that out without a
    // string made or a set built; only equal hashes are compared as texts.
    struct SKey {
        uint64_t hash;
        CCadEntity* e;
    };
    // A million keys take 16 MB: memory in huge pages, not four thousand page faults.
    std::vector<SKey, TCadHugeAllocator<SKey>> keys;
    keys.reserve(size_t(GetEntityCountByType(ECadObjType::Point)));
    std::vector<CCadEntity*> fix; // in drawing order at the end
    for (CCadEntity* e = m_First; e; e = e->m_Next) {
        if (e->GetObjectID() != ECadObjType::Point)
            continue;
        const QStringView code = e->GetCodeView();
        if (code.isEmpty())
            fix.push_back(e);
        else
            keys.push_back({CPointCodeIndex::FoldedHash(code), e});
    }
    // Equal hashes are taken in drawing order, so that the first point of a code keeps it.
    std::unordered_map<const CCadEntity*, int> rank;
    SortByHash(keys);
    for (size_t i = 0; i < keys.size();) {
        size_t j = i + 1;
        while (j < keys.size() && keys[j].hash == keys[i].hash)
            ++j;
        if (j - i > 1) {
            // Ranking needs a map entry for each entity, so it is built only when the first run of
            // equal hashes turns up.
            if (rank.empty()) {
                int n = 0;
                for (CCadEntity* e = m_First; e; e = e->m_Next)
                    rank[e] = n++;
            }
            std::sort(keys.begin() + i, keys.begin() + j,
                      [&rank](const SKey& a, const SKey& b) { return rank[a.e] < rank[b.e]; });
            // Each point is compared with the earlier ones of its run that were kept. For P1, p1,
            // P1 the second and third both match the first and are put in fix; different texts
            // that share a hash are all kept.
            for (size_t a = i + 1; a < j; ++a)
                for (size_t b = i; b < a; ++b)
                    if (keys[b].e &&
                        keys[a].e->GetCodeView().compare(keys[b].e->GetCodeView(), Qt::CaseInsensitive) == 0) {
                        fix.push_back(keys[a].e);
                        keys[a].e = nullptr; // a repeat: the others of the run are compared with the kept ones
                        break;
                    }
        }
        i = j;
    }
    if (fix.empty()) {
        m_CodesUnique = true;
        return 0;
    }
    if (rank.empty()) {
        int n = 0;
        for (CCadEntity* e = m_First; e; e = e->m_Next)
            rank[e] = n++;
    }
    // Repeats were found in hash order; sorting them by rank makes the new codes follow the
    // drawing order.
    std::sort(fix.begin(), fix.end(), [&rank](const CCadEntity* a, const CCadEntity* b) { return rank[a] < rank[b]; });

    // Holds the codes of the points before any renaming, so that a new code cannot collide with
    // one met later in the drawing.
    std::unordered_set<QString> used;
    for (CCadEntity* e = m_First; e; e = e->m_Next)
        if (e->GetObjectID() == ECadObjType::Point)
            used.insert(e->GetCode().toCaseFolded());
    for (CCadEntity* e : fix) {
        const QString old = e->GetCode();
        QString code = old;
        // With codes P1, P2, P1 the last point steps from P1 to P2, finds that taken too and gets
        // P3. Its own old code is in the set, so a repeat always moves on.
        while (code.isEmpty() || used.count(code.toCaseFolded()))
            MakeNextIncrementalCode(code, ECodeKind::Point);
        used.insert(code.toCaseFolded());
        e->SetCode(code);
        if (renames)
            renames->push_back({e->GetEUID(), old, code});
    }
    m_CodesUnique = true;
    return int(fix.size());
}

// A cheap test that never walks the drawing: false means only that uniqueness is not known, and
// MakeUniqueCode can settle it.
bool CCadManager::CodesUniqueBeforeSave()
{
    if (!m_CodesUnique && m_CodeIndex.IsLive() && m_CodeIndex.AllCodesDistinct())
        m_CodesUnique = true;
    return m_CodesUnique;
}

// Tells whether no two hashes are equal. The caller's vector is emptied on the way, so it must not
// be needed afterwards.
bool CCadManager::CodeHashesDistinct(std::vector<uint64_t>& hashes)
{
    struct SKey {
        uint64_t hash;
    };
    static_assert(sizeof(SKey) == sizeof(uint64_t));
    std::vector<SKey> keys(hashes.size());
    for (size_t i = 0; i < hashes.size(); ++i)
        keys[i].hash = hashes[i];
    // Released before the sort allocates its second array, so that two arrays are held at the peak
    // instead of three.
    std::vector<uint64_t>().swap(hashes);
    SortByHash(keys);
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].hash == keys[i - 1].hash)
            return false; // a repeat, or two codes of one hash: the load looks at them
    return true;
}

// Keeps each distinct text once and returns its place in m_SharedTexts. Ids are positions, so
// entries must not be removed or reordered while ids are in use. An empty text is not stored and
// gives 0.
uint32_t CCadManager::ShareText(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const auto it = m_SharedTextIds.constFind(text);
    if (it != m_SharedTextIds.constEnd())
        return it.value();
    const auto id = uint32_t(m_SharedTexts.size());
    m_SharedTexts.push_back(text);
    m_SharedTextIds.insert(text, id);
    return id;
}

// ---- 3D models ----
CEntityTriangles* CCadManager::GetActiveTriangles() const
{
    // The active model is kept as an EUID, not a pointer, so one that was removed yields null
    // instead of a dangling pointer. The cast also gives null if the number belongs to another
    // kind.
    return dynamic_cast<CEntityTriangles*>(FindEntityByEUID(m_ActiveTriangles));
}
void CCadManager::SetActiveTriangles(CEntityTriangles* t)
{
    m_ActiveTriangles = t ? t->AutoCreateEUID() : 0;
}
CEntityPointCloud* CCadManager::GetActivePointCloud() const
{
    return dynamic_cast<CEntityPointCloud*>(FindEntityByEUID(m_ActivePointCloud));
}
void CCadManager::SetActivePointCloud(CEntityPointCloud* c)
{
    m_ActivePointCloud = c ? c->AutoCreateEUID() : 0;
}

// ---- vertices ----
bool CCadManager::GetVertexCoord(SVertex& v) const
{
    if (!v.hVertex)
        return false;
    v.X = v.hVertex->GetX();
    v.Y = v.hVertex->GetY();
    v.Z = v.hVertex->GetZ();
    return true;
}

bool CCadManager::SetVertexCoord(const SVertex& v)
{
    if (!v.hVertex)
        return false;
    if (v.hVertex->Point)
        v.hVertex->Point->UnlinkVertex(v.hVertex); // moving a vertex frees it from its point
    // The coordinates are written before the owner is told, because GeometryChanged has to see the
    // new position.
    v.hVertex->X = v.X;
    v.hVertex->Y = v.Y;
    v.hVertex->Z = v.Z;
    if (v.hVertex->Owner)
        v.hVertex->Owner->GeometryChanged();
    return true;
}

// ---- auxiliary data ----
CAuxDataNamespace* CCadManager::GetAuxDataDNS(const QString& ns, bool create)
{
    // Names are compared exactly, case included. The namespaces are held by unique_ptr, so a
    // returned pointer stays valid when the vector grows; the manager remains the owner.
    for (auto& n : m_AuxNamespaces)
        if (n->GetName() == ns)
            return n.get();
    if (!create || ns.isEmpty())
        return nullptr;
    m_AuxNamespaces.push_back(std::make_unique<CAuxDataNamespace>(ns));
    return m_AuxNamespaces.back().get();
}

CAuxDataKey* CCadManager::GetAuxDataDNS(const QString& ns, const QString& key, bool create)
{
    // With create set, both a missing namespace and a missing key are asked for; an empty
    // namespace name is never created and gives null.
    CAuxDataNamespace* n = GetAuxDataDNS(ns, create);
    return n ? n->GetKey(key, create) : nullptr;
}
