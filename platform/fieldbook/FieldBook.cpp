/*
 * Holds field-book points and documents in one process-wide store keyed by UID, and gives callers
 * counted references to them. The fb functions create, find, change and remove entries under the
 * store's lock, while a document guards its own rows, names, references and views with a second
 * lock. A document reaches points through the store, and a point is tied to its book by the book's
 * UID alone. Changes to a book are announced to its views by Update, which runs with neither lock
 * held.
 */
#include "platform/numbers/RealValue.h"
#include "platform/fieldbook/FieldBook.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {
// Keeps two separate sets of coordinates: the fiducial ones set through the interface, and those
// in m_list, set through fbSetPointListData. A roto-translation moves the east and north of m_list
// and leaves the fiducial ones as they are.
class CFBPoint final : public TComObject<IFBPoint> {
public:
    int32_t GetStatus() override { return m_status; }
    int32_t GetQuality() override { return m_quality; }
    HRESULT SetQuality(int32_t q) override
    {
        m_quality = q;
        return S_OK;
    }
    uint32_t GetFlags() override { return m_flags; }
    HRESULT SetFlags(uint32_t flags, uint32_t mask) override
    {
        // Bits outside the mask keep their value, and bits of flags outside it are ignored: 0110
        // with flags 0001 and mask 0011 becomes 0101.
        m_flags = (m_flags & ~mask) | (flags & mask);
        return S_OK;
    }
    HRESULT GetPlaniFiducial(double* e, double* n) override
    {
        if (!e || !n)
            return E_POINTER;
        *e = m_planiE;
        *n = m_planiN;
        return S_OK;
    }
    HRESULT SetPlaniFiducial(double e, double n) override
    {
        m_planiE = e;
        m_planiN = n;
        return S_OK;
    }
    double GetAltiFiducial() override { return m_altiZ; }
    HRESULT SetAltiFiducial(double z) override
    {
        m_altiZ = z;
        return S_OK;
    }
    int32_t GetPlaniReliability() override { return m_planiRel; }
    HRESULT SetPlaniReliability(int32_t r) override
    {
        m_planiRel = r;
        return S_OK;
    }
    int32_t GetAltiReliability() override { return m_altiRel; }
    HRESULT SetAltiReliability(int32_t r) override
    {
        m_altiRel = r;
        return S_OK;
    }
    HRESULT GetComment(CLWideStr* out) override
    {
        if (!out)
            return E_POINTER;
        out->Assign(std::u16string_view(m_comment));
        return S_OK;
    }
    HRESULT SetComment(const char16_t* text) override
    {
        m_comment = text ? text : u"";
        return S_OK;
    }
    bool PointListFilter() override { return m_listFilter; }
    bool IsDeleted() override { return m_deleted; }
    int32_t GetMeasureCount() override { return m_list.MeasureCount; }
    uint32_t GetFlagWord() override { return m_list.FlagWord; }
    bool GetMismatch() override { return m_list.Mismatch; }
    // The check comes before the array access; a selector other than 0 or 1 reads as 0.
    uint32_t GetListInteger(int32_t which) override { return which == 0 || which == 1 ? m_list.Integers[which] : 0; }
    HRESULT GetFieldBookXYZ(double* e, double* n, double* z) override
    {
        if (!e || !n || !z)
            return E_POINTER;
        *e = m_list.East;
        *n = m_list.North;
        *z = m_list.Z;
        return S_OK;
    }
    bool IsVoid() override { return m_list.Void; }
    uint32_t GetCadEUID() override { return m_cadEUID; }
    HRESULT SetCadEUID(uint32_t euid) override
    {
        m_cadEUID = euid;
        return S_OK;
    }
    HRESULT GetCode(CLWideStr* out) override
    {
        if (!out)
            return E_POINTER;
        out->Assign(std::u16string_view(m_code));
        return S_OK;
    }
    HRESULT SetCode(const char16_t* code) override
    {
        m_code = code ? code : u"";
        return S_OK;
    }

