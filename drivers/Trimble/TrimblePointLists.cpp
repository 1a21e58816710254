#include "drivers/Trimble/TrimblePointLists.h"

#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/TextRows.h"
#include "platform/numbers/RealValue.h"
#include "platform/strings/Split.h"

#include <QString>

#include <cmath>

namespace {

bool IsUsable(double v)
{
    return IsUsableReal(v, USABLE_LIMIT_DIALOG);
}

// A row that was too short to place carried data when any of its fields holds more than blanks:
// a blank row, a lone separator or the end-of-file character of a transfer carries none.
bool HasText(const std::vector<std::u16string>& fields)
{
    for (const std::u16string& f : fields)
        if (!TrimBlanksW(f).empty())
            return true;
    return false;
}

// Whether a row of a point list is one: its two coordinates blank or numbers, and a value to place
// (a coordinate, or a height in the fourth field). A row of another format (a word where a
// coordinate is due, or only a name) would make a point that is not there.
bool IsPointRow(const std::vector<std::u16string>& f, const NumberUnitSettings& units)
{
    if (!IsBlankOrNumberText(f[1], TNumberField::Distance, units) ||
        !IsBlankOrNumberText(f[2], TNumberField::Distance, units))
        return false;
    if (!TrimBlanksW(f[1]).empty() || !TrimBlanksW(f[2]).empty())
        return true;
    return f.size() > 3 && !TrimBlanksW(f[3]).empty() && IsBlankOrNumberText(f[3], TNumberField::Distance, units);
}

// Whether a row of a station book is one: a station and a point name, and its heights and readings
// blank or numbers of their kind (model 19: height difference, horizontal angle, horizontal
// distance; else vertical angle, horizontal angle, slope distance). A row of another format, or
// one whose station name holds a blank and so moved every field after it, is no observation.
bool IsObservationRow(const std::vector<std::u16string>& f, int32_t model, const NumberUnitSettings& units)
{
    if (TrimBlanksW(f[0]).empty() || TrimBlanksW(f[1]).empty())
        return false;
    using K = TNumberField;
    const K readings[3] = {model == 19 ? K::Distance : K::Angle, K::Angle, K::Distance};
    const K kinds[5] = {K::Distance, K::Distance, readings[0], readings[1], readings[2]};
    for (size_t k = 4; k < 9 && k < f.size(); ++k)
        if (!IsBlankOrNumberText(f[k], kinds[k - 4], units))
            return false;
    return true;
}

} // namespace

HRESULT Import_TrimblePointList(IDRJob* job, int32_t, int32_t separatorMode, IStream* source, uint32_t, int32_t swap,
                                int64_t* unread)
{
    if (unread)
        *unread = 0;
    if (!job || !source)
        return E_POINTER;
    const NumberUnitSettings units;
    return ForEachTextRow(source, [&](std::u16string_view line) -> HRESULT {
        char16_t separator = separatorMode == 1 ? u' ' : u',';
        std::vector<std::u16string> f = SplitBySepW(line, separator, 5);
        if (separatorMode == 2) {
            std::vector<std::u16string> blanks = SplitBySepW(line, u' ', 5);
            if (blanks.size() > f.size()) {
                f = std::move(blanks);
                separator = u' ';
            }
        }
        if (f.size() < 3) {
            // a name and one coordinate at most: a row cut short, nothing of which makes a point
            if (unread && HasText(f))
                ++*unread;
            return S_OK;
        }
        if (!IsPointRow(f, units)) {
            if (unread)
                ++*unread;
            return S_OK;
        }
        std::u16string name(TrimBlanksW(f[0]));
        if (name.empty()) {
            int32_t count = 0;
            job->GetKnownPointCount(&count);
            name = QStringLiteral("AutoP%1").arg(count + 1).toStdU16String();
        }
        job->AddKnownPoint(name.c_str(), nullptr);
        for (int k = 1; k <= 2; ++k) {
            double v = UNDEFINED_REAL;
            if (!f[size_t(k)].empty() && ScanDistanceText(f[size_t(k)].c_str(), v, units))
                job->SetKnownPointValue((k == 1) != (swap != 0) ? DRA_EAST : DRA_NORTH, v);
        }
        const std::u16string f3 = f.size() > 3 ? std::u16string(TrimBlanksW(f[3])) : std::u16string();
        const std::u16string f4 = f.size() > 4 ? std::u16string(TrimBlanksW(f[4])) : std::u16string();
        bool f3IsCode = false;
        if (!f3.empty()) {
            double h = UNDEFINED_REAL;
            if (ScanDistanceText(f3.c_str(), h, units)) {
                job->SetKnownPointValue(DRA_HEIGHT, h);
            } else {
                f3IsCode = true;
                job->SetKnownPointCode(f3.c_str());
            }
        }
        if (!f4.empty()) {
            const std::u16string code = f3IsCode ? f3 + separator + f4 : f4;
            job->SetKnownPointCode(code.c_str());
        }
        return S_OK;
    });
}

