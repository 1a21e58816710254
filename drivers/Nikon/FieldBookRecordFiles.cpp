/*
 * Writes and reads two kinds of survey file built from fixed-size records: a list of known points
 * under a "Nome: " header, and a station book whose records start with 0 (job), 1 (station) or 2
 * (observation). Both writers send each line through WriteRecord and close with an "@" record.
 * Both readers take texts from ReadRecord until it gives something other than a record, which
 * EndOf turns into the result. Records are applied to the job as they are read, so what came
 * before a failure stays in the job.
 */
#include "drivers/Nikon/FieldBookRecordFiles.h"

#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/storage/Stream.h"
#include "platform/strings/Cp1252.h"
#include "platform/strings/Split.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stored in byte 0 of each record, whatever the length of its text. It is no fill byte, so a
// record written here is never taken for fill by ReadRecord, even with an empty text.
constexpr uint8_t kTextLength = 148;

HRESULT WriteRecord(IStream* stream, std::u16string_view text)
{
    const FieldBookRecord record = MakeFieldBookRecord(text);
    uint32_t written = 0;
    const HRESULT hr = stream->Write(record.data(), FIELDBOOK_RECORD_SIZE, &written);
    if (FAILED(hr))
        return hr;
    // A stream may report success and still take fewer bytes. A short record would shift all that
    // follow it, so that counts as a write fault.
    return written == FIELDBOOK_RECORD_SIZE ? S_OK : STG_E_WRITEFAULT;
}

std::u16string Trimmed(const CLWideStr& text)
{
    return std::u16string(TrimBlanksW(text.Str()));
}

// A value that cannot be formatted becomes blanks of the field's width, so the fixed columns of
// the point list stay aligned: width 8 gives eight blanks, width 0 an empty field. The width must
// not be negative.
std::u16string Distance(double value, int32_t width, int16_t decimals)
{
    CLWideStr text;
    if (!FormatDistanceText(NumberUnitSettings{}, width, decimals, text, value))
        return std::u16string(size_t(width), u' ');
    return text.Str();
}

std::u16string AngleText(double value)
{
    CLWideStr text;
    FormatAngleText(NumberUnitSettings{}, 0, 4, text, value);
    return text.Str();
}

// Record means the text is valid. End is a regular end of the data, Cut a record that is
// incomplete or damaged, and Failed a stream error whose code is in the failure argument.
enum class TRecordRead { Record, End, Cut, Failed };

// A byte of the fill a memory card or a transfer leaves after the data: NUL, blank, line end, ^Z.
bool IsFillByte(uint8_t b)
{
    return b == 0 || b == 0x1A || b == ' ' || b == '\t' || b == '\r' || b == '\n';
}

// Whether the stream holds nothing but fill from where it stands to its end.
bool OnlyFillFollows(IStream* stream, HRESULT& failure)
{
    std::vector<uint8_t> block(4096);
    for (;;) {
        uint32_t got = 0;
        failure = stream->Read(block.data(), uint32_t(block.size()), &got);
        if (FAILED(failure) || got == 0)
            return SUCCEEDED(failure);
        for (uint32_t i = 0; i < got; ++i)
            if (!IsFillByte(block[i]))
                return false;
    }
}

// The next record's text (bytes 1 to 147, without the padding blanks). Fill that runs to the end
// of the stream (a record, or its start, of NULs) ends the records, as the end record does.
TRecordRead ReadRecord(IStream* stream, std::u16string& text, HRESULT& failure)
{
    // Zeroed at the start, but after a short read only the first bytes, as many as were read,
    // count.
    FieldBookRecord record{};
    uint32_t read = 0;
    failure = stream->Read(record.data(), FIELDBOOK_RECORD_SIZE, &read);
    if (FAILED(failure))
        return TRecordRead::Failed;
    if (read == 0)
        return TRecordRead::End;
    // This test must come before the one for a short record: a file padded with, say, 20 NULs ends
    // in an incomplete record, yet that is a regular end. At least one NUL or ^Z is required, so
    // bytes that are only blanks or line ends are not treated as fill here.
    if (std::all_of(record.begin(), record.begin() + read, IsFillByte) &&
        std::any_of(record.begin(), record.begin() + read, [](uint8_t b) { return b == 0 || b == 0x1A; })) {
        if (OnlyFillFollows(stream, failure))
            return TRecordRead::End;
        if (FAILED(failure))
            return TRecordRead::Failed;
        return TRecordRead::Cut; // a record of NULs among the data: damage that stops the read
    }
    // From here on the record is complete, so the fixed positions below hold bytes that were
    // really read.
    if (read < FIELDBOOK_RECORD_SIZE)
        return TRecordRead::Cut;
    if (record[1] == '@')
        return TRecordRead::End;
    // Byte 0 is skipped and the padding blanks are taken off the end. Blanks at the start of the
    // text stay.
    std::string_view bytes(reinterpret_cast<const char*>(record.data()) + 1, FIELDBOOK_TEXT_MAX);
    while (!bytes.empty() && bytes.back() == ' ')
        bytes.remove_suffix(1);
    text = Cp1252ToU16(bytes);
    return TRecordRead::Record;
}

