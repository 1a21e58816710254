#include "drivers/framework/ImportGuard.h"

#include "drivers/framework/DriverQuestions.h"
#include "drivers/framework/HostInterface.h"
#include "platform/strings/Cp1252.h"

#include <QString>

#include <string>
#include <vector>

namespace {

// Enough to tell text of either width from bytes, and small enough to read twice.
constexpr uint32_t kSniffBytes = 512;
constexpr uint32_t kChunk = 1 << 16;

// Every unit of the sample has one zero byte (on the same side) and one that is not: Latin text
// in UTF-16 without a byte-order mark. Random bytes and 8-bit text never look so.
bool EveryOtherByteZero(const uint8_t* b, uint32_t n, bool bigEndian)
{
    const uint32_t pairs = n / 2;
    if (pairs < 2)
        return false;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t low = bigEndian ? b[2 * i + 1] : b[2 * i];
        const uint8_t high = bigEndian ? b[2 * i] : b[2 * i + 1];
        if (high != 0 || low == 0)
            return false;
    }
    return true;
}

// The host as the reader sees it: everything passes through to the host, and what the reader
// tells of rows it could not read is noted, since an empty job with rows told is heard already.
class TImportHost final : public TComObject<IDRHost, IDRHostReport> {
public:
    explicit TImportHost(IDRHost* host) : m_host(host) {}
    HRESULT GetFolder(int32_t index, CLWideStr* folder) override
    {
        return m_host ? m_host->GetFolder(index, folder) : E_FAIL;
    }
    HRESULT ReportUnread(const char16_t* what, int64_t count) override
    {
        if (count > 0)
            m_told += count;
        DriverReportUnread(m_host, what, count);
        return S_OK;
    }
    int64_t Told() const { return m_told; }

protected:
    HRESULT QueryExtraInterface(REFIID riid, void** ppv) override
    {
        return m_host ? m_host->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }

private:
    IDRHost* m_host;
    int64_t m_told = 0;
};

} // namespace

TSourceText SniffSourceText(IStream* stream)
{
    uint64_t start = 0;
    if (!stream || FAILED(stream->Seek(0, STREAM_SEEK_CUR, &start)))
        return TSourceText::Bytes;
    uint8_t head[kSniffBytes];
    uint32_t got = 0;
    const HRESULT hr = stream->Read(head, kSniffBytes, &got);
    stream->Seek(int64_t(start), STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return TSourceText::Bytes;
    if (got == 0)
        return TSourceText::Empty;
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xFE)
        return TSourceText::Utf16LE;
    if (got >= 2 && head[0] == 0xFE && head[1] == 0xFF)
        return TSourceText::Utf16BE;
    if (EveryOtherByteZero(head, got, false))
        return TSourceText::Utf16LE;
    if (EveryOtherByteZero(head, got, true))
        return TSourceText::Utf16BE;
    return TSourceText::Bytes;
}

HRESULT Utf16AsEightBitText(IStream* stream, bool bigEndian, TSmartRef<IStream>& text)
{
    if (!stream)
        return E_POINTER;
    std::u16string units;
    std::vector<uint8_t> chunk(kChunk);
    int pending = -1; // the first byte of a unit split between two chunks
    for (;;) {
        uint32_t got = 0;
        const HRESULT hr = stream->Read(chunk.data(), kChunk, &got);
        if (FAILED(hr))
            return hr;
        uint32_t i = 0;
        if (pending >= 0 && got > 0) {
            const uint8_t a = uint8_t(pending), b = chunk[0];
            units.push_back(char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a)));
            pending = -1;
            i = 1;
        }
        for (; i + 1 < got; i += 2)
            units.push_back(char16_t(bigEndian ? (chunk[i] << 8 | chunk[i + 1]) : (chunk[i + 1] << 8 | chunk[i])));
        if (i < got)
            pending = chunk[i];
        if (hr != S_OK || got == 0)
            break;
    }
    const size_t from = !units.empty() && units.front() == 0xFEFF ? 1 : 0;
    bool fits = true;
    for (size_t i = from; i < units.size() && fits; ++i)
        fits = UnicodeToCp1252(units[i]) >= 0;
    std::vector<uint8_t> bytes;
    if (fits) {
        bytes.reserve(units.size() + 1);
        for (size_t i = from; i < units.size(); ++i)
            bytes.push_back(uint8_t(UnicodeToCp1252(units[i])));
    } else {
        const QByteArray utf8 = QString::fromUtf16(units.data() + from, qsizetype(units.size() - from)).toUtf8();
        bytes.reserve(size_t(utf8.size()) + 4);
        bytes.insert(bytes.end(), {0xEF, 0xBB, 0xBF});
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    }
    if (pending >= 0)
        bytes.push_back('?');
    text = CreateMemoryStream(bytes);
    return text ? S_OK : E_OUTOFMEMORY;
}

int64_t JobObjectCount(IDRJob* job)
{
    if (!job)
        return 0;
    int32_t stations = 0, known = 0;
    job->GetStationCount(&stations);
    job->GetKnownPointCount(&known);
    int64_t n = int64_t(stations) + known;
    for (int32_t i = 0; i < stations; ++i) {
        TSmartRef<IDRStation> station;
        int32_t points = 0;
        if (SUCCEEDED(job->GetStation(i, station.Put())) && station && SUCCEEDED(station->GetMeasuredPointCount(&points)))
            n += points;
    }
    return n;
}

HRESULT GuardedImport(IDRHost* host, IDRJob* job, IStream* source, const std::function<HRESULT(IDRHost*, IStream*)>& read)
{
    const TSourceText kind = SniffSourceText(source);
    const bool utf16 = kind == TSourceText::Utf16LE || kind == TSourceText::Utf16BE;
    TSmartRef<IStream> text;
    if (utf16) {
        const HRESULT hr = Utf16AsEightBitText(source, kind == TSourceText::Utf16BE, text);
        if (FAILED(hr))
            return hr;
    }
    const int64_t before = JobObjectCount(job);
    TSmartRef<TImportHost> seen = TSmartRef<TImportHost>::Adopt(new TImportHost(host));
    const HRESULT hr = read(seen.Get(), utf16 ? text.Get() : source);
    if (kind == TSourceText::Empty) {
        DriverReportFailure(host, u"the file is empty");
        return FAILED(hr) ? hr : DRD_E_NOTHING_READ;
    }
    // a job that got something, or rows the host was told of, is heard
    if (FAILED(hr) || JobObjectCount(job) != before || seen->Told() > 0)
        return hr;
    DriverReportFailure(host, utf16 ? u"the file is UTF-16: no rows of this layout in it" : u"no rows of this layout");
    return DRD_E_NOTHING_READ;
}
