#include "drivers/Nikon/GalileoPsionImport.h"

#include "drivers/Nikon/ParsedFileCache.h"
#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"

#include <algorithm>

namespace {

int32_t LookupCode(std::u16string_view code)
{
    static const auto table = SortedCodeTable({u"MO", u"ST", u"IS", u"HS", u"PN", u"PT", u"IP", u"HP", u"AZ", u"ZN",
                                               u"ZH", u"DT", u"DO", u"PX", u"PY", u"PZ"});
    const int32_t n = LookupTwoLetterCode(code, table);
    return n == RAW_CODE_UNKNOWN ? GP_UNKNOWN : n;
}

bool IsWholeNumber(std::u16string_view text)
{
    int32_t v = 0;
    return ScanIntegerText(std::u16string(text).c_str(), v, 0);
}

bool IsLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Every record kind of these books has a code of two letters: a row without one is no record of the
// layout (most often one cut short), whereas two letters not in the table are a kind left aside.
bool IsTwoLetterCode(std::u16string_view code)
{
    return code.size() == 2 && IsLetter(code[0]) && IsLetter(code[1]);
}

// Code in the first two characters, the value right after them.
int32_t CodeAndValue(std::u16string_view text, std::u16string& value, bool* withoutCode)
{
    if (text.size() < 2) {
        if (withoutCode)
            *withoutCode = true;
        return GP_UNKNOWN;
    }
    if (withoutCode)
        *withoutCode = !IsTwoLetterCode(text.substr(0, 2));
    value.assign(text.substr(2));
    return LookupCode(text.substr(0, 2));
}

struct TJobReadStatus {
    IDRJob* job = nullptr;
    int32_t model = 0;
    int32_t mode = 1;
    bool started = false;
    NumberUnitSettings units;
    // Rows of data nothing of which reached the job: records before the first station (or known
    // point), rows without a record code once the data has started, and value records whose value
    // is there but is no number.
    int64_t unread = 0;
    bool numberRead = true; // whether the last value scanned was a number
};

double Distance(TJobReadStatus& s, const std::u16string& text)
{
    double v = 0.0;
    s.numberRead = ScanDistanceView(text, v, s.units);
    return v;
}

double Angle(TJobReadStatus& s, const std::u16string& text)
{
    double v = 0.0;
    s.numberRead = ScanAngleView(text, v, s.units);
    return v;
}

// Whether the record carries something the model places in the current mode once the job has a
// station (or a known point). The records the model leaves aside on purpose carry nothing.
bool CarriesData(const TJobReadStatus& s, int32_t code)
{
    if (code == GP_PX || code == GP_PY || code == GP_PZ)
        return s.model == 1;
    if (s.mode == 3)
        return code == GP_IS || code == GP_IP;
    if (code == GP_PN || code == GP_PT)
        return (code == GP_PN) == (s.model == 1);
    return code >= GP_IS && code <= GP_DO;
}

// A value record is its value alone: when the value is there but is no number, nothing of the row
// reaches the job. A value the job refused is not counted here: the job tells it itself.
void TookValue(TJobReadStatus& s, HRESULT hr, const std::u16string& value)
{
    if (!s.numberRead && hr == S_OK && !TrimBlanksW(value).empty())
        ++s.unread;
}

void Interpret(TJobReadStatus& s, int32_t code, const std::u16string& value)
{
    IDRJob* job = s.job;
    if (code == GP_MO) {
        if (s.model == 1) {
            int32_t mode = s.mode;
            if (ScanIntegerText(value.c_str(), mode, s.mode))
                s.mode = mode;
        }
        return;
    }
    if (s.mode < 1 || s.mode > 3)
        return;
    // A name or code with a NUL in it is damaged: cut at the NUL it would be another one. A code
    // is left out; a station or point stays without a name, so that the values of the records
    // after it do not go to the one before. Either way the row is told.
    const bool damagedText = HasDamagedByteW(value);
    if (damagedText && (code == GP_ST || code == GP_PN || code == GP_PT || code == GP_IS || code == GP_IP))
        ++s.unread; // (a damaged number is told where it is scanned)
    const std::u16string name(damagedText ? std::u16string_view() : TrimBlanksW(value));
    if (s.mode == 3) {
        if (code == GP_ST || code == GP_PN) {
            if (damagedText)
                job->AddDamagedKnownPoint(nullptr);
            else
                job->AddKnownPoint(name.c_str(), nullptr);
            s.started = true;
        } else if (s.started && (code == GP_IS || code == GP_IP)) {
            job->SetKnownPointCode(name.empty() ? u"" : value.c_str());
        }
    } else if (code == GP_ST) {
        if (damagedText)
            job->AddDamagedStation(nullptr);
        else
            job->AddStation(name.c_str(), nullptr);
        s.started = true;
    }
    if (!s.started) {
        // a job that starts without a station row: its records have nowhere to go
        if (CarriesData(s, code))
            ++s.unread;
        return;
    }
    if (code == GP_PX || code == GP_PY || code == GP_PZ) {
        if (s.model == 1) {
            const double v = Distance(s, value);
            TookValue(s, job->SetCurrentPointValue(DRA_EAST + (code - GP_PX), v), value);
        }
        return;
    }
    if (s.mode == 3)
        return;
    const bool model2 = s.model == 2;
    switch (code) {
    case GP_IS:
        job->SetStationCode(damagedText ? u"" : value.c_str());
        break;
    case GP_HS: {
        const double v = Distance(s, value);
        TookValue(s, job->SetInstrumentHeight(v), value);
        break;
    }
    case GP_PN:
    case GP_PT:
        if ((code == GP_PN) == (s.model == 1)) {
            if (damagedText)
                job->AddDamagedMeasuredPoint(nullptr);
            else
                job->AddMeasuredPoint(name.c_str(), nullptr);
        }
        break;
    case GP_IP:
        job->SetMeasuredPointCode(damagedText ? u"" : value.c_str());
        break;
    case GP_HP: {
        const double v = Distance(s, value);
        TookValue(s, job->SetTargetHeight(v), value);
        break;
    }
    case GP_AZ: {
        const double v = Angle(s, value);
        TookValue(s, job->SetMeasuredPointValue(DRA_HZ, v), value);
        break;
    }
    case GP_ZN: {
        const double v = model2 ? Distance(s, value) : Angle(s, value);
        TookValue(s, job->SetMeasuredPointValue(model2 ? DRA_DHEIGHT : DRA_V, v), value);
        break;
    }
    case GP_ZH: {
        double v = 0.0;
        s.numberRead = ScanRealView(value, v);
        TookValue(s, job->SetMeasuredPointValue(DRA_DHEIGHT, v), value);
        break;
    }
    case GP_DT: {
        const double v = Distance(s, value);
        TookValue(s, job->SetMeasuredPointValue(model2 ? DRA_HDIST : DRA_SDIST, v), value);
        break;
    }
    case GP_DO: {
        const double v = Distance(s, value);
        TookValue(s, job->SetMeasuredPointValue(DRA_HDIST, v), value);
        break;
    }
    default:
        break;
    }
}

// A row whose record code holds a damaged byte: one that may be a station's or a point's still
// opens one, damaged, so that the value records after it, which may be its own, go to no other.
// False when it may be neither.
bool OpenDamagedRecord(TJobReadStatus& s, std::u16string_view row)
{
    if (s.mode < 1 || s.mode > 3)
        return false;
    // the code: after the row number and its dash (model 1), else at the start of the row
    std::u16string_view code = row;
    if (s.model == 1) {
        if (const size_t dash = row.find(u'-'); dash != std::u16string_view::npos)
            code = row.substr(dash + 1);
    }
    code = code.substr(0, std::min<size_t>(code.size(), 2));
    const std::u16string_view pointCode = s.model == 1 ? u"PN" : u"PT";
    const bool station = DamagedCodeMayBe(code, u"ST");
    if (s.mode == 3) {
        if (!station && !DamagedCodeMayBe(code, u"PN"))
            return false;
        s.job->AddDamagedKnownPoint(nullptr);
    } else if (station) {
        s.job->AddDamagedStation(nullptr);
    } else if (s.started && DamagedCodeMayBe(code, pointCode)) {
        s.job->AddDamagedMeasuredPoint(nullptr);
    } else {
        return false;
    }
    s.started = true;
    return true;
}

} // namespace