HRESULT Import_TrimbleStationBook(IDRJob* job, int32_t model, int32_t, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    if (!job || !source)
        return E_POINTER;
    const NumberUnitSettings units;
    QString previousName;
    double previousHeight = UNDEFINED_REAL;
    return ForEachTextRow(source, [&](std::u16string_view line) -> HRESULT {
        CLWideStr text(line);
        LStrReplaceW(text, u" ", u"|");
        const std::vector<std::u16string> f = SplitBySepW(text.Str(), u'|', 20);
        if (f.size() < 4) {
            // three fields at most: a row cut short before its code, heights and readings
            if (unread && HasText(f))
                ++*unread;
            return S_OK;
        }
        if (!IsObservationRow(f, model, units)) {
            if (unread)
                ++*unread;
            return S_OK;
        }
        auto field = [&](size_t k) { return k < f.size() ? f[k].c_str() : u""; };
        double instrument = UNDEFINED_REAL, target = UNDEFINED_REAL;
        ScanDistanceText(field(4), instrument, units);
        ScanDistanceText(field(5), target, units);
        const QString station = QString::fromStdU16String(f[0]);
        const bool newHeight = IsUsable(instrument) && IsUsable(previousHeight)
                                   ? std::fabs(instrument - previousHeight) > 0.001
                                   : IsUsable(instrument) != IsUsable(previousHeight);
        if (station.compare(previousName, Qt::CaseInsensitive) != 0 || newHeight) {
            previousName = station;
            previousHeight = instrument;
            job->AddStation(f[0].c_str(), nullptr);
            job->SetInstrumentHeight(instrument);
        }
        job->AddMeasuredPoint(f[1].c_str(), nullptr);
        job->SetTargetHeight(target);
        if (model == 19) {
            double dh = UNDEFINED_REAL, hz = UNDEFINED_REAL, hd = UNDEFINED_REAL;
            ScanDistanceText(field(6), dh, units);
            ScanAngleText(field(7), hz, units);
            ScanDistanceText(field(8), hd, units);
            job->SetMeasuredPointValue(DRA_DHEIGHT, dh);
            job->SetMeasuredPointValue(DRA_HZ, hz);
            job->SetMeasuredPointValue(DRA_HDIST, hd);
        } else {
            double v = UNDEFINED_REAL, hz = UNDEFINED_REAL, sd = UNDEFINED_REAL;
            ScanAngleText(field(6), v, units);
            if (model == 21 && IsUsable(v))
                v = PIGRE / 2 - v;
            if (IsUsable(v))
                v = angRound0_2PIGRE(v);
            ScanAngleText(field(7), hz, units);
            ScanDistanceText(field(8), sd, units);
            job->SetMeasuredPointValue(DRA_SDIST, sd);
            const bool face2 = IsUsable(v) && v > PIGRE;
            job->SetMeasuredPointValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, hz);
            job->SetMeasuredPointValue(face2 ? DRA_V_FACE2 : DRA_V, v);
        }
        std::u16string remark;
        for (size_t k = 9; k < f.size(); ++k) {
            if (k > 9)
                remark += u' ';
            remark += f[k];
        }
        remark = std::u16string(TrimBlanksW(remark));
        std::u16string code = f[3];
        if (!code.empty() && !remark.empty())
            code += u' ' + remark;
        else if (code.empty())
            code = remark;
        if (!code.empty())
            job->SetMeasuredPointCode(code.c_str());
        return S_OK;
    });
}
