// The drawing stream: "GEMRACAD", format version, flags, payload length, the payload (tagged
// records, each with its length so a reader can skip kinds it does not know), CRC-32C of the
// payload. A load builds a fresh model and swaps it in only when everything was read.
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityImageCorrRefGrid.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityReference.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Font.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/storage/Stream.h"

#include <algorithm>
#include <new>

namespace {
constexpr char kMagic[8] = {'G', 'E', 'M', 'R', 'A', 'C', 'A', 'D'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8;
enum : uint16_t { TagHeader = 1, TagAuxNames = 2, TagListObject = 3, TagEntity = 4, TagEnd = 0xFFFF };
// Flags worth keeping; the others describe the session (links, notices, selection mode).
constexpr uint32_t kPersistentFlags = 0x7F;

uint32_t EuidOf(const CBaseEntity* e)
{
    return e ? e->GetEUID() : 0;
}

template <class T>
T* Resolve(CCadManager* m, uint32_t euid)
{
    return euid ? dynamic_cast<T*>(m->FindEntityByEUID(euid)) : nullptr;
}

CCadEntity* MakeEntity(ECadObjType t, CCadManager* m)
{
    switch (t) {
    case ECadObjType::Point: return new CEntityPoint(m);
    case ECadObjType::PLine: return new CEntityPLine(m);
    case ECadObjType::Text: return new CEntityText(m);
    case ECadObjType::Arc: return new CEntityArc(m);
    case ECadObjType::Triangles: return new CEntityTriangles(m);
    case ECadObjType::Image: return new CEntityImage(m);
    case ECadObjType::Group: return new CEntityGroup(m);
    case ECadObjType::Reference: return new CEntityReference(m);
    case ECadObjType::PointCloud: return new CEntityPointCloud(m);
    case ECadObjType::Hatch: return new CEntityHatch(m);
    case ECadObjType::ImageCorrRefGrid: return new CEntityImageCorrRefGrid(m);
    default: return nullptr;
    }
}

CCadListObject* MakeListObject(EObjectList l, CCadManager* m)
{
    switch (l) {
    case EObjectList::Fonts: return new CFont(m);
    case EObjectList::PointSymbols: return new CPointSymbol(nullptr, m);
    case EObjectList::PenSymbols: return new CPenSymbol(nullptr, m);
    case EObjectList::BrushSymbols: return new CBrushSymbolBrevant(nullptr, m);
    case EObjectList::Layers: return new CLayer(m);
    case EObjectList::Drawings: return new CDrawing(m);
    default: return nullptr;
    }
}

void SaveAttributes(CCadStreamWriter& w, const CAttributesDB* db)
{
    w.PutU32(db ? uint32_t(db->All().size()) : 0);
    if (!db)
        return;
    for (const gcENTITYATTRIBUTE* a : db->All()) {
        w.PutI32(a->Class);
        w.PutI32(a->Type);
        w.PutString(a->Name);
        w.PutString(a->Text);
        w.PutString(a->Text2);
        w.PutString(a->Text3);
        w.PutI32(a->Int);
        w.PutF64(a->Double);
    }
}

bool LoadAttributes(CCadStreamReader& r, CCadEntity* e)
{
    const uint32_t n = r.GetU32();
    if (!r.Ok() || r.Left() / 40 < n)
        return false;
    if (!n)
        return true;
    CAttributesDB* db = e->GetAttributesDB(true);
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        gcENTITYATTRIBUTE a;
        a.Class = gcENTITYATTRIBUTECLASS(r.GetI32());
        a.Type = gcENTITYATTRIBUTETYPE(r.GetI32());
        a.Name = r.GetString();
        a.Text = r.GetString();
        a.Text2 = r.GetString();
        a.Text3 = r.GetString();
        a.Int = r.GetI32();
        a.Double = r.GetF64();
        db->AddCloneOfThisAttribute(&a);
    }
    db->__Release();
    return r.Ok();
}

void SaveAux(CCadStreamWriter& w, const CAuxDataInterface* aux)
{
    w.PutU32(aux ? uint32_t(aux->Items().size()) : 0);
    if (!aux)
        return;
    for (const auto& it : aux->Items()) {
        w.PutString(it.Key->Namespace->GetName());
        w.PutString(it.Key->Name);
        w.PutU8(uint8_t(it.Val.index()));
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    w.PutString(v);
                else if constexpr (std::is_same_v<T, double>)
                    w.PutF64(v);
                else if constexpr (std::is_same_v<T, int32_t>)
                    w.PutI32(v);
                else
                    w.PutBool(v);
            },
            it.Val);
    }
}

