#include "drivers/Nikon/GalileoPsionImport.h"

#include "drivers/Nikon/ParsedFileCache.h"
#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"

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

// Code in the first two characters, the value right after them.
int32_t CodeAndValue(std::u16string_view text, std::u16string& value)
{
    if (text.size() < 2)
        return GP_UNKNOWN;
    value.assign(text.substr(2));
    return LookupCode(text.substr(0, 2));
}

struct TJobReadStatus {
    IDRJob* job = nullptr;
    int32_t model = 0;
    int32_t mode = 1;
    bool started = false;
    NumberUnitSettings units;
};

double Distance(const std::u16string& text, const NumberUnitSettings& units)
{
    double v = 0.0;
    ScanDistanceText(text.c_str(), v, units);
    return v;
}

double Angle(const std::u16string& text, const NumberUnitSettings& units)
{
    double v = 0.0;
    ScanAngleText(text.c_str(), v, units);
    return v;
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
    const std::u16string name(TrimBlanksW(value));
    if (s.mode == 3) {
        if (code == GP_ST || code == GP_PN) {
            job->AddKnownPoint(name.c_str(), nullptr);
            s.started = true;
        } else if (s.started && (code == GP_IS || code == GP_IP)) {
            job->SetKnownPointCode(value.c_str());
        }
    } else if (code == GP_ST) {
        job->AddStation(name.c_str(), nullptr);
        s.started = true;
    }
    if (!s.started)
        return;
    if (code == GP_PX || code == GP_PY || code == GP_PZ) {
        if (s.model == 1)
            job->SetCurrentPointValue(DRA_EAST + (code - GP_PX), Distance(value, s.units));
        return;
    }
    if (s.mode == 3)
        return;
    const bool model2 = s.model == 2;
    switch (code) {
    case GP_IS:
        job->SetStationCode(value.c_str());
        break;
    case GP_HS:
        job->SetInstrumentHeight(Distance(value, s.units));
        break;
    case GP_PN:
    case GP_PT:
        if ((code == GP_PN) == (s.model == 1))
            job->AddMeasuredPoint(name.c_str(), nullptr);
        break;
    case GP_IP:
        job->SetMeasuredPointCode(value.c_str());
        break;
    case GP_HP:
        job->SetTargetHeight(Distance(value, s.units));
        break;
    case GP_AZ:
        job->SetMeasuredPointValue(DRA_HZ, Angle(value, s.units));
        break;
    case GP_ZN:
        if (model2)
            job->SetMeasuredPointValue(DRA_DHEIGHT, Distance(value, s.units));
        else
            job->SetMeasuredPointValue(DRA_V, Angle(value, s.units));
        break;
    case GP_ZH: {
        double v = 0.0;
        ScanRealText(value.c_str(), v);
        job->SetMeasuredPointValue(DRA_DHEIGHT, v);
        break;
    }
    case GP_DT:
        job->SetMeasuredPointValue(model2 ? DRA_HDIST : DRA_SDIST, Distance(value, s.units));
        break;
    case GP_DO:
        job->SetMeasuredPointValue(DRA_HDIST, Distance(value, s.units));
        break;
    default:
        break;
    }
}

} // namespace

int32_t ParseGalileoPsionRow(int32_t model, std::u16string_view row, std::u16string& value)
{
    if (model == 1) {
        const size_t dash = row.find(u'-');
        if (dash == std::u16string_view::npos)
            return CodeAndValue(row, value);
        const std::u16string_view before = row.substr(0, dash);
        if (IsWholeNumber(before))
            return CodeAndValue(row.substr(dash + 1), value);
        double v = 0.0;
        // the dash is a minus sign when a number follows it after a blank
        if (ScanRealText(std::u16string(row.substr(dash + 1)).c_str(), v) && dash > 0 && row[dash - 1] == u' ')
            return CodeAndValue(row, value);
        return GP_UNKNOWN;
    }
    const size_t comma = row.find(u',');
    if (comma == std::u16string_view::npos)
        return GP_UNKNOWN;
    std::u16string r(row);
    r[comma] = u' ';
    const size_t blank = r.find(u' ');
    std::u16string code = r.substr(0, blank) + u" ";
    code.resize(2);
    value = r.substr(blank + 1);
    return LookupCode(code);
}

HRESULT Import_GalileoPsion(IDRJob* job, int32_t model, uint32_t, IStream* stream)
{
    TJobReadStatus status;
    status.job = job;
    status.model = model;
    std::u16string value;
    return ForEachRow(stream, TRowSetup::RowMode, [&](std::u16string_view row) {
        if (model == 2)
            status.mode = 2;
        else if (model == 3)
            status.mode = 1;
        const int32_t code = ParseGalileoPsionRow(model, TrimBlanksW(row), value);
        if (code != GP_UNKNOWN)
            Interpret(status, code, value);
        return true;
    });
}
