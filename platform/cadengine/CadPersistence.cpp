// The drawing stream: "GEMRACAD", format version, flags, payload length, the payload (tagged
// records, each with its length as a varint so a reader can skip kinds it does not know),
// CRC-32C of the payload. Entity records are compact: a presence mask leaves out fields that
// hold their default or repeat the previous entity's, and EUIDs and unique ids are deltas from
// the previous entity's. A load builds a fresh model and swaps it in only when everything was
// read.
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/com/CadBulkAllocator.h"
#include "platform/core/CadBlockPool.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadStream.h"
#include "platform/cadengine/CadStreamPieces.h"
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
#include "platform/com/ProgressInterface.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

namespace {
constexpr char kMagic[8] = {'G', 'E', 'M', 'R', 'A', 'C', 'A', 'D'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 8 + 4 + 4 + 8;

// The room a save sets aside: some ninety bytes for each entity, a coded survey point's record.
uint64_t SaveSizeEstimate(int64_t entities)
{
    return kHeaderSize + 65536 + uint64_t(std::max<int64_t>(entities, 0)) * 96;
}

// The checksum of the stream so far, on with the n bytes at p that follow the handed ones: it
// covers what follows the header, never the header itself.
uint32_t PayloadCrc(uint32_t crc, uint64_t handed, const uint8_t* p, size_t n)
{
    const size_t skip = handed < kHeaderSize ? size_t(std::min<uint64_t>(n, kHeaderSize - handed)) : 0;
    return CadCrc32c(p + skip, n - skip, crc);
}

// The pieces a drawing is written in: a save hands them on at about this size. A project file
// stores each piece as it comes as a part of its own, from the writer's buffer: pieces that stay
// in the processor's cache make SQLite's copies of them cheap, and a save holds one piece and
// SQLite's copy of it, whatever the drawing's size.
constexpr size_t kSavePiece = size_t(1) << 20;

// Writes all n bytes, in pieces a stream's write takes.
HRESULT WriteAllPieces(IStream* stream, const uint8_t* p, size_t n)
{
    HRESULT hr = S_OK;
    for (size_t at = 0; at < n && SUCCEEDED(hr);) {
        const uint32_t chunk = uint32_t(std::min<size_t>(n - at, 1u << 30));
        hr = StreamWriteAll(stream, p + at, chunk);
        at += chunk;
    }
    return hr;
}
enum : uint8_t { TagHeader = 1, TagAuxNames = 2, TagListObject = 3, TagEntity = 4, TagCodesUnique = 5, TagEnd = 0xFF };
// Fields of an entity record present only when set: flags, layer and drawing when they differ
// from the previous entity's, colour, pen thickness and tag when not the default, the rarely
// set data (names, symbols, attributes, auxiliary data).
constexpr uint32_t EnFlags = 0x1;
constexpr uint32_t EnLayer = 0x2;
constexpr uint32_t EnDrawing = 0x4;
constexpr uint32_t EnColor = 0x8;
constexpr uint32_t EnPenThick = 0x10;
constexpr uint32_t EnTag = 0x20;
constexpr uint32_t EnExtra = 0x40;
constexpr uint32_t EnNode = 0x80; // a node set apart from the reference point
constexpr uint32_t EnKnown = 0xFF;
const uint32_t kDefaultColor = tagCOLORSTRUCT::Kind(gcCOLOR_BYLAYER).Packed();
constexpr float kDefaultPenThick = 100.0f;
// Flags worth keeping; the others describe the session (links, notices, selection mode).
constexpr uint32_t kPersistentFlags = 0x7F;

uint32_t EuidOf(const CBaseEntity* e)
{
    return e ? e->GetEUID() : 0;
}

template <class T> T* Resolve(CCadManager* m, uint32_t euid)
{
    return euid ? dynamic_cast<T*>(m->FindEntityByEUID(euid)) : nullptr;
}

CCadEntity* MakeEntity(ECadObjType t, CCadManager* m)
{
    switch (t) {
    case ECadObjType::Point:
        return new CEntityPoint(m);
    case ECadObjType::PLine:
        return new CEntityPLine(m);
    case ECadObjType::Text:
        return new CEntityText(m);
    case ECadObjType::Arc:
        return new CEntityArc(m);
    case ECadObjType::Triangles:
        return new CEntityTriangles(m);
    case ECadObjType::Image:
        return new CEntityImage(m);
    case ECadObjType::Group:
        return new CEntityGroup(m);
    case ECadObjType::Reference:
        return new CEntityReference(m);
    case ECadObjType::PointCloud:
        return new CEntityPointCloud(m);
    case ECadObjType::Hatch:
        return new CEntityHatch(m);
    case ECadObjType::ImageCorrRefGrid:
        return new CEntityImageCorrRefGrid(m);
    default:
        return nullptr;
    }
}

CCadListObject* MakeListObject(EObjectList l, CCadManager* m)
{
    switch (l) {
    case EObjectList::Fonts:
        return new CFont(m);
    case EObjectList::PointSymbols:
        return new CPointSymbol(nullptr, m);
    case EObjectList::PenSymbols:
        return new CPenSymbol(nullptr, m);
    case EObjectList::BrushSymbols:
        return new CBrushSymbolBrevant(nullptr, m);
    case EObjectList::Layers:
        return new CLayer(m);
    case EObjectList::Drawings:
        return new CDrawing(m);
    default:
        return nullptr;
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
        case 0:
            aux->SetString(k, r.GetString());
            break;
        case 1:
            aux->SetDouble(k, r.GetF64());
            break;
        case 2:
            aux->SetInt32(k, r.GetI32());
            break;
        case 3:
            aux->SetBool(k, r.GetBool());
            break;
        default:
            return false;
        }
    }
    return r.Ok();
}
} // namespace