bool LoadAux(CCadStreamReader& r, CCadManager* m, CCadEntity* e)
{
    const uint32_t n = r.GetU32();
    if (!r.Ok() || r.Left() / 9 < n)
        return false;
    if (!n)
        return true;
    CAuxDataInterface* aux = e->GetAuxDataInt(true);
    for (uint32_t i = 0; i < n && r.Ok(); ++i) {
        const QString ns = r.GetString(), key = r.GetString();
        const uint8_t kind = r.GetU8();
        CAuxDataKey* k = r.Ok() ? m->GetAuxDataDNS(ns, key, true) : nullptr;
        switch (kind) {
        case 0: aux->SetString(k, r.GetString()); break;
        case 1: aux->SetDouble(k, r.GetF64()); break;
        case 2: aux->SetInt32(k, r.GetI32()); break;
        case 3: aux->SetBool(k, r.GetBool()); break;
        default: return false;
        }
    }
    return r.Ok();
}
} // namespace

// Reads the payload into a fresh manager; every failure is a gcLOADERR_ number.
class CCadDrawingLoader {
public:
    static int32_t Load(CCadManager& m, CCadStreamReader& r);
};

void CCadManager::SaveToStream(const TGemraFileFilter&, const QString&, const QString&, IProgressInterface*,
                               IStream* stream)
{
    m_SaveResult = E_INVALIDARG;
    if (!stream)
        return;
    // Written in slices so a large drawing never needs a second copy in memory; the payload
    // length is patched into the header at the end.
    uint64_t start = 0;
    if (FAILED(stream->Seek(0, STREAM_SEEK_CUR, &start)))
        return;
    CCadStreamWriter w;
    constexpr size_t kSlice = 4u << 20;
    w.Buffer().reserve(kSlice + 65536);
    uint64_t written = 0;
    uint32_t crc = 0;
    HRESULT hr = S_OK;
    auto flush = [&](size_t from) {
        std::vector<uint8_t>& b = w.Buffer();
        if (SUCCEEDED(hr) && b.size() > from)
            crc = CadCrc32c(b.data() + from, b.size() - from, crc);
        if (SUCCEEDED(hr) && !b.empty())
            hr = StreamWriteAll(stream, b.data(), uint32_t(b.size()));
        written += b.size();
        b.clear();
    };
    w.PutBytes(kMagic, 8);
    w.PutU32(kVersion);
    w.PutU32(0);
    w.PutU64(0); // payload length, patched below

    size_t rec = w.BeginRecord(TagHeader);
    w.PutU32(m_NextEUID);
    w.PutU64(m_NextUID);
    w.PutU32(EuidOf(m_LayerZero));
    w.PutU32(EuidOf(m_DrawingZero));
    for (CBaseEntity* o : std::initializer_list<CBaseEntity*>{m_CurLayer, m_CurFont, m_CurPointSymbol, m_CurPenSymbol,
                                                              m_CurBrushSymbol, m_AutoLabelLayer})
        w.PutU32(EuidOf(o));
    w.PutU32(m_ActiveTriangles);
    w.PutU32(m_ActivePointCloud);
    w.PutU32(m_DefaultColor.Packed());
    w.PutU32(m_DefaultTextAlign);
    w.PutU32(m_FieldBookDocUID);
    w.PutBool(m_IncrementNumericPartOnly);
    for (const QString& c : m_LastCodes)
        w.PutString(c);
    w.Put(Defaults);
    w.Put(Scales);
    w.PutBytes(m_Palette.Flags, sizeof m_Palette.Flags);
    w.PutU32(uint32_t(m_Palette.GetPalCount()));
    for (int i = 0; i < m_Palette.GetPalCount(); ++i) {
        SGCadPaletteData d;
        m_Palette.GetData(i, d);
        w.PutString(d.Name);
        w.PutI32(d.Untouched);
        w.PutI32(d.ThicknessMode);
        w.PutI32(d.ColorMode);
        w.PutU32(d.ScreenRGB);
        w.PutF64(d.Thickness);
        w.PutU32(d.PrintRGB);
        w.PutU32(EuidOf(d.PenSymbol));
        w.PutU32(EuidOf(d.BrushSymbol));
    }
    w.EndRecord(rec);

    for (int li = 0; li < 6; ++li) {
        for (CCadListObject* o : m_Lists[li]) {
            rec = w.BeginRecord(TagListObject);
            w.PutU8(uint8_t(li + 1));
            w.PutU32(o->GetEUID());
            w.PutU32(o->m_Flags & kPersistentFlags);
            w.PutString(o->GetName());
            w.PutString(o->GetCode());
            o->SaveData(w);
            w.EndRecord(rec);
        }
    }

    flush(kHeaderSize);
    for (CCadEntity* e = m_First; e; e = e->m_Next) {
        if (!e->GetEUID())
            continue; // not yet part of the drawing
        if (w.Buffer().size() >= kSlice)
            flush(0);
        rec = w.BeginRecord(TagEntity);
        w.PutI32(int32_t(e->GetObjectID()));
        w.PutU32(e->GetEUID());
        w.PutU64(e->m_UID);
        w.PutU32(e->m_Flags & kPersistentFlags);
        w.PutU32(EuidOf(e->m_Layer));
        w.PutU32(EuidOf(e->m_Drawing));
        w.PutU32(e->m_Color.Packed());
        w.PutF32(e->m_PenThick);
        w.PutI32(e->m_Tag);
        const SEntityExtra* x = e->ExtraOrNull();
        w.PutU8(x != nullptr);
        if (x) {
            w.PutString(x->Name);
            w.PutString(x->Code);
            w.PutString(x->PCode);
            w.PutU32(EuidOf(x->PenSymbol));
            w.PutU32(EuidOf(x->BrushSymbol));
            w.PutF32(x->PenSymbolSize);
            w.PutF32(x->BrushSymbolSize);
            w.PutF32(x->BrushThick);
            w.PutF64(x->BrushRotation);
            w.PutF64(x->BrushScale);
            SaveAttributes(w, x->Attributes);
            SaveAux(w, x->AuxData);
        }
        e->SaveData(w);
        w.EndRecord(rec);
    }
    rec = w.BeginRecord(TagEnd);
    w.EndRecord(rec);
    flush(0);
    const uint64_t payload = written - kHeaderSize;
    w.PutU32(crc);
    flush(w.Buffer().size()); // the checksum itself is not summed
    uint64_t end = 0;
    if (SUCCEEDED(hr))
        hr = stream->Seek(int64_t(start + 16), STREAM_SEEK_SET, nullptr);
    if (SUCCEEDED(hr))
        hr = StreamWriteAll(stream, &payload, 8);
    if (SUCCEEDED(hr))
        hr = stream->Seek(int64_t(start + written), STREAM_SEEK_SET, &end);
    m_SaveResult = hr;
}