    // These members are public because the store functions and the document write them directly;
    // none of this class's own methods changes them.
    int32_t m_status = 0;
    uint32_t m_book = 0; // the UID of the book the point was made for, 0 for none
    bool m_deleted = false;
    bool m_listFilter = true;
    SFBPointListData m_list;

private:
    int32_t m_quality = 0;
    uint32_t m_flags = 0;
    // The fiducial coordinates start as undefined rather than 0, since 0 is a possible position.
    double m_planiE = UNDEFINED_REAL, m_planiN = UNDEFINED_REAL, m_altiZ = UNDEFINED_REAL;
    int32_t m_planiRel = 0, m_altiRel = 0;
    std::u16string m_comment;
    uint32_t m_cadEUID = 0;
    std::u16string m_code;
};

class CFBDocument;

// The store owns one reference to each object in its maps. Removing an entry drops that reference,
// so an object still held elsewhere lives on but is no longer found by its UID.
struct TStore {
    std::mutex lock;
    std::map<uint32_t, TSmartRef<CFBPoint>> points;
    std::map<uint32_t, TSmartRef<CFBDocument>> documents;
};

TStore& Store()
{
    // The store is built on first use, which C++ guarantees to happen once even when several
    // threads arrive together.
    static TStore store;
    return store;
}

// Sets the deleted mark of a stored point; false when the UID names none.
bool MarkDeleted(uint32_t uid, bool deleted)
{
    // The mark leaves the point in the store, so it can be found and taken back; RemovePoint is
    // what drops the entry.
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.points.find(uid);
    if (it == s.points.end())
        return false;
    it->second->m_deleted = deleted;
    return true;
}

// A field book: numbered sections of text rows, a header, known point names, references from
// measures and stations to points, and the views to be told of changes. m_Lock guards this data
// and is not recursive, so a method must release it before calling another one that takes it.
class CFBDocument final : public TComObject<IFBDocument> {
public:
    explicit CFBDocument(uint32_t uid) : m_UID(uid) {}

private:
    struct TRef {
        uint32_t UID = 0;
        std::u16string Name;
    };
    const uint32_t m_UID;
    std::map<int32_t, std::vector<std::u16string>> m_Sections;
    std::u16string m_Header;
    int m_ChangeDepth = 0;
    std::set<std::u16string> m_Names;
    // Indexed by the bool station: false picks the measures at 0, true the stations at 1.
    std::vector<TRef> m_Refs[2]; // measures, stations
    // Plain pointers on which AddView takes no reference, so a view must call RemoveView before it
    // is destroyed.
    std::vector<IFBDocumentView*> m_Views;
    std::mutex m_Lock;
    bool m_HasRotoTranslation = false;
    GfxRotoTransStreamableCoeffs m_RotoTranslation;

    int32_t Count(bool station, uint32_t uid)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        int32_t n = 0;
        // UID 0 marks a reference that SetFirst has already turned into a name, so asking for 0
        // counts nothing.
        for (const TRef& r : m_Refs[station])
            n += uid && r.UID == uid;
        return n;
    }
    HRESULT SetFirst(bool station, uint32_t uid, const char16_t* name)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The first match loses its UID and keeps the name instead, so the next call reaches the
        // following one. With two references to 7, Count gives 2, then 1 after one call and 0
        // after two; a third call fails with E_INVALIDARG.
        for (TRef& r : m_Refs[station]) {
            if (uid && r.UID == uid) {
                r.UID = 0;
                r.Name = name ? name : u"";
                return S_OK;
            }
        }
        return E_INVALIDARG;
    }