// Writes the stream (header and payload), and reads a payload into a fresh manager; every
// read failure is a gcLOADERR_ number.
class CCadDrawingLoader {
public:
    // The stream with the payload length given (0 for the caller to patch). Whether the points'
    // codes are unique is found out when codesUnique holds nothing, and left there; when it
    // holds the answer of a write of the same drawing, it is taken as it is. The entities
    // written are told to progress, when given, as a percentage; a writer whose sink failed
    // writes nothing more.
    static void Write(CCadManager& m, CCadStreamWriter& w, uint64_t payload, std::optional<bool>& codesUnique,
                      IProgressInterface* progress = nullptr);
    // The save into a stream that can seek: written once, in pieces, the header's length fixed
    // at the end; into a project file's stream, each part stored as it fills.
    static HRESULT SaveInPieces(CCadManager& m, IStream* stream, IProgressInterface* progress);
    static int32_t Load(CCadManager& m, CCadStreamReader& r);
};

namespace {
// How many point records the payload holds, from the records' heads alone (a few milliseconds
// for a million): their memory can then be made ready on other cores while the load goes on.
size_t CountPointRecords(const uint8_t* data, size_t size)
{
    CCadStreamReader r(data, size);
    size_t points = 0;
    while (r.Ok() && r.Left()) {
        const uint8_t tag = r.GetU8();
        const uint64_t len = r.GetVarU();
        if (!r.Ok() || len > r.Left())
            break;
        CCadStreamReader rec = r.Sub(size_t(len));
        if (tag == TagEntity && rec.GetVarU() == uint64_t(ECadObjType::Point))
            ++points;
        else if (tag == TagEnd)
            break;
    }
    return points;
}

// Whether the next record is read in pieces: a polyline's that is not at hand whole (its vertices
// are read once, in order). A reader in pieces has any other record at hand whole, head and all,
// before it is read: a new piece then starts at a record, where the records it holds are counted.
bool LineInPieces(CCadStreamReader& r)
{
    if (r.Left() == r.Held())
        return false; // all at hand
    const size_t headMax = std::min<size_t>(r.Left(), 21); // tag, length and type
    CCadStreamReader head = r.Peek(headMax);
    const uint8_t tag = head.GetU8();
    const uint64_t len = head.GetVarU();
    const size_t headBytes = headMax - head.Left();
    if (!head.Ok() || len > r.Left() - headBytes || headBytes + len <= r.Held())
        return false; // damaged (the loop tells), or at hand
    if (tag == TagEntity && head.GetVarU() == uint64_t(ECadObjType::PLine))
        return true;
    r.Peek(headBytes + size_t(len));
    return false;
}

// A drawing read or written says so in the progress window, which comes up when it is not up.
void ShowProgress(IProgressInterface* progress, const QString& title, const QString& message)
{
    if (!progress)
        return;
    if (progress->IsHidden())
        progress->Begin();
    progress->SetTitle(reinterpret_cast<const char16_t*>(title.utf16()));
    progress->SetMessageLine(0, reinterpret_cast<const char16_t*>(message.utf16()));
}
} // namespace

void CCadManager::SaveToStream(const TGemraFileFilter&, const QString& title, const QString& message,
                               IProgressInterface* progress, IStream* stream)
{
    m_SaveResult = E_INVALIDARG;
    ShowProgress(progress, title, message);
    if (!stream)
        return;
    // Big blocks given back during the save serve its next requests, and go back to the system
    // when it ends.
    const SCadBulkKeep keep;
    // Whatever fails, the save fails and says so: nothing it meets may end the program.
    try {
        m_SaveResult = CCadDrawingLoader::SaveInPieces(*this, stream, progress);
    } catch (const std::bad_alloc&) {
        m_SaveResult = E_OUTOFMEMORY;
    } catch (...) {
        m_SaveResult = E_FAIL;
    }
}

