#include "drivers/Topcon/TopconCoordinateLists.h"

#include "drivers/Topcon/TopconRows.h"
#include "drivers/framework/HostInterface.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "drivers/framework/RowNumbers.h"
#include "drivers/framework/TextRows.h"
#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"
#include "platform/strings/Split.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr char16_t kGroupSeparator = 0x1D;
constexpr char16_t kEOT = 0x04;
constexpr size_t kFixedMinLength = 50;
// The height, right-aligned in columns 45 to 52: a row that stops before its end lost digits.
constexpr size_t kFixedHeightFrom = 45, kFixedHeightEnd = 52;

// Whether a name, code or label holds a damaged byte (TextField's rule).
bool Damaged(std::u16string_view text)
{
    bool damaged = false;
    TextField(text, damaged);
    return damaged;
}

// Only blanks and tabs, or nothing at all.
bool IsBlankRow(std::u16string_view row)
{
    return row.find_first_not_of(u" \t") == std::u16string_view::npos;
}

bool Usable(double v)
{
    return !numRealIsNAN(v);
}

// The field read whole (the readers checked it with IsBlankOrNumberText before).
double Distance(std::u16string_view text)
{
    double v = UNDEFINED_REAL;
    ScanDistanceView(text, v, NumberUnitSettings{});
    return v;
}

double Angle(std::u16string_view text)
{
    double v = UNDEFINED_REAL;
    ScanAngleView(text, v, NumberUnitSettings{});
    return v;
}

// The text trimmed, cut to width and padded with blanks to it.
std::u16string Padded(std::u16string_view text, size_t width)
{
    std::u16string s(TrimBlanksW(text).substr(0, width));
    s.resize(width, u' ');
    return s;
}

std::u16string Ascii(const char* text)
{
    std::u16string s;
    for (; *text; ++text)
        s.push_back(char16_t(static_cast<unsigned char>(*text)));
    return s;
}

std::u16string Fixed(double value, int width)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.3f", width, value);
    return Ascii(buffer);
}

double ValueOf(IDRKnownPoint* p, int32_t attribute)
{
    double v = UNDEFINED_REAL;
    p->GetValue(attribute, &v);
    return v;
}