public:
    int32_t GetSectionRowCount(int32_t section) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Looked up with find, because operator[] would add an empty section just for being asked
        // about.
        auto it = m_Sections.find(section);
        return it == m_Sections.end() ? 0 : int32_t(it->second.size());
    }
    HRESULT GetSectionRow(int32_t section, int32_t row, CLWideStr* out) override
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Sections.find(section);
        if (it == m_Sections.end() || row < 0 || size_t(row) >= it->second.size())
            return E_INVALIDARG;
        out->Assign(std::u16string_view(it->second[size_t(row)]));
        return S_OK;
    }
    HRESULT AddSectionRow(int32_t section, const char16_t* text) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The first row added to a section creates it; sections need no preparation and their
        // numbers may have gaps.
        m_Sections[section].push_back(text ? text : u"");
        return S_OK;
    }
    HRESULT ClearSection(int32_t section) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Clearing a section that does not exist succeeds as well.
        m_Sections.erase(section);
        return S_OK;
    }
    HRESULT SetHeaderRow(const char16_t* text) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Header = text ? text : u"";
        return S_OK;
    }
    HRESULT GetHeaderRow(CLWideStr* out) override
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_Lock);
        out->Assign(std::u16string_view(m_Header));
        return S_OK;
    }
    HRESULT BeginChange() override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Changes nest: after two BeginChange calls the first EndChange returns quietly and the
        // second tells the views. The depth groups notices only; it does not hold back a direct
        // call of Update.
        ++m_ChangeDepth;
        return S_OK;
    }
    HRESULT EndChange(void*) override
    {
        {
            // The inner block releases the lock before Update, which takes it again; holding it
            // across that call would lock up the thread.
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_ChangeDepth == 0)
                return E_UNEXPECTED;
            if (--m_ChangeDepth > 0)
                return S_OK;
        }
        return Update(0);
    }
    HRESULT FindPointName(const char16_t* name) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // S_FALSE is a success code in COM, so callers must compare with S_OK rather than use
        // SUCCEEDED. Names match exactly, case included, and null stands for the empty name.
        return m_Names.count(name ? name : u"") ? S_OK : S_FALSE;
    }
    HRESULT AddPointName(const char16_t* name) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Names.insert(name ? name : u"");
        return S_OK;
    }
    int32_t GetStationCountReferring(uint32_t uid) override { return Count(true, uid); }
    HRESULT SetFirstStationReference(uint32_t uid, const char16_t* name) override { return SetFirst(true, uid, name); }
    int32_t GetMeasureCountReferring(uint32_t uid) override { return Count(false, uid); }
    HRESULT SetFirstMeasureReference(uint32_t uid, const char16_t* name) override { return SetFirst(false, uid, name); }
    HRESULT AddReference(bool station, uint32_t uid) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The same UID may be added repeatedly, once for each measure or station that uses the
        // point. The name stays empty until SetFirst fills it.
        m_Refs[station].push_back({uid, {}});
        return S_OK;
    }
    HRESULT GetReferenceName(bool station, int32_t index, CLWideStr* out) override
    {
        if (!out)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_Lock);
        // The index follows the order of AddReference; SetFirst changes entries in place, so
        // indexes stay valid.
        if (index < 0 || size_t(index) >= m_Refs[station].size())
            return E_INVALIDARG;
        out->Assign(std::u16string_view(m_Refs[station][size_t(index)].Name));
        return S_OK;
    }
    HRESULT Update(intptr_t hint) override
    {
        std::vector<IFBDocumentView*> views;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            // The round runs over a copy, so views added or removed while it lasts take effect
            // from the next one.
            views = m_Views;
        }
        // Told outside the lock: a view reads the book back.
        for (IFBDocumentView* v : views)
            v->BookUpdated(this, hint);
        return S_OK;
    }
    HRESULT AddView(IFBDocumentView* view) override
    {
        if (!view)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_Lock);
        // A view added twice is kept once and so gets one notice per update.
        if (std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end())
            m_Views.push_back(view);
        return S_OK;
    }
    HRESULT RemoveView(IFBDocumentView* view) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = std::find(m_Views.begin(), m_Views.end(), view);
        if (it == m_Views.end())
            return S_FALSE;
        m_Views.erase(it);
        return S_OK;
    }
    HRESULT ApplyRotoTranslation(const GfxRotoTransStreamableCoeffs* record) override;
    HRESULT GetRotoTranslation(GfxRotoTransStreamableCoeffs* record) override
    {
        if (!record)
            return E_POINTER;
        std::lock_guard<std::mutex> guard(m_Lock);
        // Fails until ApplyRotoTranslation has succeeded once; after that the latest record is
        // given.
        if (!m_HasRotoTranslation)
            return E_FAIL;
        *record = m_RotoTranslation;
        return S_OK;
    }
    HRESULT CreateLocalToGPSConverter(IFBConverter** out) override { return E_NOTIMPL; }
    HRESULT CreateGPSToLocalConverter(IFBConverter** out) override { return E_NOTIMPL; }
    HRESULT ForwardOperation(void*, void*, void*) override { return E_NOTIMPL; }
    // Both calls act on the shared store, not on this document's references, and fail when the UID
    // names no stored point.
    HRESULT PointDeleted(uint32_t uid) override { return MarkDeleted(uid, true) ? S_OK : E_INVALIDARG; }
    HRESULT PointPresent(uint32_t uid) override { return MarkDeleted(uid, false) ? S_OK : E_INVALIDARG; }
    HRESULT RemovePoint(uint32_t uid) override
    {
        TStore& s = Store();
        std::lock_guard<std::mutex> guard(s.lock);
        // The measures and stations that refer to the point keep its UID; turning those into names
        // is a separate step through the SetFirst calls.
        return s.points.erase(uid) ? S_OK : E_INVALIDARG;
    }
};
// Refuses NaN, infinities and sizes of 1e45 or more, so that a coordinate without a real value is
// neither transformed nor stored as an outcome.
bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) < 1e45;
}

