#include "drivers/Sokkia/CsvJobReader.h"

#include "drivers/Sokkia/SokkiaRows.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

namespace {

enum class TNum { Distance, Angle, Real };

// The fields of one record, taken one after the other.
class TCsvFields {
public:
    explicit TCsvFields(std::u16string_view rest) : m_rest(rest) {}
    bool Text(std::u16string& out)
    {
        std::u16string_view f;
        if (!NextCommaField(m_rest, f))
            return false;
        out.assign(f);
        return true;
    }
    bool Number(TNum kind, double& out)
    {
        std::u16string t;
        if (!Text(t))
            return false;
        out = UNDEFINED_REAL;
        const NumberUnitSettings units;
        if (kind == TNum::Distance)
            ScanDistanceText(t.c_str(), out, units);
        else if (kind == TNum::Angle)
            ScanAngleText(t.c_str(), out, units);
        else
            ScanRealText(t.c_str(), out);
        return true;
    }

private:
    std::u16string_view m_rest;
};

void ReadStation(IDRJob* job, TCsvFields& f)
{
    std::u16string name, code;
    double v = 0;
    if (!f.Text(name))
        return;
    job->AddStation(name.c_str(), nullptr);
    if (!f.Number(TNum::Distance, v))
        return;
    job->SetInstrumentHeight(v);
    for (int32_t id : {DRA_EAST, DRA_NORTH, DRA_HEIGHT}) {
        if (!f.Number(TNum::Real, v))
            return;
        job->SetStationValue(id, v);
    }
    if (f.Text(code))
        job->SetStationCode(std::u16string(StripQuotes(code)).c_str());
}

void ReadObservation(IDRJob* job, TCsvFields& f, bool withDistance)
{
    std::u16string name, code;
    double v = 0;
    if (!f.Text(name))
        return;
    job->AddMeasuredPoint(name.c_str(), nullptr);
    if (withDistance) {
        if (!f.Number(TNum::Distance, v))
            return;
        job->SetMeasuredPointValue(DRA_SDIST, v);
    }
    for (int32_t id : {DRA_V, DRA_HZ}) {
        if (!f.Number(TNum::Angle, v))
            return;
        job->SetMeasuredPointValue(id, v);
    }
    if (!f.Number(TNum::Distance, v))
        return;
    job->SetTargetHeight(v);
    if (f.Text(code))
        job->SetMeasuredPointCode(std::u16string(StripQuotes(code)).c_str());
}

} // namespace

HRESULT ReadCsvJob(IDRJob* job, int32_t, uint32_t, IStream* stream)
{
    TSokkiaRows rows;
    HRESULT hr = rows.Open(stream);
    if (FAILED(hr))
        return hr;
    std::u16string_view line;
    while ((hr = rows.Next(line)) == S_OK) {
        std::u16string_view rest = line;
        std::u16string_view first;
        // an empty line carries nothing: the records after it are still read
        if (!NextCommaField(rest, first))
            continue;
        const std::u16string_view type = TrimBlanksW(first);
        if (EqualsNoCase(type, u"END"))
            return S_OK;
        TCsvFields fields(rest);
        switch (LStrToIntDefW(type, -1)) {
        case 1:
            ReadStation(job, fields);
            break;
        case 2:
            ReadObservation(job, fields, true);
            break;
        case 5:
            ReadObservation(job, fields, false);
            break;
        default:
            break;
        }
    }
    return RowEndResult(hr);
}