// Writes one row a known point with usable 41 and 42; build gives false to leave a point out.
template <class Build> HRESULT WriteKnownPoints(IDRJob* job, IStream* target, Build build)
{
    TSmartRef<ITextStream> text;
    HRESULT hr = StgLinkTextFile(target, 1, 0, text.Put());
    if (FAILED(hr))
        return hr;
    int32_t count = 0;
    job->GetKnownPointCount(&count);
    std::u16string row;
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRKnownPoint> p;
        if (FAILED(job->GetKnownPoint(i, p.Put())) || !p)
            continue;
        const double e = ValueOf(p.Get(), DRA_EAST), n = ValueOf(p.Get(), DRA_NORTH);
        if (!Usable(e) || !Usable(n))
            continue;
        row.clear();
        if (!build(p.Get(), e, n, ValueOf(p.Get(), DRA_HEIGHT), row))
            continue;
        hr = text->WriteLine(row.c_str());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

bool FormatGts6Thousandths(double value, std::u16string& text)
{
    const double count = std::floor(value * 1000.0 + 0.5);
    // beyond 2^62 the count no longer fits the field's 64-bit thousandths
    if (!std::isfinite(count) || std::fabs(count) > 4.6e18)
        return false;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+010lld", static_cast<long long>(count));
    text = Ascii(buffer);
    return true;
}

HRESULT Import_TopconGroupSeparated(IDRJob* job, int32_t, uint32_t, IStream* source, int64_t* unreadRows)
{
    HRESULT result = S_OK;
    int64_t unread = 0;
    // the first record decides whether the file is of this kind at all; once one was, a row
    // that is no record is told and the rest still read
    bool records = false;
    using K = TNumberField;
    TTopconRowLayout layout;
    layout.rowMode = 0;
    layout.columnA = 1;
    layout.columnB = 1;
    const HRESULT hr = ForEachTopconRow(source, layout, [&](std::u16string_view row) {
        if (row.find(kEOT) != std::u16string_view::npos)
            return false;
        // an empty line, or one of blanks an editor left, carries nothing
        if (IsBlankRow(row))
            return true;
        const std::vector<std::u16string> f = SplitBySepW(row, kGroupSeparator, 16);
        if (f.size() < 2 || f[0].empty()) {
            if (!records) {
                result = TOPCON_E_BADRECORD;
                return false;
            }
            ++unread;
            return true;
        }
        records = true;
        // a label with a damaged byte names no record: the row is told (the labels the reader
        // does not take are left aside on purpose); one with a station's fields may have opened
        // one, and opens a damaged station, so that the points after it stay off the station before
        if (Damaged(f[0])) {
            if (f.size() == 10)
                job->AddDamagedStation(nullptr);
            ++unread;
            return true;
        }
        if (f[0].size() != 2 || f[0][1] != u'|')
            return true;
        auto usable = [&](size_t i, bool angle, double& v) {
            if (f[i].empty())
                return false;
            v = angle ? Angle(f[i]) : Distance(f[i]);
            return numRealIsFinite(v);
        };
        double v = UNDEFINED_REAL;
        const bool station = f[0][0] == u'S', point = f[0][0] == u'P';
        if (station || point) {
            // a station or point record of another length, or with words for numbers, is told
            const bool complete = station ? f.size() == 10 && !f[1].empty() : f.size() == 7 && !f[1].empty();
            const NumberUnitSettings units;
            auto numbers = [&](std::initializer_list<std::pair<size_t, K>> fields) {
                for (const auto& [i, kind] : fields)
                    if (!IsBlankOrNumberText(f[i], kind, units))
                        return false;
                return true;
            };
            // a name with a damaged byte would be another's; a station row that cannot be read
            // whole still opens a damaged station, which keeps the points after it off the one
            // before (a point row carries all its point's values: it is left out whole)
            if (!complete || Damaged(f[1]) ||
                !(station ? numbers({{3, K::Distance}, {6, K::Distance}, {7, K::Distance}, {8, K::Distance}})
                          : numbers({{3, K::Distance}, {4, K::Angle}, {5, K::Angle}, {6, K::Distance}}))) {
                if (station)
                    job->AddDamagedStation(nullptr);
                ++unread;
                return true;
            }
        }
        if (f[0][0] == u'S' && f.size() == 10 && !f[1].empty()) {
            job->AddStation(f[1].c_str(), nullptr);
            // a code with a damaged byte is left out rather than cut at it, and the row told
            if (Damaged(f[2]))
                ++unread;
            else
                job->SetStationCode(f[2].c_str());
            if (usable(3, false, v))
                job->SetInstrumentHeight(v);
            for (int32_t k = 0; k < 3; ++k)
                if (usable(size_t(6 + k), false, v))
                    job->SetStationValue(DRA_EAST + k, v);
        } else if (f[0][0] == u'P' && f.size() == 7 && !f[1].empty()) {
            job->AddMeasuredPoint(f[1].c_str(), nullptr);
            if (Damaged(f[2]))
                ++unread;
            else if (!f[2].empty())
                job->SetMeasuredPointCode(f[2].c_str());
            if (usable(3, false, v))
                job->SetTargetHeight(v);
            const bool face2 = !f[5].empty() && Angle(f[5]) > PIGRE;
            if (usable(4, true, v))
                job->SetMeasuredPointValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, v);
            if (usable(5, true, v))
                job->SetMeasuredPointValue(face2 ? DRA_V_FACE2 : DRA_V, v);
            if (usable(6, false, v))
                job->SetMeasuredPointValue(DRA_SDIST, v);
        }
        return true;
    });
    if (unreadRows)
        *unreadRows = unread;
    return FAILED(hr) ? hr : result;
}