HRESULT CFBDocument::ApplyRotoTranslation(const GfxRotoTransStreamableCoeffs* record)
{
    if (!record)
        return E_POINTER;
    // The record states its own size, which must match this structure before its other fields are
    // used.
    if (record->size != sizeof(GfxRotoTransStreamableCoeffs))
        return E_INVALIDARG;
    // The record is proved before any point moves, so a bad one leaves the book untouched.
    // IsSolved is compared with S_OK itself, because S_FALSE would pass a SUCCEEDED test.
    TSmartRef<IGfxRotoTrans> solver = CreateGfxRotoTrans();
    if (!solver || FAILED(solver->SetParameters(record)) || solver->IsSolved() != S_OK)
        return E_INVALIDARG;
    {
        // The store holds the points of every book: only this book's move, each one with a usable
        // east and north.
        TStore& s = Store();
        // The store's lock is released before m_Lock is taken below. The two are never held
        // together here, so no locking order between them can cause a deadlock.
        std::lock_guard<std::mutex> guard(s.lock);
        for (auto& [uid, point] : s.points) {
            if (point->m_book != m_UID)
                continue;
            SFBPointListData& d = point->m_list;
            if (!Usable(d.East) || !Usable(d.North))
                continue;
            const T_POINT2D in{d.East, d.North};
            T_POINT2D out = in;
            // A point whose transform fails or gives an unusable value keeps its old position
            // while the others move. Coordinates change in place and z stays, so a second call
            // moves the points on from where the first left them.
            if (SUCCEEDED(solver->Transform(&in, &out)) && Usable(out.X) && Usable(out.Y)) {
                d.East = out.X;
                d.North = out.Y;
            }
        }
    }
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_RotoTranslation = *record;
        m_HasRotoTranslation = true;
    }
    // The views are told after the record is stored, so one that reads it back gets the new one.
    return Update(0);
}
} // namespace

