/*
 * Turns the settings of a project file into tagged streams and back, and copies whole element
 * trees between a storage and memory. The writers emit a root tag and then named values; the
 * readers pull items one at a time and match them by name and kind, so the order of values in a
 * stream is free. S_FALSE from the two settings readers means that the stream is absent, which
 * callers must tell apart from S_OK. Snapshots recurse through nested storages, are marked valid
 * after the last element was read, and go back through the same recursion. Nothing is kept between
 * calls.
 */
#include "document/ProjectFileData.h"

#include <limits>

namespace {

// The pointer borrows the string's own zero-ended buffer, so it holds while s lives unchanged; do
// not pass a temporary and keep the result.
const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

HRESULT OpenTaggedReader(IStorage* storage, const char16_t* name, TSmartRef<ITaggedReader>& reader)
{
    uint32_t type = 0;
    const HRESULT exists = storage->ElementExists(name, &type);
    if (FAILED(exists))
        return exists;
    // An element of this name that is a storage counts as absent, like a missing one: the caller
    // gets S_FALSE and an unset reader, which it must not use.
    if (exists != S_OK || type != STGTY_STREAM)
        return S_FALSE;
    TSmartRef<IStream> stream;
    if (HRESULT hr = storage->OpenStream(name, STGM_READ_EXCLUSIVE, stream.Put()); FAILED(hr))
        return hr;
    return StgLinkTaggedReaderToBinary(stream.Get(), STG_TAGGED_BINARY, reader.Put());
}

HRESULT CreateTaggedWriter(IStorage* storage, const char16_t* name, TSmartRef<ITaggedWriter>& writer)
{
    TSmartRef<IStream> stream;
    if (HRESULT hr = storage->CreateStream(name, STGM_CREATE_WRITE_EXCLUSIVE, stream.Put()); FAILED(hr))
        return hr;
    return StgLinkTaggedWriterToBinary(stream.Get(), STG_TAGGED_BINARY, writer.Put());
}

// Runs the writes in order and stops at the first failure.
struct TWriteChain {
    HRESULT hr = S_OK;
    // Keeps the first failing code. The operand is a finished call by the time this runs, so
    // writes after a failure are still made and just their results are dropped: S_OK, E_FAIL, S_OK
    // ends as E_FAIL.
    TWriteChain& operator<<(HRESULT next)
    {
        if (SUCCEEDED(hr))
            hr = next;
        return *this;
    }
};

} // namespace

HRESULT WriteApplicationData(IStorage* root, const SApplicationData& data)
{
    if (!root)
        return E_INVALIDARG;
    TSmartRef<ITaggedWriter> w;
    if (HRESULT hr = CreateTaggedWriter(root, PRJ_APPLICATIONDATA, w); FAILED(hr))
        return hr;
    TWriteChain c;
    c << w->WriteRoot(u"VERSION") << w->WriteText(u"AppName", W(data.appName))
      << w->WriteText(u"AppConfig", W(data.appConfig)) << w->WriteText(u"AppVersion", W(data.appVersion))
      << w->WriteInt(u"AppID", data.appId) << w->WriteInt(u"AppVersionNumber", data.appVersionNumber);
    // A section per module ties CanSave to its XmqName; as flat values the pairs could not be told
    // apart when read by name.
    for (const SXmqEntry& m : data.modules)
        c << w->BeginSection(u"XMQ_ENTRY") << w->WriteText(u"XmqName", W(m.name))
          << w->WriteBool(u"CanSave", m.canSave) << w->EndSection();
    return c.hr;
}