int32_t ParseGalileoPsionRow(int32_t model, std::u16string_view row, std::u16string& value, bool* withoutCode)
{
    if (withoutCode)
        *withoutCode = false;
    if (model == 1) {
        const size_t dash = row.find(u'-');
        if (dash == std::u16string_view::npos)
            return CodeAndValue(row, value, withoutCode);
        const std::u16string_view before = row.substr(0, dash);
        if (IsWholeNumber(before))
            return CodeAndValue(row.substr(dash + 1), value, withoutCode);
        double v = 0.0;
        // the dash is a minus sign when a number follows it after a blank
        if (ScanRealText(std::u16string(row.substr(dash + 1)).c_str(), v) && dash > 0 && row[dash - 1] == u' ')
            return CodeAndValue(row, value, withoutCode);
        if (withoutCode)
            *withoutCode = true;
        return GP_UNKNOWN;
    }
    const size_t comma = row.find(u',');
    if (comma == std::u16string_view::npos) {
        if (withoutCode)
            *withoutCode = true;
        return GP_UNKNOWN;
    }
    std::u16string r(row);
    r[comma] = u' ';
    const size_t blank = r.find(u' ');
    std::u16string code = r.substr(0, blank) + u" ";
    code.resize(2);
    if (withoutCode)
        *withoutCode = !IsTwoLetterCode(code);
    value = r.substr(blank + 1);
    return LookupCode(code);
}

HRESULT Import_GalileoPsion(IDRJob* job, int32_t model, uint32_t, IStream* stream, int64_t* unread)
{
    if (unread)
        *unread = 0;
    TJobReadStatus status;
    status.job = job;
    status.model = model;
    std::u16string value;
    const HRESULT hr = ForEachRow(stream, TRowSetup::RowMode, [&](std::u16string_view row) {
        if (model == 2)
            status.mode = 2;
        else if (model == 3)
            status.mode = 1;
        const std::u16string_view text = TrimBlanksW(row);
        if (text.empty())
            return true;
        bool withoutCode = false;
        const int32_t code = ParseGalileoPsionRow(model, text, value, &withoutCode);
        if (code != GP_UNKNOWN)
            Interpret(status, code, value);
        else if (withoutCode && HasDamagedByteW(text) && OpenDamagedRecord(status, text))
            ++status.unread;
        // Before the first station such a row may be a title; among the records it is one cut
        // short or garbled. A mode the model does not know places nothing, and tells nothing.
        else if (withoutCode && status.started && status.mode >= 1 && status.mode <= 3)
            ++status.unread;
        return true;
    });
    if (unread)
        *unread = status.unread;
    return hr;
}