HRESULT Import_TopconFixedColumns(IDRJob* job, int32_t, uint32_t, IStream* source, int64_t* unreadRows)
{
    static const TFixedColumn kLayout[] = {{1, 10}, {12, 8}, {21, 11}, {33, 11}, {45, 8}, {54, 1 << 20}};
    int64_t unread = 0;
    using K = TNumberField;
    const auto read = [&](std::u16string_view row, bool withoutLineEnd) {
        if (TrimBlanksW(row).empty())
            return true;
        if (row.size() < kFixedMinLength) {
            ++unread; // too short for a point of the list
            return true;
        }
        std::vector<std::u16string> f = SplitByFixedLayoutExW(row, kLayout);
        for (size_t i = 0; i < 5; ++i)
            f[i] = std::u16string(TrimBlanksW(f[i]));
        const NumberUnitSettings units;
        if (f[0].empty() || HasColumnSeparator(f[0]) || Damaged(f[0]) || !IsBlankOrNumberText(f[2], K::Distance, units) ||
            !IsBlankOrNumberText(f[3], K::Distance, units) || !IsBlankOrNumberText(f[4], K::Distance, units)) {
            ++unread;
            return true;
        }
        const double e = Distance(f[2]), n = Distance(f[3]);
        if (!Usable(e) || !Usable(n)) {
            ++unread; // a point without its place
            return true;
        }
        // a last row without its line end that stops inside a written height was cut by a broken
        // transfer: " 102.500" as " 102." would place the point 0.5 too low
        if (withoutLineEnd && row.size() < kFixedHeightEnd && !TrimBlanksW(row.substr(kFixedHeightFrom - 1)).empty()) {
            ++unread;
            return true;
        }
        // A name the list already gave is handed over too: placing the job keeps the first point
        // of a name and tells how many others it left, as for the points of every other reader.
        job->AddKnownPoint(f[0].c_str(), nullptr);
        job->SetKnownPointValue(DRA_EAST, e);
        job->SetKnownPointValue(DRA_NORTH, n);
        const double h = Distance(f[4]);
        if (Usable(h))
            job->SetKnownPointValue(DRA_HEIGHT, h);
        // the writer pads the code to its column: the blanks after it are no part of it
        const std::u16string_view padded = f[5];
        std::u16string remark(padded.substr(0, padded.find_last_not_of(u' ') + 1));
        // a code or text with a damaged byte is left out rather than cut at it, and the row told
        bool damaged = false;
        for (std::u16string* text : {&f[1], &remark})
            if (Damaged(*text)) {
                text->clear();
                damaged = true;
            }
        if (damaged)
            ++unread;
        // A code number in the second column is the point's code, and the remark then its text.
        // Else the remark is the code and the second column, where the writer puts the text, is
        // the text: no column that holds something is left behind.
        if (LStrToIntDefW(f[1], -1) >= 1) {
            job->SetKnownPointCode(f[1].c_str());
            if (const std::u16string text(TrimBlanksW(remark)); !text.empty())
                job->SetKnownPointAltText(text.c_str());
        } else {
            if (!f[1].empty())
                job->SetKnownPointAltText(f[1].c_str());
            else if (LStrToIntDefW(remark, -1) >= 1)
                job->SetKnownPointAltText(u"0"); // a code number without a text of its own
            job->SetKnownPointCode(remark.c_str());
        }
        return true;
    };
    // the transfer ends at its EOT: the text before it is read, and a row cut there was whole
    const auto take = [&](std::u16string_view row, bool withoutLineEnd) {
        const bool last = CutAtEndOfTransfer(row);
        read(row, withoutLineEnd && !last);
        return !last;
    };
    const HRESULT hr =
        ForEachTopconRow(source, TTopconRowLayout{}, std::function<bool(std::u16string_view, bool)>(take));
    if (unreadRows)
        *unreadRows = unread;
    return hr;
}

HRESULT Export_TopconFixedColumns(IDRJob* job, int32_t, uint32_t, IStream* target)
{
    return WriteKnownPoints(job, target, [](IDRKnownPoint* p, double e, double n, double h, std::u16string& row) {
        CLWideStr name, alt, code;
        p->GetName(&name);
        p->GetAltText(&alt);
        p->GetCode(&code);
        row += Padded(name, 10) + u" " + Padded(alt, 8) + u" ";
        row += Fixed(e, 11) + u" " + Fixed(n, 11) + u" ";
        row += Usable(h) ? Fixed(h, 8) + u" " : std::u16string(9, u' ');
        row += Padded(code, 25);
        return true;
    });
}

HRESULT Export_TopconGTS6Coordinates(IDRJob* job, int32_t, uint32_t, IStream* target)
{
    return WriteKnownPoints(job, target, [](IDRKnownPoint* p, double e, double n, double h, std::u16string& row) {
        CLWideStr name;
        p->GetName(&name);
        std::u16string x, y, z;
        if (!FormatGts6Thousandths(e, x) || !FormatGts6Thousandths(n, y))
            return false;
        row += u"_+" + Padded(name, 10);
        row += u"_ x" + x + u"_ y" + y;
        row += Usable(h) && FormatGts6Thousandths(h, z) ? u"_ z" + z : u"_ z" + std::u16string(10, u' ');
        return true;
    });
}