HRESULT ReadApplicationData(IStorage* root, SApplicationData& data)
{
    if (!root)
        return E_INVALIDARG;
    data = SApplicationData{};
    // The defaults describe this very program. They are wiped so that a value missing from the
    // stream reads as empty or 0 and does not pass for this program's name or version. This also
    // happens when the stream is absent.
    data.appName.clear();
    data.appConfig.clear();
    data.appVersion.clear();
    data.appId = 0;
    data.appVersionNumber = 0;
    TSmartRef<ITaggedReader> r;
    if (HRESULT hr = OpenTaggedReader(root, PRJ_APPLICATIONDATA, r); hr != S_OK)
        return hr;
    STagItem item;
    HRESULT hr;
    // S_OK means that an item was delivered. Another success code ends the loop normally, a
    // failure ends it with an error, and line-by-line results already stored in data stay there in
    // both cases.
    while ((hr = r->ReadItem(item)) == S_OK) {
        switch (item.kind) {
        case ETagItem::Text:
            if (item.name == u"AppName")
                data.appName = Q(item.text);
            else if (item.name == u"AppConfig")
                data.appConfig = Q(item.text);
            else if (item.name == u"AppVersion")
                data.appVersion = Q(item.text);
            break;
        case ETagItem::Int32:
            if (item.name == u"AppID")
                data.appId = item.intValue;
            else if (item.name == u"AppVersionNumber")
                data.appVersionNumber = item.intValue;
            break;
        case ETagItem::SectionBegin:
            // An unknown section is skipped whole, or its inner values would be taken for
            // top-level ones of the same name.
            if (item.name != u"XMQ_ENTRY") {
                if (HRESULT s = r->SkipSection(); FAILED(s))
                    return s;
                break;
            }
            {
                // The extra braces limit the scope of entry, because the jump to the default label
                // may not cross its initialisation.
                SXmqEntry entry;
                // The opening tag is already consumed, hence 1. A nested section raises depth to
                // 2, where values are ignored, and its end brings it back to 1; the entry's own
                // end gives 0 and leaves the loop.
                int depth = 1;
                while (depth > 0) {
                    // Here even a normal end of the stream is damage, since the entry was not
                    // closed; it is reported as corrupt and the half-read entry is not added.
                    if (HRESULT s = r->ReadItem(item); s != S_OK)
                        return FAILED(s) ? s : STG_E_DOCFILECORRUPT;
                    if (item.kind == ETagItem::SectionBegin)
                        ++depth;
                    else if (item.kind == ETagItem::SectionEnd)
                        --depth;
                    else if (depth == 1 && item.kind == ETagItem::Text && item.name == u"XmqName")
                        entry.name = Q(item.text);
                    else if (depth == 1 && item.kind == ETagItem::Bool && item.name == u"CanSave")
                        entry.canSave = item.boolValue;
                }
                data.modules.push_back(std::move(entry));
            }
            break;
        default:
            break;
        }
    }
    // The end-of-items code becomes S_OK, which leaves S_FALSE to mean a missing stream.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT WriteProjectData(IStorage* docStorage, const SProjectData& data)
{
    if (!docStorage)
        return E_INVALIDARG;
    TSmartRef<ITaggedWriter> w;
    if (HRESULT hr = CreateTaggedWriter(docStorage, PRJ_PROJECTDATA, w); FAILED(hr))
        return hr;
    const SFrameParams& f = data.frame;
    TWriteChain c;
    // Flags goes out as a signed number with the same bits: 0x80000000 is stored as -2147483648
    // and ReadViewParams casts it back. Transient bits are written too and masked off on reading.
    // viewRead is not stored.
    c << w->WriteRoot(u"CadDataBase") << w->WriteText(u"ModuleName", W(data.moduleName))
      << w->WriteBool(u"WindowOpen", data.windowOpen) << w->WriteInt(u"DocType", data.docType)
      << w->WriteInt(u"TRG_SELECTED", data.trgSelected) << w->BeginSection(u"VIEW_PARAMS")
      << w->WriteInt(u"Offset_X", f.Offset_X) << w->WriteInt(u"Offset_Y", f.Offset_Y)
      << w->WriteInt(u"Flags", int32_t(f.Flags)) << w->WriteInt(u"Style", f.Style)
      << w->WriteDouble(u"Center_X", f.Center_X) << w->WriteDouble(u"Center_Y", f.Center_Y)
      << w->WriteDouble(u"Extents_X", f.Extents_X) << w->WriteDouble(u"Extents_Y", f.Extents_Y)
      << w->WriteDouble(u"Scale_X", f.Scale_X) << w->WriteDouble(u"Scale_Y", f.Scale_Y)
      << w->WriteDouble(u"RotationAngle", f.RotationAngle) << w->EndSection();
    return c.hr;
}

// Expects the reader just behind the section's opening tag and, on success, leaves it just behind
// the matching end, so the caller can go on with the next item. Fields are set as they arrive, so
// after false the frame may be partly filled.
bool ReadViewParams(ITaggedReader* reader, SFrameParams& frame)
{
    if (!reader)
        return false;
    STagItem item;
    int depth = 1;
    while (reader->ReadItem(item) == S_OK) {
        if (item.kind == ETagItem::SectionBegin) {
            ++depth;
            continue;
        }
        if (item.kind == ETagItem::SectionEnd) {
            if (--depth == 0) {
                frame.Flags &= FRAMEPARAMS_STORED_FLAGS;
                return true;
            }
            continue;
        }
        // Values of nested sections are passed over, even if they carry a known name.
        if (depth != 1)
            continue;
        const std::u16string& n = item.name;
        if (item.kind == ETagItem::Int32) {
            if (n == u"Offset_X")
                frame.Offset_X = item.intValue;
            else if (n == u"Offset_Y")
                frame.Offset_Y = item.intValue;
            else if (n == u"Flags")
                frame.Flags = uint32_t(item.intValue);
            else if (n == u"Style")
                frame.Style = item.intValue;
        } else if (item.kind == ETagItem::Double) {
            // Picks the target field by name; an unknown name gives null and the value is dropped.
            double* slot = n == u"Center_X"        ? &frame.Center_X
                           : n == u"Center_Y"      ? &frame.Center_Y
                           : n == u"Extents_X"     ? &frame.Extents_X
                           : n == u"Extents_Y"     ? &frame.Extents_Y
                           : n == u"Scale_X"       ? &frame.Scale_X
                           : n == u"Scale_Y"       ? &frame.Scale_Y
                           : n == u"RotationAngle" ? &frame.RotationAngle
                                                   : nullptr;
            if (slot)
                *slot = item.doubleValue;
        }
    }
    frame.Flags &= FRAMEPARAMS_STORED_FLAGS;
    return false;
}

// Unlike ReadApplicationData this does not reset data: a value absent from the stream keeps what
// the caller passed in, so pass a fresh SProjectData to get the defaults. If a name occurs twice,
// the later value wins.
HRESULT ReadProjectData(IStorage* docStorage, SProjectData& data)
{
    if (!docStorage)
        return E_INVALIDARG;
    TSmartRef<ITaggedReader> r;
    if (HRESULT hr = OpenTaggedReader(docStorage, PRJ_PROJECTDATA, r); hr != S_OK)
        return hr;
    STagItem item;
    HRESULT hr;
    while ((hr = r->ReadItem(item)) == S_OK) {
        const std::u16string& n = item.name;
        if (item.kind == ETagItem::Text && n == u"ModuleName")
            data.moduleName = Q(item.text);
        else if (item.kind == ETagItem::Bool && n == u"WindowOpen")
            data.windowOpen = item.boolValue;
        else if (item.kind == ETagItem::Int32 && n == u"DocType")
            data.docType = item.intValue;
        else if (item.kind == ETagItem::Int32 && n == u"TRG_SELECTED")
            data.trgSelected = item.intValue;
        else if (item.kind == ETagItem::SectionBegin && n == u"VIEW_PARAMS") {
            // Read into a separate frame, so that a section cut short cannot leave data.frame half
            // replaced. Fields missing from a complete section come from this fresh frame, not
            // from the old data.frame.
            SFrameParams frame;
            data.viewRead = ReadViewParams(r.Get(), frame);
            if (data.viewRead)
                data.frame = frame;
        } else if (item.kind == ETagItem::SectionBegin) {
            if (HRESULT s = r->SkipSection(); FAILED(s))
                return s;
        }
        // "VPM_GUID_2D" and "VPM_GUID_3D" are read and ignored like any unknown value.
    }
    return FAILED(hr) ? hr : S_OK;
}

namespace {
// Deeper than any storage this program writes: a tree deeper still is damage (an element that
// is its own ancestor would otherwise be walked until the stack runs out).
constexpr int kMaxStorageDepth = 64;

// Depth-first copy. On failure the snapshot may hold the elements read so far, but valid stays
// false, so check the result or that flag before using it.
HRESULT TakeSnapshotAt(IStorage* storage, SStorageSnapshot& snapshot, int depth)
{
    snapshot = SStorageSnapshot{};
    if (!storage)
        return E_INVALIDARG;
    // The starting storage has depth 0, so one at depth 64 is still read and a storage inside it,
    // at 65, fails the whole snapshot.
    if (depth > kMaxStorageDepth)
        return STG_E_DOCFILECORRUPT;
    std::vector<SStgElement> list;
    if (HRESULT hr = storage->EnumElements(list); FAILED(hr))
        return hr;
    for (const SStgElement& e : list) {
        SStorageSnapshot::SElement out;
        out.name = e.name;
        out.type = e.type;
        if (e.type == STGTY_STORAGE) {
            TSmartRef<IStorage> sub;
            if (HRESULT hr = storage->OpenStorage(e.name.c_str(), STGM_READ_EXCLUSIVE, sub.Put()); FAILED(hr))
                return hr;
            SStorageSnapshot inner;
            if (HRESULT hr = TakeSnapshotAt(sub.Get(), inner, depth + 1); FAILED(hr))
                return hr;
            // The inner snapshot served just to collect the elements; its valid flag is dropped,
            // as an inner failure has already returned.
            out.children = std::move(inner.elements);
        } else {
            TSmartRef<IStream> s;
            if (HRESULT hr = storage->OpenStream(e.name.c_str(), STGM_READ_EXCLUSIVE, s.Put()); FAILED(hr))
                return hr;
            STATSTG st;
            if (HRESULT hr = s->Stat(&st, STATFLAG_NONAME); FAILED(hr))
                return hr;
            // The read below takes a 32-bit length. Without this check a size of 4294967296 would
            // be cut to 0 and the stream would be kept as empty.
            if (st.cbSize > std::numeric_limits<uint32_t>::max())
                return STG_E_READFAULT; // larger than a stream can be written back
            out.bytes.resize(size_t(st.cbSize));
            if (HRESULT hr = StreamReadExact(s.Get(), out.bytes.data(), uint32_t(st.cbSize)); FAILED(hr))
                return hr;
        }
        snapshot.elements.push_back(std::move(out));
    }
    // Set last, so that a true flag stands for a complete tree. An empty storage also gets here
    // and yields a valid snapshot without elements.
    snapshot.valid = true;
    return S_OK;
}
} // namespace

HRESULT TakeStorageSnapshot(IStorage* storage, SStorageSnapshot& snapshot)
{
    return TakeSnapshotAt(storage, snapshot, 0);
}

bool HasProjectStructure(IStorage* root)
{
    uint32_t type = 0;
    if (!root || root->ElementExists(PRJ_DOCUMENTS, &type) != S_OK || type != STGTY_STORAGE)
        return false;
    // A missing "Xmq" is accepted; one that is a stream is not.
    if (root->ElementExists(PRJ_XMQ, &type) == S_OK && type != STGTY_STORAGE)
        return false;
    TSmartRef<IStorage> documents;
    std::vector<SStgElement> elements;
    if (FAILED(root->OpenStorage(PRJ_DOCUMENTS, STGM_READ_EXCLUSIVE, documents.Put())) ||
        FAILED(documents->EnumElements(elements)))
        return false;
    // One unsuitable element rejects the whole file, while an empty "Documents" passes. The type
    // test comes first, so a stream is not opened as a storage.
    for (const SStgElement& e : elements) {
        TSmartRef<IStorage> doc;
        if (e.type != STGTY_STORAGE || FAILED(documents->OpenStorage(e.name.c_str(), STGM_READ_EXCLUSIVE, doc.Put())) ||
            doc->ElementExists(PRJ_CADDATA, &type) != S_OK || type != STGTY_STREAM)
            return false;
    }
    return true;
}

bool TakeModuleData(IStorage* root, SStorageSnapshot& snapshot)
{
    snapshot = SStorageSnapshot{};
    uint32_t type = 0;
    // Without "Xmq" the answer is true with valid left false, which tells "no module data" from an
    // empty but present storage. A null root gives false.
    if (!root || root->ElementExists(PRJ_XMQ, &type) != S_OK)
        return root != nullptr;
    TSmartRef<IStorage> xmq;
    return type == STGTY_STORAGE && SUCCEEDED(root->OpenStorage(PRJ_XMQ, STGM_READ_EXCLUSIVE, xmq.Put())) &&
           SUCCEEDED(TakeStorageSnapshot(xmq.Get(), snapshot));
}

namespace {
// Mirrors TakeSnapshotAt. A failure returns at once and leaves the elements written before it in
// place; elements of the target that the list does not name are not touched.
HRESULT WriteElements(IStorage* storage, const std::vector<SStorageSnapshot::SElement>& elements)
{
    for (const auto& e : elements) {
        if (e.type == STGTY_STORAGE) {
            TSmartRef<IStorage> sub;
            if (HRESULT hr = storage->CreateStorage(e.name.c_str(), STGM_CREATE_WRITE_EXCLUSIVE, sub.Put()); FAILED(hr))
                return hr;
            if (HRESULT hr = WriteElements(sub.Get(), e.children); FAILED(hr))
                return hr;
        } else {
            TSmartRef<IStream> s;
            if (HRESULT hr = storage->CreateStream(e.name.c_str(), STGM_CREATE_WRITE_EXCLUSIVE, s.Put()); FAILED(hr))
                return hr;
            // The cast keeps the full size for trees taken by TakeSnapshotAt, which refuses
            // streams above 4294967295 bytes.
            if (HRESULT hr = StreamWriteAll(s.Get(), e.bytes.data(), uint32_t(e.bytes.size())); FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}
} // namespace

// Does not look at snapshot.valid: a default snapshot writes nothing and gives S_OK, so a caller
// to whom the difference matters tests the flag first.
HRESULT WriteStorageSnapshot(IStorage* storage, const SStorageSnapshot& snapshot)
{
    if (!storage)
        return E_INVALIDARG;
    return WriteElements(storage, snapshot.elements);
}
