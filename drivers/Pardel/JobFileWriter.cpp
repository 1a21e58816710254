/*
 * Writes a job's known points as fixed-width text rows into the export stream, then the names
 * alone into an index file beside it. ExportJobFiles runs the two writers in turn; both learn
 * their target from the stream's own name, which yields the job number, the header form and the
 * index path. Points reach them through GetJobPoint, which trims the name and turns unusable
 * coordinates into 0. With the rows-only flag the name is not asked for, so the header and the
 * index drop out.
 */
#include "drivers/Pardel/JobFileWriter.h"

#include "platform/core/FilePath.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"

#include <cstdio>
#include <limits>

namespace {

constexpr size_t kHeaderWidth = 126;
constexpr size_t kPointRowWidth = 254;
constexpr size_t kIndexHeaderWidth = 18;
constexpr size_t kIndexRowWidth = 16;
constexpr int32_t kFirstJob = 1;
constexpr int32_t kLastJob = 20;

bool RowsOnly(uint32_t flags)
{
    return (flags & 0xFF) == PARDEL_EXPORT_ROWS_ONLY;
}

void PadRight(std::u16string& row, size_t width)
{
    if (row.size() < width)
        row.append(width - row.size(), u' ');
}

void AppendAscii(std::u16string& row, const char* text)
{
    for (; *text; ++text)
        row += char16_t(uint8_t(*text));
}

void AppendFormatted(std::u16string& row, const char* format, int32_t a, int32_t b = 0, int32_t c = 0, int32_t d = 0)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    AppendAscii(row, buffer);
}

// A name left-aligned in width characters; a longer one whole.
void AppendPaddedName(std::u16string& row, std::u16string_view name, size_t width)
{
    row.append(name);
    if (name.size() < width)
        row.append(width - name.size(), u' ');
}

std::u16string UpperAscii(std::u16string_view text)
{
    std::u16string s(text);
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return s;
}

// The full path behind the stream, empty when it has none.
bool StreamFileName(IStream* stream, std::u16string& name)
{
    STATSTG stat;
    if (!stream || FAILED(stream->Stat(&stat, STATFLAG_DEFAULT)))
        return false;
    if (stat.pwcsName) {
        // Stat with STATFLAG_DEFAULT hands over a name allocated for the caller, so it is copied
        // and then freed here.
        name = stat.pwcsName;
        CoTaskMemFree(stat.pwcsName);
    }
    return !name.empty();
}

struct TJobPoint {
    CLWideStr name;
    double first = 0, second = 0, height = 0;
};

double WritableValue(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG) ? v : 0.0;
}

// Fetches one point; false when the job gives none, and the writers then skip the row. A
// coordinate that cannot be read stays undefined and comes out as 0.0 through WritableValue, so a
// row has its three numbers in any case.
bool GetJobPoint(IDRJob* job, int32_t index, TJobPoint& p)
{
    TSmartRef<IDRKnownPoint> point;
    if (FAILED(job->GetKnownPoint(index, point.Put())) || !point)
        return false;
    CLWideStr name;
    point->GetName(&name);
    p.name.Assign(TrimBlanksW(name.Str()));
    double v[3] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
    // Three attributes in a row from DRA_EAST: first becomes east, second north, then the height.
    for (int32_t k = 0; k < 3; ++k)
        point->GetValue(DRA_EAST + k, &v[k]);
    p.first = WritableValue(v[0]);
    p.second = WritableValue(v[1]);
    p.height = WritableValue(v[2]);
    return true;
}

// A null job counts 0 points, which keeps the writers' loops from reaching GetJobPoint, where job
// is used unchecked.
int32_t KnownPointCount(IDRJob* job)
{
    int32_t count = 0;
    if (job)
        job->GetKnownPointCount(&count);
    return count < 0 ? 0 : count;
}

} // namespace

int32_t JobNumberOfFileName(std::u16string_view fileName, bool allowBare)
{
    const std::u16string name = UpperAscii(fileName);
    // As C's "%d" reads: blanks, a sign, then at least one digit.
    auto scan = [](std::u16string_view t, int64_t& value) {
        size_t i = 0;
        while (i < t.size() && (t[i] == u' ' || (t[i] >= u'\t' && t[i] <= u'\r')))
            ++i;
        bool negative = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            negative = t[i++] == u'-';
        const size_t first = i;
        value = 0;
        // Digits stop being added once value reaches the int32_t limit, so a long run of them
        // cannot overflow the int64_t; the clamp below makes the exact size unimportant.
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
            if (value < std::numeric_limits<int32_t>::max())
                value = value * 10 + (t[i] - u'0');
        if (negative)
            value = -value;
        return i > first;
    };
    int64_t n = 0;
    bool found = false;
    if (name.starts_with(u"JOB"))
        found = scan(std::u16string_view(name).substr(3), n);
    // JOB12.DAT gives 12, and 25.DAT read bare gives 25, which the clamp lowers to 20; JOBX.DAT
    // gives no number either way and ends as 1.
    if (!found && allowBare)
        found = scan(name, n);
    if (!found)
        n = kFirstJob;
    if (n < kFirstJob)
        n = kFirstJob;
    if (n > kLastJob)
        n = kLastJob;
    return int32_t(n);
}