HRESULT CCadDrawingLoader::SaveInPieces(CCadManager& m, IStream* stream, IProgressInterface* progress)
{
    // A project file's stream stores each part of the drawing as it fills: the drawing is written
    // once, straight into the file, and never held whole.
    const bool asWritten = StgCanStoreStreamAsWritten(stream);
    if (asWritten)
        if (const HRESULT hr = StgStoreStreamAsWritten(stream, kSavePiece); FAILED(hr))
            return hr;
    uint64_t start = 0;
    if (FAILED(stream->Seek(0, STREAM_SEEK_CUR, &start))) {
        m.SaveWhole(stream);
        return m.m_SaveResult;
    }
    // The drawing goes to the stream as it is written, in pieces that stay in the cache, and the
    // header's payload length is fixed at the end: building the whole drawing first takes as
    // much fresh memory again as the stream itself.
    const uint64_t estimate = SaveSizeEstimate(m.m_EntityCount);
    STATSTG st{};
    const bool reserve = !asWritten && SUCCEEDED(stream->Stat(&st, STATFLAG_NONAME)) && st.cbSize == start;
    CoTaskMemFree(st.pwcsName);
    // An empty stream gets its room at once (growing it piece by piece would copy it over and
    // over) and its true size at the end.
    HRESULT hr = reserve ? stream->SetSize(start + estimate) : S_OK;
    if (FAILED(hr))
        return hr;
    uint32_t crc = 0;
    CCadStreamWriter w;
    std::optional<bool> codesUnique;
    w.SetSink(
        [&](const uint8_t* p, size_t n) {
            crc = PayloadCrc(crc, w.Handed(), p, n);
            hr = WriteAllPieces(stream, p, n);
            return SUCCEEDED(hr);
        },
        kSavePiece);
    Write(m, w, 0, codesUnique, progress);
    w.Hand();
    if (w.Failed())
        return FAILED(hr) ? hr : STG_E_WRITEFAULT;
    const uint64_t payload = w.Handed() - kHeaderSize;
    const uint64_t end = start + w.Handed() + 4;
    if (FAILED(hr = StreamWriteAll(stream, &crc, 4)) || FAILED(hr = stream->Seek(int64_t(start + 16), STREAM_SEEK_SET, nullptr)) ||
        FAILED(hr = StreamWriteAll(stream, &payload, 8)) || FAILED(hr = stream->Seek(int64_t(end), STREAM_SEEK_SET, nullptr)) ||
        (reserve && FAILED(hr = stream->SetSize(end))))
        return hr;
    // A stream stored as written is whole only once it says so; cut short, it fails the commit.
    return asWritten ? stream->Commit(STGC_DEFAULT) : S_OK;
}

// For a stream that cannot seek: the whole drawing built in memory, its header complete, and
// written at once.
void CCadManager::SaveWhole(IStream* stream)
{
    CCadStreamWriter w;
    std::optional<bool> codesUnique;
    try {
        w.Reserve(size_t(SaveSizeEstimate(m_EntityCount)));
        CCadDrawingLoader::Write(*this, w, 0, codesUnique);
    } catch (const std::bad_alloc&) {
        m_SaveResult = E_OUTOFMEMORY;
        return;
    }
    if (w.Failed()) {
        m_SaveResult = STG_E_WRITEFAULT;
        return;
    }
    const uint64_t payload = w.Size() - kHeaderSize;
    std::memcpy(w.Data() + 16, &payload, 8);
    w.PutU32(CadCrc32c(w.Data() + kHeaderSize, size_t(payload)));
    m_SaveResult = WriteAllPieces(stream, w.Data(), w.Size());
}