// The outcome of a read that did not give a record.
HRESULT EndOf(TRecordRead r, HRESULT failure)
{
    switch (r) {
    case TRecordRead::End:
        return S_OK;
    case TRecordRead::Failed:
        return failure;
    default:
        return CO_E_SCM_ERROR; // a record cut short is no end of the file
    }
}

bool ScanDistance(const std::u16string& text, double& v)
{
    return ScanDistanceText(text.c_str(), v, NumberUnitSettings{});
}

} // namespace

// Builds the record from blanks, so a short text is padded without further work. A text beyond
// FIELDBOOK_TEXT_MAX is cut without notice, and the fields at its end are lost.
FieldBookRecord MakeFieldBookRecord(std::u16string_view text)
{
    FieldBookRecord record;
    record.fill(' ');
    record[0] = kTextLength;
    const std::string bytes = U16ToCp1252(text.substr(0, FIELDBOOK_TEXT_MAX));
    // The bound is tested again after the conversion, so the record cannot be overrun whatever
    // number of bytes the conversion gives.
    for (size_t i = 0; i < bytes.size() && i < FIELDBOOK_TEXT_MAX; ++i)
        record[i + 1] = uint8_t(bytes[i]);
    return record;
}

// Writes the header, one record for each known point and the end record. A job without known
// points leaves the stream untouched, and ReadRecord takes such an empty stream as a regular end.
HRESULT WriteNomeRecordFile(IDRJob* job, int32_t, uint32_t, IStream* stream)
{
    int32_t count = 0;
    job->GetKnownPointCount(&count);
    if (count < 1)
        return S_OK;
    CLWideStr jobName;
    job->GetJobName(&jobName);
    HRESULT hr = WriteRecord(stream, u"Nome: " + Trimmed(jobName));
    if (FAILED(hr))
        return hr;
    HRESULT last = S_OK;
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRKnownPoint> point;
        last = job->GetKnownPoint(i, point.Put());
        // A point that cannot be fetched is skipped and the others are still written; a failed
        // write, in contrast, stops the file at once.
        if (FAILED(last) || !point)
            continue;
        CLWideStr name, code;
        point->GetName(&name);
        point->GetCode(&code);
        double e = 0, n = 0, h = 0;
        point->GetValue(DRA_EAST, &e);
        point->GetValue(DRA_NORTH, &n);
        point->GetValue(DRA_HEIGHT, &h);
        // The order is name, code, north, east, height, with north before east; ReadNomeRecords
        // relies on these places.
        const std::u16string text = Trimmed(name) + u"|" + Trimmed(code) + u"|" + Distance(n, 11, 3) + u"|" +
                                    Distance(e, 11, 3) + u"|" + Distance(h, 8, 3) + u"|";
        if (FAILED(hr = WriteRecord(stream, text)))
            return hr;
    }
    // The sign lands in byte 1, which is where ReadRecord looks for the end of the data.
    if (FAILED(hr = WriteRecord(stream, u"@")))
        return hr;
    return last;
}