bool IsSdCopyFolder(std::u16string_view path)
{
    const std::u16string folder = UpperAscii(ExtractFilePath(path));
    if (folder.size() < 8)
        return false;
    // The separators on both sides belong to the comparison: C:/Card/SdCopy/JOB1.DATA matches,
    // while a folder MYSDCOPY does not.
    std::u16string tail = folder.substr(folder.size() - 8);
    for (char16_t& c : tail)
        if (c == u'/')
            c = u'\\';
    return tail == u"\\SDCOPY\\";
}

HRESULT WriteJobFile(IDRJob* job, int32_t, uint32_t flags, IStream* stream)
{
    std::u16string name;
    if (!RowsOnly(flags) && !StreamFileName(stream, name))
        return E_FAIL;
    TSmartRef<ITextStream> out;
    HRESULT hr = StgLinkTextFile(stream, STG_TEXT_WRITE, 0, out.Put());
    if (FAILED(hr))
        return hr;
    const int32_t count = KnownPointCount(job);
    std::u16string row;
    bool countHeader = false;
    // The name is still empty for rows only, which is what leaves the header out.
    if (!name.empty()) {
        countHeader = IsSdCopyFolder(name);
        if (countHeader) {
            AppendFormatted(row, " %d,", count);
        } else {
            const int32_t n = JobNumberOfFileName(ExtractFileName(name), true);
            // JOB3.DAT with 12 points starts " JOB3,  12,  12, 2,": the count twice, then the job
            // number less one.
            AppendFormatted(row, " JOB%d,%4d,%4d, %d,1.000000,2,1,1,1,1,  23,1013.0,", n, count, count, n - 1);
        }
        PadRight(row, kHeaderWidth);
        out->WriteLine(row.c_str());
    }
    TJobPoint p;
    char numbers[160];
    for (int32_t i = 0; i < count; ++i) {
        if (!GetJobPoint(job, i, p))
            continue;
        row.assign(u"A,");
        AppendPaddedName(row, p.name.Str(), 14);
        row += u',';
        // In the SDCOPY form north comes before east, otherwise east is first. East 100.5, north
        // 200.25 and height 3 in a plain job file end as 100.5000,200.2500,3.0000, after the name.
        const double a = countHeader ? p.second : p.first;
        const double b = countHeader ? p.first : p.second;
        std::snprintf(numbers, sizeof numbers, "%0.4f,%0.4f,%0.4f,", a, b, p.height);
        AppendAscii(row, numbers);
        PadRight(row, kPointRowWidth);
        out->WriteLine(row.c_str());
    }
    return S_OK;
}

HRESULT WriteJobIndex(IDRJob* job, int32_t, uint32_t flags, IStream* stream)
{
    if (RowsOnly(flags))
        return S_OK;
    std::u16string name;
    if (!StreamFileName(stream, name))
        return S_OK;
    const std::u16string indexName = ChangeFileExt(name, u".INX");
    const int32_t n = JobNumberOfFileName(ExtractFileName(indexName), false);
    TSmartRef<IStream> file;
    if (FAILED(StgCreateFile(indexName.c_str(), STGM_CREATE | STGM_WRITE, 0, file.Put())))
        return S_OK;
    TSmartRef<ITextStream> out;
    if (FAILED(StgLinkTextFile(file.Get(), STG_TEXT_WRITE, 0, out.Put())))
        return S_OK;
    const int32_t count = KnownPointCount(job);
    std::u16string row;
    // For 12 points in job 3 this makes 15 characters, "    12,  12, 2,", which are then filled up
    // to 18.
    AppendFormatted(row, "  %4d,%4d, %d,", count, count, n - 1);
    PadRight(row, kIndexHeaderWidth);
    out->WriteLine(row.c_str());
    TJobPoint p;
    for (int32_t i = 0; i < count; ++i) {
        if (!GetJobPoint(job, i, p))
            continue;
        row.assign(u"A ");
        AppendPaddedName(row, p.name.Str(), 14);
        PadRight(row, kIndexRowWidth);
        out->WriteLine(row.c_str());
    }
    return S_OK;
}

HRESULT ExportJobFiles(IDRJob* job, int32_t model, uint32_t flags, IStream* stream)
{
    const HRESULT hr = WriteJobFile(job, model, flags, stream);
    WriteJobIndex(job, model, flags, stream);
    return hr;
}