void CCadDrawingLoader::Write(CCadManager& m, CCadStreamWriter& w, uint64_t payload, std::optional<bool>& codesUnique,
                              IProgressInterface* progress)
{
    w.PutBytes(kMagic, 8);
    w.PutU32(kVersion);
    w.PutU32(0);
    w.PutU64(payload); // 0: patched by the caller

    size_t rec = w.BeginRecord(TagHeader);
    w.PutU32(m.m_NextEUID);
    w.PutU64(m.m_NextUID);
    w.PutU32(EuidOf(m.m_LayerZero));
    w.PutU32(EuidOf(m.m_DrawingZero));
    for (CBaseEntity* o : std::initializer_list<CBaseEntity*>{m.m_CurLayer, m.m_CurFont, m.m_CurPointSymbol,
                                                              m.m_CurPenSymbol, m.m_CurBrushSymbol, m.m_AutoLabelLayer})
        w.PutU32(EuidOf(o));
    w.PutU32(m.m_ActiveTriangles);
    w.PutU32(m.m_ActivePointCloud);
    w.PutU32(m.m_DefaultColor.Packed());
    w.PutU32(m.m_DefaultTextAlign);
    w.PutU32(m.m_FieldBookDocUID);
    w.PutBool(m.m_IncrementNumericPartOnly);
    for (const QString& c : m.m_LastCodes)
        w.PutString(c);
    w.Put(m.Defaults);
    w.Put(m.Scales);
    w.PutBytes(m.m_Palette.Flags, sizeof m.m_Palette.Flags);
    w.PutU32(uint32_t(m.m_Palette.GetPalCount()));
    for (int i = 0; i < m.m_Palette.GetPalCount(); ++i) {
        SGCadPaletteData d;
        m.m_Palette.GetData(i, d);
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
    // Added after the first files were written: a reader finds it only when the record holds it.
    w.PutU32(uint32_t(m.m_Palette.GetUsedCount()));
    w.EndRecord(rec);

    for (int li = 0; li < 6; ++li) {
        for (CCadListObject* o : m.m_Lists[li]) {
            rec = w.BeginRecord(TagListObject);
            w.PutU8(uint8_t(li + 1));
            w.PutU32(o->GetEUID());
            w.PutU32(o->m_Flags & kPersistentFlags);
            w.PutString(o->GetName());
            w.PutString(o->GetCode());
            o->SaveData(w);
            w.EndRecord(rec);
            w.Drain();
            if (w.Failed())
                return; // the stream refused a piece: nothing more goes out
        }
    }

    // Whether the points' codes are all set and unique, so that a load need not look for repeats
    // among them: known already, else found out from the hashes of the codes as they go out.
    const bool knownUnique = codesUnique.has_value() || m.CodesUniqueBeforeSave();
    std::vector<uint64_t> codeHashes;
    bool emptyCode = false, skipped = false;
    if (!knownUnique)
        codeHashes.reserve(size_t(m.GetEntityCountByType(ECadObjType::Point)));
    uint32_t prevEuid = 0, prevLayer = 0, prevDrawing = 0;
    gcUNIQUEID prevUid = 0;
    // The progress window moves (and is painted) as the entities go out, some hundred times at
    // most. A save is not stopped half way: the window's stop leaves it to run to its end.
    const int64_t total = std::max<int64_t>(m.m_EntityCount, 1);
    const int64_t step = std::max<int64_t>(total / 100, 4096);
    int64_t written = 0, nextReport = step;
    for (CCadEntity* e = m.m_First; e; e = e->m_Next) {
        if (!e->GetEUID()) {
            skipped = true;
            continue; // not yet part of the drawing
        }
        rec = w.BeginRecord(TagEntity);
        const uint32_t flags = e->m_Flags & kPersistentFlags;
        const uint32_t layer = EuidOf(e->m_Layer), drawing = EuidOf(e->m_Drawing);
        const uint32_t color = e->m_Color.Packed();
        const SEntityExtra* x = e->ExtraOrNull();
        // Code and typology live in the entity now; the record keeps them where the first files
        // had them, among the rarely set data.
        const QStringView code = e->GetCodeView();
        const auto* point = e->GetObjectID() == ECadObjType::Point ? static_cast<const CEntityPoint*>(e) : nullptr;
        const QString pcode = point ? point->GetPCodeValue() : QString();
        if (point && !knownUnique) {
            if (code.isEmpty())
                emptyCode = true;
            else
                codeHashes.push_back(CPointCodeIndex::FoldedHash(code));
        }
        const uint32_t mask = (flags ? EnFlags : 0) | (layer != prevLayer ? EnLayer : 0) |
                              (drawing != prevDrawing ? EnDrawing : 0) | (color != kDefaultColor ? EnColor : 0) |
                              (CadSameBits(e->m_PenThick, kDefaultPenThick) ? 0 : EnPenThick) | (e->m_Tag ? EnTag : 0) |
                              (x || !e->GetNameView().isEmpty() || !code.isEmpty() || !pcode.isEmpty() ? EnExtra : 0) |
                              (x && x->HasNode ? EnNode : 0);
        w.PutVarU(uint32_t(e->GetObjectID()));
        w.PutVarU(mask);
        w.PutVarI(int64_t(e->GetEUID()) - int64_t(prevEuid));
        w.PutVarI(int64_t(e->m_UID - prevUid));
        if (mask & EnFlags)
            w.PutVarU(flags);
        if (mask & EnLayer)
            w.PutVarU(layer);
        if (mask & EnDrawing)
            w.PutVarU(drawing);
        if (mask & EnColor)
            w.PutU32(color);
        if (mask & EnPenThick)
            w.PutF32(e->m_PenThick);
        if (mask & EnTag)
            w.PutVarI(e->m_Tag);
        if (mask & EnExtra) {
            static const SEntityExtra kNone;
            const SEntityExtra& d = x ? *x : kNone;
            w.PutString(e->GetNameView());
            w.PutString(code);
            w.PutString(pcode);
            w.PutU32(EuidOf(d.PenSymbol));
            w.PutU32(EuidOf(d.BrushSymbol));
            w.PutF32(d.PenSymbolSize);
            w.PutF32(d.BrushSymbolSize);
            w.PutF32(d.BrushThick);
            w.PutF64(d.BrushRotation);
            w.PutF64(d.BrushScale);
            SaveAttributes(w, d.Attributes);
            SaveAux(w, d.AuxData);
        }
        if (mask & EnNode) {
            w.PutF64(x->NodeX);
            w.PutF64(x->NodeY);
            w.PutF64(x->NodeZ);
        }
        e->SaveData(w);
        w.EndRecord(rec);
        w.Drain();
        if (w.Failed())
            return;
        if (progress && ++written == nextReport) {
            progress->SetPercent(int(std::min<int64_t>(written * 100 / total, 100)), nullptr);
            nextReport += step;
        }
        prevEuid = e->GetEUID();
        prevUid = e->m_UID;
        prevLayer = layer;
        prevDrawing = drawing;
    }
    // Inside the checksum: a damaged file cannot claim it. Readers before it skip the record.
    if (!codesUnique)
        codesUnique = knownUnique || (!emptyCode && CCadManager::CodeHashesDistinct(codeHashes));
    const bool unique = *codesUnique;
    if (unique && !skipped)
        m.m_CodesUnique = true;
    rec = w.BeginRecord(TagCodesUnique);
    w.PutBool(unique);
    w.EndRecord(rec);
    rec = w.BeginRecord(TagEnd);
    w.EndRecord(rec);
    if (progress && written >= step)
        progress->SetPercent(100, nullptr);
}

int32_t CCadDrawingLoader::Load(CCadManager& m, CCadStreamReader& r)
{
    std::vector<CCadListObject*> lists[6];
    uint32_t ids[12] = {};
    bool sawHeader = false, sawEnd = false;
    // What the previous entity record left, for the fields a record leaves out.
    uint32_t prevEuid = 0;
    gcUNIQUEID prevUid = 0;
    uint64_t prevLayer = 0, prevDrawing = 0;
    CLayer* layer = nullptr;
    CDrawing* drawing = nullptr;
    bool resolved = false; // layer and drawing resolved from prevLayer and prevDrawing
    struct SPaletteSymbols {
        int index;
        uint32_t pen, brush;
    };
    std::vector<SPaletteSymbols> paletteSymbols;
    int paletteUsed = 0;
    bool codesUnique = false; // a file that does not say so may hold repeats
    QString codeScratch, pcodeScratch;
    // A drawing has a handful of typologies over many points: the first few texts are made once
    // here and shared (a drawing of many more makes the others as it meets them). Compared in
    // place, as they are met for most points of a big drawing, and handed on without a copy.
    struct STypologies {
        std::vector<QString> Known;
        QString Made;
        const QString& Text(QStringView t)
        {
            for (const QString& k : Known)
                if (k.size() == t.size() && std::memcmp(k.constData(), t.data(), size_t(t.size()) * sizeof(QChar)) == 0)
                    return k;
            Made = t.toString();
            if (Known.size() < 32) {
                Known.push_back(Made);
                return Known.back();
            }
            return Made;
        }
    } typologies;
    // The entities whose links to others are resolved once all are read: all but the points.
    std::vector<CCadEntity*> linking;
    while (r.Ok() && r.Left() && !sawEnd) {
        const bool inPieces = LineInPieces(r);
        const uint8_t tag = r.GetU8();
        const uint64_t len = r.GetVarU();
        CCadStreamReader rec = inPieces ? r.SubInPieces(size_t(len)) : r.Sub(len > r.Left() ? r.Left() + 1 : size_t(len));
        if (!r.Ok())
            return gcLOADERR_CORRUPT;
        switch (tag) {
        case TagHeader: {
            sawHeader = true;
            m.m_NextEUID = std::max(rec.GetU32(), gcEUID_FIRSTFREE);
            // Room for the index up front, when the stream can plausibly fill it: an entity
            // record takes a few bytes at least, an index slot eight. Bytes not yet at hand
            // are a claim (a stream that cannot tell its size bounds none): past those at
            // hand, the index grows as the entities arrive.
            if (r.Room(m.m_NextEUID, 4) == m.m_NextEUID)
                m.m_ByEUID.reserve(m.m_NextEUID);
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
                paletteSymbols.push_back({int(i), rec.GetU32(), rec.GetU32()}); // resolved after the lists
                m.m_Palette.SetData(int(i), d);
            }
            // Files written before the used count was saved end the record here.
            if (rec.Ok() && rec.Left() >= 4)
                paletteUsed = int(std::min<uint32_t>(rec.GetU32(), INT32_MAX));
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
            resolved = false; // a later entity may name it
            break;
        }
        case TagEntity: {
            const uint64_t type = rec.GetVarU();
            const uint64_t mask = rec.GetVarU();
            const uint64_t euid = prevEuid + uint64_t(rec.GetVarI());
            const gcUNIQUEID uid = prevUid + uint64_t(rec.GetVarI());
            if (!rec.Ok() || (mask & ~uint64_t(EnKnown)) || euid == 0 || euid > UINT32_MAX || type > 0xFF ||
                m.FindEntityByEUID(uint32_t(euid)))
                return gcLOADERR_CORRUPT;
            CCadEntity* e = MakeEntity(ECadObjType(type), &m);
            if (!e)
                return gcLOADERR_CORRUPT;
            e->m_UID = uid;
            if (!e->SetEUID(uint32_t(euid)))
                return gcLOADERR_CORRUPT;
            const uint64_t flags = (mask & EnFlags) ? rec.GetVarU() : 0;
            e->m_Flags = (e->m_Flags & ~kPersistentFlags) | (uint32_t(flags) & kPersistentFlags);
            const uint64_t layerId = (mask & EnLayer) ? rec.GetVarU() : prevLayer;
            const uint64_t drawingId = (mask & EnDrawing) ? rec.GetVarU() : prevDrawing;
            if (layerId > UINT32_MAX || drawingId > UINT32_MAX)
                return gcLOADERR_CORRUPT;
            if (!resolved || layerId != prevLayer || drawingId != prevDrawing) {
                layer = Resolve<CLayer>(&m, uint32_t(layerId));
                drawing = Resolve<CDrawing>(&m, uint32_t(drawingId));
                resolved = true;
            }
            e->m_Layer = layer;
            e->m_Drawing = drawing;
            e->m_Color = tagCOLORSTRUCT::FromPacked((mask & EnColor) ? rec.GetU32() : kDefaultColor);
            e->m_PenThick = (mask & EnPenThick) ? rec.GetF32() : kDefaultPenThick;
            e->m_Tag = (mask & EnTag) ? int32_t(rec.GetVarI()) : 0;
            if (mask & EnExtra) {
                // The rarely set data is made only when the record holds some: most records
                // carry a code alone, read into plain values (a whole side record cleared and
                // dropped for each of a million points costs more than the rest of the point).
                const QString name = rec.GetString();
                e->SetCode(rec.GetStringInto(codeScratch));
                const QStringView pcode = rec.GetStringInto(pcodeScratch);
                auto* const pen = Resolve<CPenSymbol>(&m, rec.GetU32());
                auto* const brush = Resolve<CBrushSymbolBrevant>(&m, rec.GetU32());
                const gcSYMBOLSIZEINMICRONS penSize = rec.GetF32();
                const gcSYMBOLSIZEINMICRONS brushSize = rec.GetF32();
                const gcTHICKNESSINMICRONS brushThick = rec.GetF32();
                const double brushRotation = rec.GetF64();
                const double brushScale = rec.GetF64();
                if (!pcode.isEmpty() && e->GetObjectID() == ECadObjType::Point)
                    static_cast<CEntityPoint*>(e)->SetPCodeValue(typologies.Text(pcode));
                static const SEntityExtra kNone;
                if (pen || brush || !CadSameBits(penSize, kNone.PenSymbolSize) ||
                    !CadSameBits(brushSize, kNone.BrushSymbolSize) || !CadSameBits(brushThick, kNone.BrushThick) ||
                    !CadSameBits(brushRotation, kNone.BrushRotation) || !CadSameBits(brushScale, kNone.BrushScale)) {
                    SEntityExtra& x = e->Extra();
                    x.Name = name;
                    x.PenSymbol = pen;
                    x.BrushSymbol = brush;
                    x.PenSymbolSize = penSize;
                    x.BrushSymbolSize = brushSize;
                    x.BrushThick = brushThick;
                    x.BrushRotation = brushRotation;
                    x.BrushScale = brushScale;
                } else if (!name.isEmpty()) {
                    e->m_Extra.SetName(name); // a name alone: the small record
                }
                if (!LoadAttributes(rec, e) || !LoadAux(rec, &m, e))
                    return gcLOADERR_CORRUPT;
            }
            if (mask & EnNode) {
                SEntityExtra& x = e->Extra();
                x.HasNode = true;
                x.NodeX = rec.GetF64();
                x.NodeY = rec.GetF64();
                x.NodeZ = rec.GetF64();
            }
            if (!rec.Ok() || !e->LoadData(rec))
                return gcLOADERR_CORRUPT;
            if (e->GetObjectID() != ECadObjType::Point)
                linking.push_back(e);
            prevEuid = uint32_t(euid);
            prevUid = uid;
            prevLayer = layerId;
            prevDrawing = drawingId;
            break;
        }
        case TagCodesUnique:
            codesUnique = rec.GetBool();
            break;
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
    for (CCadEntity* e : linking) // in drawing order; points name nothing to resolve
        e->ResolveLinks();
    m.m_LayerZero = Resolve<CLayer>(&m, ids[0]);
    m.m_DrawingZero = Resolve<CDrawing>(&m, ids[1]);
    m.m_CurLayer = Resolve<CLayer>(&m, ids[2]);
    m.m_CurFont = Resolve<CFont>(&m, ids[3]);
    m.m_CurPointSymbol = Resolve<CPointSymbol>(&m, ids[4]);
    m.m_CurPenSymbol = Resolve<CPenSymbol>(&m, ids[5]);
    m.m_CurBrushSymbol = Resolve<CBrushSymbolBrevant>(&m, ids[6]);
    m.m_AutoLabelLayer = Resolve<CLayer>(&m, ids[7]);
    for (const SPaletteSymbols& ps : paletteSymbols) {
        SGCadPaletteData d;
        if (m.m_Palette.GetData(ps.index, d)) {
            d.PenSymbol = Resolve<CPenSymbol>(&m, ps.pen);
            d.BrushSymbol = Resolve<CBrushSymbolBrevant>(&m, ps.brush);
            m.m_Palette.SetData(ps.index, d);
        }
    }
    m.m_Palette.SetUsedCount(paletteUsed);
    m.m_ActiveTriangles = ids[8];
    m.m_ActivePointCloud = ids[9];
    if (!m.m_CurLayer)
        m.m_CurLayer = m.m_LayerZero;
    m.m_CodesUnique = codesUnique;
    return gcLOADERR_NONE;
}

int32_t CCadManager::LoadFromStream(const TGemraFileFilter&, const QString& title, const QString& message,
                                    IProgressInterface* progress, IStream* stream)
{
    m_LoadError = gcLOADERR_READ;
    ShowProgress(progress, title, message);
    if (!stream)
        return gcLOAD_ERROR;
    uint8_t head[kHeaderSize];
    uint32_t got = 0;
    if (FAILED(stream->Read(head, kHeaderSize, &got)))
        return gcLOAD_ERROR;
    if (got >= 8 && std::memcmp(head, kMagic, 8) != 0) {
        // Not ours. No loader of an older form exists, so taking it for one would leave the
        // drawing empty without a word: it is a drawing that cannot be read.
        m_LoadError = gcLOADERR_NOTDRAWING;
        return gcLOAD_ERROR;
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
    if (payload >= (uint64_t(1) << 40)) {
        m_LoadError = gcLOADERR_MEMORY;
        return gcLOAD_ERROR;
    }
    // Big blocks given back during the load serve its next requests, and go back to the system
    // when it ends.
    const SCadBulkKeep keep;
    const size_t total = size_t(payload) + 4;
    // The drawing read into a fresh manager, which is swapped in only when the whole stream holds.
    std::unique_ptr<CCadManager> fresh;
    auto decode = [&](CCadStreamReader& r) {
        fresh = std::make_unique<CCadManager>();
        fresh->m_Loading = true;
        // The loader writes places without the setters; the swap counts the drawing once at the end.
        fresh->m_VisibleCounter.Suspend();
        int32_t err;
        try {
            err = CCadDrawingLoader::Load(*fresh, r);
        } catch (const std::bad_alloc&) {
            err = gcLOADERR_MEMORY;
        }
        fresh->m_Loading = false;
        return err;
    };
    // The chunks made ready for points the load did not meet go back to the system when it ends.
    struct SEndPrefill {
        ~SEndPrefill() { LifetimeBlockPool<CEntityPoint>(sizeof(CEntityPoint)).EndPrefill(); }
    } endPrefill;
    int32_t err = gcLOADERR_NONE;
    uint64_t at = 0;
    const std::vector<uint8_t>* mem = MemoryStreamBytes(stream);
    if (mem && SUCCEEDED(stream->Seek(0, STREAM_SEEK_CUR, &at)) && at <= mem->size()) {
        // A memory stream is read where its bytes lie, its checksum checked first.
        if (mem->size() - at < total) {
            m_LoadError = gcLOADERR_TRUNCATED;
            return gcLOAD_ERROR;
        }
        const uint8_t* data = mem->data() + at;
        stream->Seek(int64_t(total), STREAM_SEEK_CUR, nullptr);
        uint32_t crc;
        std::memcpy(&crc, data + payload, 4);
        if (CadCrc32c(data, size_t(payload)) != crc) {
            m_LoadError = gcLOADERR_CORRUPT;
            return gcLOAD_ERROR;
        }
        LifetimeBlockPool<CEntityPoint>(sizeof(CEntityPoint)).Prefill(CountPointRecords(data, size_t(payload)));
        CCadStreamReader r(data, size_t(payload));
        err = decode(r);
    } else {
        // Any other is decoded as it is read, a piece at a time (a quarter of the drawing, within
        // bounds), never held whole: the checksum is known at the end, where a drawing that does
        // not match it is dropped. A stream cut short, or damaged, is told as when it is checked
        // first: a read that fails says truncated, a checksum that fails says corrupt, whatever
        // the decoding made of the bytes before.
        const size_t piece = size_t(std::clamp<uint64_t>(payload / 4, uint64_t(1) << 20, uint64_t(32) << 20));
        try {
            CCadStreamPieces pieces(stream, payload, piece);
            CCadStreamReader r = pieces.Reader();
            // The points of each piece have their memory made ready on other cores while the
            // piece is read.
            pieces.WatchTop(&r, [](const uint8_t* p, size_t n) {
                LifetimeBlockPool<CEntityPoint>(sizeof(CEntityPoint)).Prefill(CountPointRecords(p, n));
            });
            err = decode(r);
            uint32_t crc = 0;
            if (!pieces.ReadRest() || FAILED(StreamReadExact(stream, &crc, 4))) {
                m_LoadError = gcLOADERR_TRUNCATED;
                return gcLOAD_ERROR;
            }
            if (pieces.Crc() != crc) {
                m_LoadError = gcLOADERR_CORRUPT;
                return gcLOAD_ERROR;
            }
        } catch (const std::bad_alloc&) {
            m_LoadError = gcLOADERR_MEMORY;
            return gcLOAD_ERROR;
        }
    }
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
    m_CodeIndex.Invalidate();
    o.m_CodeIndex.Invalidate();
    std::swap(m_ByEUID, o.m_ByEUID);
    std::swap(m_SparseEUIDs, o.m_SparseEUIDs);
    std::swap(m_EUIDsHeld, o.m_EUIDsHeld);
    std::swap(m_NextEUID, o.m_NextEUID);
    std::swap(m_RetiredEUIDs, o.m_RetiredEUIDs);
    std::swap(m_NextUID, o.m_NextUID);
    std::swap(m_First, o.m_First);
    std::swap(m_Last, o.m_Last);
    std::swap(m_EntityCount, o.m_EntityCount);
    std::swap(m_EntityCountByType, o.m_EntityCountByType);
    std::swap(m_UncountedEntities, o.m_UncountedEntities);
    std::swap(m_UncountedGone, o.m_UncountedGone);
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
    std::swap(m_CodesUnique, o.m_CodesUnique);
    std::swap(m_AuxNamespaces, o.m_AuxNamespaces);
    std::swap(m_SharedTexts, o.m_SharedTexts);
    std::swap(m_SharedTextIds, o.m_SharedTextIds);
    std::swap(Defaults, o.Defaults);
    std::swap(Scales, o.Scales);
    std::swap(m_FieldBookDocUID, o.m_FieldBookDocUID);
    // The index is rebuilt in one pass on its next use; the views redraw everything.
    for (CCadManager* mgr : {this, &o}) {
        mgr->m_Index.Clear();
        mgr->m_IdxPending.clear();
        mgr->m_IndexValid = false;
        mgr->m_ChangedBoxes.clear();
        mgr->m_FullRedraw = true;
    }
    // The loader writes layers, drawings and flags without the setters: the loaded drawing is
    // counted anew, in the walk that gives its entities their manager (one walk of a million
    // entities, not two); the one going away is counted only if ever asked.
    m_VisibleCounter.Restart();
    for (CCadEntity* e = m_First; e; e = e->m_Next) {
        e->m_Mgr = this;
        m_VisibleCounter.Take(e);
    }
    m_VisibleCounter.Finish();
    o.m_VisibleCounter.Suspend();
    for (CCadEntity* e = o.m_First; e; e = e->m_Next)
        e->m_Mgr = &o;
    for (CCadManager* mgr : {this, &o})
        for (auto& l : mgr->m_Lists)
            for (CCadListObject* obj : l)
                obj->m_Mgr = mgr;
}