int32_t CCadDrawingLoader::Load(CCadManager& m, CCadStreamReader& r)
{
    std::vector<CCadEntity*> loaded;
    std::vector<CCadListObject*> lists[6];
    uint32_t ids[12] = {};
    bool sawHeader = false, sawEnd = false;
    while (r.Ok() && r.Left() && !sawEnd) {
        const uint16_t tag = r.Get<uint16_t>();
        const uint32_t len = r.GetU32();
        CCadStreamReader rec = r.Sub(len);
        if (!r.Ok())
            return gcLOADERR_CORRUPT;
        switch (tag) {
        case TagHeader: {
            sawHeader = true;
            m.m_NextEUID = std::max(rec.GetU32(), gcEUID_FIRSTFREE);
            m.m_NextUID = std::max<gcUNIQUEID>(rec.GetU64(), 1);
            for (int i = 0; i < 10; ++i)
                ids[i] = rec.GetU32();
            m.m_DefaultColor = tagCOLORSTRUCT::FromPacked(rec.GetU32());
            m.m_DefaultTextAlign = rec.GetU32();
            m.m_FieldBookDocUID = rec.GetU32();
            m.m_IncrementNumericPartOnly = rec.GetBool();
            for (QString& c : m.m_LastCodes)
                c = rec.GetString();
            m.Defaults = rec.Get<CCadManager::SDefaultSizes>();
            m.Scales = rec.Get<CCadManager::SScales>();
            rec.GetBytes(m.m_Palette.Flags, sizeof m.m_Palette.Flags);
            const uint32_t n = rec.GetU32();
            for (uint32_t i = 0; i < n && rec.Ok(); ++i) {
                SGCadPaletteData d;
                d.Name = rec.GetString();
                d.Untouched = rec.GetI32();
                d.ThicknessMode = rec.GetI32();
                d.ColorMode = rec.GetI32();
                d.ScreenRGB = rec.GetU32();
                d.Thickness = rec.GetF64();
                d.PrintRGB = rec.GetU32();
                rec.GetU32(); // symbols: resolved once the lists are read
                rec.GetU32();
                m.m_Palette.SetData(int(i), d);
            }
            break;
        }
        case TagListObject: {
            const uint8_t li = rec.GetU8();
            const uint32_t euid = rec.GetU32();
            if (!rec.Ok() || li < 1 || li > 6 || euid == 0)
                return gcLOADERR_CORRUPT;
            CBaseEntity* existing = m.FindEntityByEUID(euid);
            auto* o = dynamic_cast<CCadListObject*>(existing);
            if (existing && (!o || int(o->GetListKind()) != li))
                return gcLOADERR_CORRUPT;
            if (!o) {
                o = MakeListObject(EObjectList(li), &m);
                if (!o->SetEUID(euid))
                    return gcLOADERR_CORRUPT;
            }
            o->m_Flags = (o->m_Flags & ~kPersistentFlags) | (rec.GetU32() & kPersistentFlags);
            o->SetName(rec.GetString());
            o->SetCode(rec.GetString());
            if (!o->LoadData(rec) || std::find(lists[li - 1].begin(), lists[li - 1].end(), o) != lists[li - 1].end())
                return gcLOADERR_CORRUPT;
            lists[li - 1].push_back(o);
            break;
        }
        case TagEntity: {
            const auto type = ECadObjType(rec.GetI32());
            const uint32_t euid = rec.GetU32();
            if (!rec.Ok() || euid == 0 || m.FindEntityByEUID(euid))
                return gcLOADERR_CORRUPT;
            CCadEntity* e = MakeEntity(type, &m);
            if (!e)
                return gcLOADERR_CORRUPT;
            loaded.push_back(e);
            e->m_UID = rec.GetU64();
            if (!e->SetEUID(euid))
                return gcLOADERR_CORRUPT;
            e->m_Flags = (e->m_Flags & ~kPersistentFlags) | (rec.GetU32() & kPersistentFlags);
            e->m_Layer = Resolve<CLayer>(&m, rec.GetU32());
            e->m_Drawing = Resolve<CDrawing>(&m, rec.GetU32());
            e->m_Color = tagCOLORSTRUCT::FromPacked(rec.GetU32());
            e->m_PenThick = rec.GetF32();
            e->m_Tag = rec.GetI32();
            if (rec.GetU8()) {
                SEntityExtra& x = e->Extra();
                x.Name = rec.GetString();
                x.Code = rec.GetString();
                x.PCode = rec.GetString();
                x.PenSymbol = Resolve<CPenSymbol>(&m, rec.GetU32());
                x.BrushSymbol = Resolve<CBrushSymbolBrevant>(&m, rec.GetU32());
                x.PenSymbolSize = rec.GetF32();
                x.BrushSymbolSize = rec.GetF32();
                x.BrushThick = rec.GetF32();
                x.BrushRotation = rec.GetF64();
                x.BrushScale = rec.GetF64();
                if (!LoadAttributes(rec, e) || !LoadAux(rec, &m, e))
                    return gcLOADERR_CORRUPT;
            }
            if (!rec.Ok() || !e->LoadData(rec))
                return gcLOADERR_CORRUPT;
            break;
        }
        case TagEnd:
            sawEnd = true;
            break;
        default:
            break; // a record kind of a later minor revision
        }
        if (!rec.Ok())
            return gcLOADERR_CORRUPT;
    }
    if (!sawHeader || !sawEnd || r.Left() != 0)
        return gcLOADERR_CORRUPT;

    // The lists as saved; objects of the fresh model that the drawing no longer has go.
    for (int li = 0; li < 6; ++li) {
        std::vector<CCadListObject*> gone;
        for (CCadListObject* o : m.m_Lists[li])
            if (std::find(lists[li].begin(), lists[li].end(), o) == lists[li].end())
                gone.push_back(o);
        for (CCadListObject* o : gone)
            delete o;
        m.m_Lists[li] = lists[li];
    }
    for (CCadEntity* e : loaded)
        e->ResolveLinks();
    m.m_LayerZero = Resolve<CLayer>(&m, ids[0]);
    m.m_DrawingZero = Resolve<CDrawing>(&m, ids[1]);
    m.m_CurLayer = Resolve<CLayer>(&m, ids[2]);
    m.m_CurFont = Resolve<CFont>(&m, ids[3]);
    m.m_CurPointSymbol = Resolve<CPointSymbol>(&m, ids[4]);
    m.m_CurPenSymbol = Resolve<CPenSymbol>(&m, ids[5]);
    m.m_CurBrushSymbol = Resolve<CBrushSymbolBrevant>(&m, ids[6]);
    m.m_AutoLabelLayer = Resolve<CLayer>(&m, ids[7]);
    m.m_ActiveTriangles = ids[8];
    m.m_ActivePointCloud = ids[9];
    if (!m.m_CurLayer)
        m.m_CurLayer = m.m_LayerZero;
    return gcLOADERR_NONE;
}

