#include "drivers/Trimble/TrimblePointLists.h"

#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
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

// Whether a text in the place of a height that is no number was one before a byte of it was
// damaged: digits with at most a sign in front and one decimal point, and a single other
// character (102.78x, x02.789, 102x789). The place also takes a code, so a code of digits and one
// letter stays a code unless it has a decimal point or the letter stands between two digits: a
// letter at an end of a whole number (12B, A12) is read as the code it most often is.
bool LooksLikeDamagedNumber(std::u16string_view text)
{
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (!text.empty() && (text[0] == u'+' || text[0] == u'-'))
        text.remove_prefix(1);
    size_t digits = 0, points = 0, others = 0, other = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (digit(text[i]))
            ++digits;
        else if (text[i] == u'.')
            ++points;
        else
            ++others, other = i;
    }
    if (others != 1 || points > 1 || digits < 2)
        return false;
    const bool between = other > 0 && other + 1 < text.size() && digit(text[other - 1]) && digit(text[other + 1]);
    return points == 1 || between;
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
        TRowNumbers numbers;
        std::u16string name(TrimBlanksW(f[0]));
        if (!numbers.Text(name)) {
            // a name cut at its damaged byte would be another point's
            if (unread)
                ++*unread;
            return S_OK;
        }
        if (name.empty()) {
            int32_t count = 0;
            job->GetKnownPointCount(&count);
            name = QStringLiteral("AutoP%1").arg(count + 1).toStdU16String();
        }
        job->AddKnownPoint(name.c_str(), nullptr);
        for (int k = 1; k <= 2; ++k) {
            double v = UNDEFINED_REAL;
            if (numbers.Distance(f[size_t(k)], v, units))
                job->SetKnownPointValue((k == 1) != (swap != 0) ? DRA_EAST : DRA_NORTH, v);
        }
        const std::u16string f3 = f.size() > 3 ? std::u16string(TrimBlanksW(f[3])) : std::u16string();
        const std::u16string f4 = f.size() > 4 ? std::u16string(TrimBlanksW(f[4])) : std::u16string();
        bool f3IsCode = false;
        if (!f3.empty()) {
            double h = UNDEFINED_REAL;
            if (ScanDistanceField(f3, h, units) == TFieldScan::Read)
                job->SetKnownPointValue(DRA_HEIGHT, h);
            else if (LooksLikeDamagedNumber(f3))
                numbers.MarkDamaged(); // a height with a damaged byte: missing, not a code
            else
                f3IsCode = true;
        }
        std::u16string code = f3IsCode ? f3 : std::u16string();
        if (!f4.empty())
            code = f3IsCode ? f3 + separator + f4 : f4;
        if (!code.empty() && numbers.Text(code))
            job->SetKnownPointCode(code.c_str());
        if (unread && numbers.Damaged())
            ++*unread;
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
        TRowNumbers numbers;
        if (!numbers.Text(f[0]) || !numbers.Text(f[1])) {
            // a station or point name cut at its damaged byte would be another's
            if (unread)
                ++*unread;
            return S_OK;
        }
        // every number field was checked to be blank or whole by IsObservationRow
        auto field = [&](size_t k) { return k < f.size() ? std::u16string_view(f[k]) : std::u16string_view(); };
        double instrument = UNDEFINED_REAL, target = UNDEFINED_REAL;
        numbers.Distance(field(4), instrument, units);
        numbers.Distance(field(5), target, units);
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
            numbers.Distance(field(6), dh, units);
            numbers.Angle(field(7), hz, units);
            numbers.Distance(field(8), hd, units);
            job->SetMeasuredPointValue(DRA_DHEIGHT, dh);
            job->SetMeasuredPointValue(DRA_HZ, hz);
            job->SetMeasuredPointValue(DRA_HDIST, hd);
        } else {
            double v = UNDEFINED_REAL, hz = UNDEFINED_REAL, sd = UNDEFINED_REAL;
            numbers.Angle(field(6), v, units);
            if (model == 21 && IsUsable(v))
                v = PIGRE / 2 - v;
            if (IsUsable(v))
                v = angRound0_2PIGRE(v);
            numbers.Angle(field(7), hz, units);
            numbers.Distance(field(8), sd, units);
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
        // a code with a damaged byte is left out rather than cut at it
        if (!code.empty() && numbers.Text(code))
            job->SetMeasuredPointCode(code.c_str());
        if (unread && numbers.Damaged())
            ++*unread;
        return S_OK;
    });
}