// Writes the job record, then each station followed at once by its observations. This order
// carries the meaning: an observation record does not name its station, so it belongs to the last
// station record before it.
HRESULT WriteStationBookFile(IDRJob* job, int32_t, uint32_t, IStream* stream)
{
    int32_t count = 0;
    job->GetStationCount(&count);
    if (count < 1)
        return S_OK;
    CLWideStr jobName;
    job->GetJobName(&jobName);
    HRESULT hr = WriteRecord(stream, u"0|" + Trimmed(jobName) + u"|");
    if (FAILED(hr))
        return hr;
    HRESULT last = S_OK;
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRStation> station;
        last = job->GetStation(i, station.Put());
        // A station that cannot be fetched is left out together with its observations, which would
        // otherwise end up under the station before it.
        if (FAILED(last) || !station)
            continue;
        CLWideStr name;
        double height = 0;
        station->GetName(&name);
        station->GetInstrumentHeight(&height);
        // The height is field 3, counted from 0, where the reader looks for it. Width 0 is passed,
        // so a height that cannot be formatted gives an empty field, not blanks.
        if (FAILED(hr = WriteRecord(stream, u"1|" + Trimmed(name) + u"|0|" + Distance(height, 0, 3) + u"|0.0|")))
            return hr;
        int32_t points = 0;
        station->GetMeasuredPointCount(&points);
        for (int32_t k = 0; k < points; ++k) {
            TSmartRef<IDRMeasuredPoint> p;
            if (FAILED(station->GetMeasuredPoint(k, p.Put())) || !p)
                continue;
            CLWideStr pointName, code;
            double target = 0, hz = 0, v = 0, sd = 0;
            p->GetName(&pointName);
            p->GetCode(&code);
            p->GetTargetHeight(&target);
            p->GetValue(DRA_HZ, &hz);
            p->GetValue(DRA_V, &v);
            p->GetValue(DRA_SDIST, &sd);
            // Fields 1 to 6 are name, target height, code, horizontal angle, vertical angle and
            // slope distance. ReadStationBookRecords takes them by these places.
            const std::u16string text = u"2|" + Trimmed(pointName) + u"|" + Distance(target, 0, 3) + u"|" +
                                        Trimmed(code) + u"|" + AngleText(hz) + u"|" + AngleText(v) + u"|" +
                                        Distance(sd, 0, 3) + u"|";
            if (FAILED(hr = WriteRecord(stream, text)))
                return hr;
        }
    }
    if (FAILED(hr = WriteRecord(stream, u"@")))
        return hr;
    return last;
}

namespace {

// Whether each field is blank or a number of its kind.
bool NumberFields(std::initializer_list<std::pair<const std::u16string*, TNumberField>> fields)
{
    for (const auto& [text, kind] : fields)
        if (!IsBlankOrNumberText(*text, kind, NumberUnitSettings{}))
            return false;
    return true;
}

// The first record is taken as the header whatever it holds; without a colon it sets no job name.
// Each later record is one point. The unread count rises by at most one a record, also for a point
// that is placed without its damaged code.
HRESULT ReadNomeRecords(IDRJob* job, IStream* stream, int64_t& unread)
{
    std::u16string text;
    HRESULT failure = S_OK;
    TRecordRead r = ReadRecord(stream, text, failure);
    if (r != TRecordRead::Record)
        return EndOf(r, failure);
    // the header: "Nome: " and the job name, cut before its extension
    if (const size_t colon = text.find(u':'); colon != std::u16string::npos) {
        std::u16string name = text.substr(colon + 1);
        // Only the last dot cuts, so "SITE.1.RAW" gives "SITE.1".
        if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos)
            name.resize(dot);
        if (HasDamagedByteW(name))
            ++unread; // a damaged job name is left out
        else
            job->SetJobName(name.c_str());
    }
    for (;;) {
        r = ReadRecord(stream, text, failure);
        if (r != TRecordRead::Record)
            return EndOf(r, failure);
        const std::vector<std::u16string> f = SplitBySepW(text, u'|', 5);
        // The height may be missing, so four fields are enough. Fewer, or an empty name, means the
        // file is not of this layout and stops the read; a bad number or a damaged name costs only
        // its own record.
        if (f.size() < 4 || f[0].empty())
            return CO_E_SCM_ERROR;
        using K = TNumberField;
        // Stands in for a missing height, since an empty text passes the check as blank.
        const std::u16string none;
        if (!NumberFields({{&f[2], K::Distance}, {&f[3], K::Distance}, {f.size() >= 5 ? &f[4] : &none, K::Distance}})) {
            ++unread; // coordinates that are not numbers: no point of this file
            continue;
        }
        // a damaged name (a NUL in it) would name another point: no point, told; a damaged code
        // is left out, told
        if (HasDamagedByteW(f[0])) {
            ++unread;
            continue;
        }
        // The point must be added before its code and values are set, because the setters name no
        // point.
        job->AddKnownPoint(f[0].c_str(), nullptr);
        if (HasDamagedByteW(f[1]))
            ++unread;
        else
            job->SetKnownPointCode(f[1].c_str());
        // Shared by the three fields, but passed on only after a successful scan, so a field that
        // does not read leaves its value unset and does not repeat the one before.
        double v = 0;
        if (ScanDistance(f[2], v))
            job->SetKnownPointValue(DRA_NORTH, v);
        if (ScanDistance(f[3], v))
            job->SetKnownPointValue(DRA_EAST, v);
        if (f.size() >= 5 && ScanDistance(f[4], v))
            job->SetKnownPointValue(DRA_HEIGHT, v);
    }
}