int32_t CCadManager::LoadFromStream(const TGemraFileFilter&, const QString&, const QString&, IProgressInterface*,
                                    IStream* stream)
{
    m_LoadError = gcLOADERR_READ;
    if (!stream)
        return gcLOAD_ERROR;
    uint8_t head[kHeaderSize];
    uint32_t got = 0;
    if (FAILED(stream->Read(head, kHeaderSize, &got)))
        return gcLOAD_ERROR;
    if (got >= 8 && std::memcmp(head, kMagic, 8) != 0) {
        m_LoadError = gcLOADERR_NONE;
        return gcLOAD_OLDERFORM; // not ours: the older-form loader decides
    }
    if (got < kHeaderSize) {
        m_LoadError = gcLOADERR_TRUNCATED;
        return gcLOAD_ERROR;
    }
    uint32_t version, flags;
    uint64_t payload;
    std::memcpy(&version, head + 8, 4);
    std::memcpy(&flags, head + 12, 4);
    std::memcpy(&payload, head + 16, 8);
    if (version > kVersion) {
        m_LoadError = gcLOADERR_NEWER;
        return gcLOAD_ERROR;
    }
    STATSTG st{};
    uint64_t pos = 0;
    if (SUCCEEDED(stream->Stat(&st, STATFLAG_NONAME)) && SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &pos))) {
        CoTaskMemFree(st.pwcsName);
        if (st.cbSize < pos || st.cbSize - pos < payload + 4) {
            m_LoadError = gcLOADERR_TRUNCATED;
            return gcLOAD_ERROR;
        }
    }
    std::unique_ptr<uint8_t[]> data(payload < (uint64_t(1) << 40) ? new (std::nothrow) uint8_t[size_t(payload) + 4]
                                                                  : nullptr);
    if (!data) {
        m_LoadError = gcLOADERR_MEMORY;
        return gcLOAD_ERROR;
    }
    struct {
        uint8_t* p;
        size_t n;
        uint8_t* data() { return p; }
        size_t size() const { return n; }
    } buf{data.get(), size_t(payload) + 4};
    for (size_t at = 0; at < buf.size();) {
        const uint32_t chunk = uint32_t(std::min<size_t>(buf.size() - at, 1u << 30));
        if (FAILED(StreamReadExact(stream, buf.data() + at, chunk))) {
            m_LoadError = gcLOADERR_TRUNCATED;
            return gcLOAD_ERROR;
        }
        at += chunk;
    }
    uint32_t crc;
    std::memcpy(&crc, buf.data() + payload, 4);
    if (CadCrc32c(buf.data(), payload) != crc) {
        m_LoadError = gcLOADERR_CORRUPT;
        return gcLOAD_ERROR;
    }

    auto fresh = std::make_unique<CCadManager>();
    fresh->m_Loading = true;
    CCadStreamReader r(buf.data(), size_t(payload));
    int32_t err;
    try {
        err = CCadDrawingLoader::Load(*fresh, r);
    } catch (const std::bad_alloc&) {
        err = gcLOADERR_MEMORY;
    }
    fresh->m_Loading = false;
    if (err != gcLOADERR_NONE) {
        m_LoadError = err;
        return gcLOAD_ERROR;
    }
    LockUpdate();
    Swap(*fresh);
    m_Dirty = true;
    UnlockUpdate();
    m_LoadError = gcLOADERR_NONE;
    return gcLOAD_OK;
}