// Hands out a reference that the caller must release, or null for 0 and for an unknown UID. Points
// are searched first, so a point hides a document with the same UID.
IUnknown* fbInterfaceFromUID(uint32_t uid)
{
    if (!uid)
        return nullptr;
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    IUnknown* u = nullptr;
    if (auto it = s.points.find(uid); it != s.points.end())
        u = static_cast<IFBPoint*>(it->second.Get());
    else if (auto d = s.documents.find(uid); d != s.documents.end())
        u = static_cast<IFBDocument*>(d->second.Get());
    // The reference is taken while the lock is held; otherwise another thread could remove the
    // entry and destroy the object before the caller has it.
    if (u)
        u->AddRef();
    return u;
}

TSmartRef<IFBPoint> fbPointFromUID(uint32_t uid)
{
    // Adopt takes over the reference that fbInterfaceFromUID already added; counting it again
    // would keep the object alive forever.
    auto unknown = TSmartRef<IUnknown>::Adopt(fbInterfaceFromUID(uid));
    if (!unknown)
        return {};
    TSmartRef<IFBPoint> point;
    // The UID may name a document, in which case the query fails and the answer is empty.
    if (FAILED(unknown->QueryInterface(IFBPoint::iid, reinterpret_cast<void**>(point.Put()))))
        return {};
    return point;
}

TSmartRef<IFBDocument> fbDocumentFromUID(uint32_t uid)
{
    auto unknown = TSmartRef<IUnknown>::Adopt(fbInterfaceFromUID(uid));
    TSmartRef<IFBDocument> doc;
    if (!unknown || FAILED(unknown->QueryInterface(IFBDocument::iid, reinterpret_cast<void**>(doc.Put()))))
        return {};
    return doc;
}

TSmartRef<IFBPoint> fbCreatePoint(uint32_t uid)
{
    // Book 0 means no book, and since a document cannot be created with UID 0, no roto-translation
    // moves such a point.
    return fbCreateBookPoint(uid, 0);
}

TSmartRef<IFBPoint> fbCreateBookPoint(uint32_t uid, uint32_t bookUID)
{
    if (!uid)
        return {};
    auto point = TSmartRef<CFBPoint>::Adopt(new CFBPoint);
    // The book is set before the point enters the store, so no other thread can find it without
    // one.
    point->m_book = bookUID;
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    // An existing point under this UID is replaced by the fresh one, not updated; holders of the
    // old object keep it, but the fb functions no longer reach it.
    s.points[uid] = point;
    return TSmartRef<IFBPoint>(point.Get());
}

TSmartRef<IFBDocument> fbCreateDocument(uint32_t uid)
{
    if (!uid)
        return {};
    auto doc = TSmartRef<CFBDocument>::Adopt(new CFBDocument(uid));
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    // As with points, a second document under the same UID takes the place of the first and starts
    // empty.
    s.documents[uid] = doc;
    return TSmartRef<IFBDocument>(doc.Get());
}

void fbRemoveUID(uint32_t uid)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    // Both maps are cleared of the UID, since a point and a document can share one. Removing a
    // document does not remove its points.
    s.points.erase(uid);
    s.documents.erase(uid);
}

void fbClearAll()
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    // Objects that callers still hold survive this; the store just gives up its own references.
    s.points.clear();
    s.documents.clear();
}

void fbSetPointState(uint32_t uid, int32_t status, bool listFilter)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.points.find(uid);
    if (it == s.points.end())
        return;
    // Status and list filter are set together under one lock; an unknown UID is ignored without
    // notice.
    it->second->m_status = status;
    it->second->m_listFilter = listFilter;
}

uint32_t fbPointBookUID(uint32_t uid)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.points.find(uid);
    // The answer 0 covers two cases: an unknown UID and a point made without a book.
    return it == s.points.end() ? 0 : it->second->m_book;
}

bool fbSetPointListData(uint32_t uid, const SFBPointListData& data)
{
    TStore& s = Store();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.points.find(uid);
    if (it == s.points.end())
        return false;
    // The whole record is replaced, including east and north, so positions moved by an earlier
    // roto-translation are overwritten with those given here. The views are not told; the caller
    // does that through Update.
    it->second->m_list = data;
    return true;
}