// Reads records until the end or the first one that breaks the layout. The kinds may come in any
// order, but an observation goes to the station opened last, which is why a station record with
// unreadable fields is never just skipped.
HRESULT ReadStationBookRecords(IDRJob* job, IStream* stream, int64_t& unread)
{
    const NumberUnitSettings units;
    using K = TNumberField;
    for (;;) {
        std::u16string text;
        HRESULT failure = S_OK;
        const TRecordRead r = ReadRecord(stream, text, failure);
        if (r != TRecordRead::Record)
            return EndOf(r, failure);
        const std::vector<std::u16string> f = SplitBySepW(text, u'|', 8);
        if (f.size() < 2 || f[0].empty())
            return CO_E_SCM_ERROR;
        double v = 0;
        // Only the first character decides the kind; the test above makes sure there is one.
        switch (f[0][0]) {
        case u'0':
            if (HasDamagedByteW(f[1]))
                ++unread; // a damaged job name is left out
            else
                job->SetJobName(f[1].c_str());
            break;
        case u'1':
            if (f.size() < 4)
                return CO_E_SCM_ERROR;
            // a station with a damaged name or height stays in its place, damaged (told), so
            // that its observations are not placed under the one before it; nothing is placed
            // from it
            if (!NumberFields({{&f[3], K::Distance}}) || HasDamagedByteW(f[1])) {
                ++unread;
                job->AddDamagedStation(nullptr);
                // If only the name was damaged, the height still reads and is kept with the
                // damaged station.
                if (ScanDistance(f[3], v))
                    job->SetInstrumentHeight(v);
                break;
            }
            job->AddStation(f[1].c_str(), nullptr);
            if (ScanDistance(f[3], v))
                job->SetInstrumentHeight(v);
            break;
        case u'2': {
            if (f.size() < 7)
                return CO_E_SCM_ERROR;
            // All four numbers are checked before the point is added, so one bad field drops the
            // whole observation and leaves no half-filled point. Blank fields pass.
            if (!NumberFields({{&f[2], K::Distance}, {&f[4], K::Angle}, {&f[5], K::Angle}, {&f[6], K::Distance}})) {
                ++unread;
                break;
            }
            if (HasDamagedByteW(f[1])) {
                ++unread; // a damaged name would name another point
                break;
            }
            job->AddMeasuredPoint(f[1].c_str(), nullptr);
            if (ScanDistance(f[2], v))
                job->SetTargetHeight(v);
            // A further field can extend the code. With "TREE" and "OAK" the code becomes "TREE
            // OAK"; with an empty code it is "OAK"; a code that is a plain number, such as "12",
            // stays as it is and the further field is dropped.
            std::u16string code = f[3];
            if (f.size() >= 8 && !f[7].empty()) {
                double plain = 0;
                if (code.empty())
                    code = f[7];
                else if (!ScanRealText(code.c_str(), plain))
                    code += u" " + f[7];
            }
            // Tests the joined text, so damage in either part drops the whole code. The point
            // itself is already placed and keeps its values.
            if (HasDamagedByteW(code))
                ++unread; // a damaged code is left out
            else if (!code.empty())
                job->SetMeasuredPointCode(code.c_str());
            if (ScanAngleText(f[4].c_str(), v, units))
                job->SetMeasuredPointValue(DRA_HZ, v);
            if (ScanAngleText(f[5].c_str(), v, units))
                job->SetMeasuredPointValue(DRA_V, v);
            if (ScanDistance(f[6], v))
                job->SetMeasuredPointValue(DRA_SDIST, v);
            break;
        }
        // An unknown kind ends the read with an error; the records before it remain applied.
        default:
            return CO_E_SCM_ERROR;
        }
    }
}

} // namespace

HRESULT ReadNomeRecordFile(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unreadRows)
{
    int64_t unread = 0;
    const HRESULT hr = ReadNomeRecords(job, stream, unread);
    // Set after a failure too, so the caller learns what was lost before the read stopped. The
    // pointer may be null.
    if (unreadRows)
        *unreadRows = unread;
    return hr;
}

// Keeps the count in a local variable while reading, so the caller's value changes only once,
// after the read, whether that succeeded or not.
HRESULT ReadStationBookFile(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unreadRows)
{
    int64_t unread = 0;
    const HRESULT hr = ReadStationBookRecords(job, stream, unread);
    if (unreadRows)
        *unreadRows = unread;
    return hr;
}