void CCadManager::Swap(CCadManager& o)
{
    // Receivers stay with their manager; they reload on the batch notices around the swap.
    o.UnselectAllEntity();
    UnselectAllEntity();
    std::swap(m_ByEUID, o.m_ByEUID);
    std::swap(m_NextEUID, o.m_NextEUID);
    std::swap(m_RetiredEUIDs, o.m_RetiredEUIDs);
    std::swap(m_NextUID, o.m_NextUID);
    std::swap(m_First, o.m_First);
    std::swap(m_Last, o.m_Last);
    std::swap(m_EntityCount, o.m_EntityCount);
    for (int i = 0; i < 6; ++i)
        std::swap(m_Lists[i], o.m_Lists[i]);
    std::swap(m_LayerZero, o.m_LayerZero);
    std::swap(m_DrawingZero, o.m_DrawingZero);
    std::swap(m_CurLayer, o.m_CurLayer);
    std::swap(m_CurFont, o.m_CurFont);
    std::swap(m_CurPointSymbol, o.m_CurPointSymbol);
    std::swap(m_CurPenSymbol, o.m_CurPenSymbol);
    std::swap(m_CurBrushSymbol, o.m_CurBrushSymbol);
    std::swap(m_AutoLabelLayer, o.m_AutoLabelLayer);
    std::swap(m_ActiveTriangles, o.m_ActiveTriangles);
    std::swap(m_ActivePointCloud, o.m_ActivePointCloud);
    std::swap(m_DefaultColor, o.m_DefaultColor);
    std::swap(m_DefaultTextAlign, o.m_DefaultTextAlign);
    std::swap(m_Palette, o.m_Palette);
    for (int i = 0; i < 8; ++i)
        std::swap(m_LastCodes[i], o.m_LastCodes[i]);
    std::swap(m_IncrementNumericPartOnly, o.m_IncrementNumericPartOnly);
    std::swap(m_AuxNamespaces, o.m_AuxNamespaces);
    std::swap(Defaults, o.Defaults);
    std::swap(Scales, o.Scales);
    std::swap(m_FieldBookDocUID, o.m_FieldBookDocUID);
    for (CCadManager* mgr : {this, &o}) {
        for (CCadEntity* e = mgr->m_First; e; e = e->m_Next)
            e->m_Mgr = mgr;
        for (auto& l : mgr->m_Lists)
            for (CCadListObject* obj : l)
                obj->m_Mgr = mgr;
    }
}
