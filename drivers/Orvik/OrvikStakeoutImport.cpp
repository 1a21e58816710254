#include "drivers/Orvik/OrvikStakeoutImport.h"

#include "drivers/framework/NumberTextHelpers.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/RealValue.h"
#include "drivers/framework/TextRows.h"

#include <QString>

#include <algorithm>

namespace {

constexpr std::u16string_view kHeader = u"*-*-*-*-*-* DATA BLOCK PUNTI PER RILIEVO *-*-*-*-*-*";

// Whether a code read whole, or one holding damaged bytes taken as any character each, is a
// station's mark: "ST", alone or before a blank and the station's code.
bool FitsStationMark(std::u16string_view code)
{
    const auto fits = [&](size_t i, char16_t upper) {
        return i < code.size() && (IsDamagedByteW(code[i]) || code[i] == upper || code[i] == char16_t(upper + 32));
    };
    return fits(0, u'S') && fits(1, u'T') && (code.size() == 2 || IsDamagedByteW(code[2]) || IsBlankW(code[2]));
}

// Whether a code holding damaged bytes may have been a station's mark: with each damaged byte in
// place of a character, or put in between them.
bool MayBeStationMark(std::u16string_view code)
{
    std::u16string without;
    for (char16_t c : code)
        if (!IsDamagedByteW(c))
            without.push_back(c);
    return FitsStationMark(code) || FitsStationMark(TrimBlanksW(without));
}

struct TStakeoutRead {
    IDRJob* job = nullptr;
    TSmartRef<IDRStation> station; // the station this read made last
    bool stationSeen = false;
    double height = UNDEFINED_REAL; // no row has given one yet
    CLWideStr previousName, previousCode, previousText;

    // Adds a linked observation to the current station.
    void Observe(const std::u16string& name, double targetHeight, const std::u16string* text,
                 const std::u16string& code, bool always)
    {
        TSmartRef<IDRMeasuredPoint> mp;
        if (!station || FAILED(station->AddMeasuredPoint(name.c_str(), nullptr, mp.Put())) || !mp)
            return;
        mp->SetTargetHeight(targetHeight);
        if (text)
            mp->SetAltText(text->c_str());
        if (always || !code.empty())
            mp->SetCode(code.c_str());
        mp->SetLinkFlag(1);
    }

    // False when a field of the row does not read whole (a letter in a number, a NUL): the row
    // keeps its other values, the damaged one is missing, and the row is told. A point whose
    // name is damaged is left out with all of its row; a station row still opens its station.
    bool Row(std::u16string rest)
    {
        std::u16string name, text, e, n, h, heightField, code;
        if (!NextField(rest, name))
            return true;
        // a NUL is a damaged byte: a point named by the part of its name around it would be
        // another point, so the point is left out with its coordinates, text and code
        const bool nameLost = HasDamagedByteW(name);
        TSmartRef<IDRKnownPoint> kp;
        const HRESULT added = nameLost ? job->AddDamagedKnownPoint(kp.Put()) : job->AddKnownPoint(name.c_str(), kp.Put());
        if (FAILED(added))
            kp = {};
        // a damaged text is missing, and the row told
        const bool textGiven = NextField(rest, text);
        const bool textDamaged = textGiven && HasDamagedByteW(text);
        const bool hasText = textGiven && !textDamaged;
        if (hasText && kp)
            kp->SetAltText(text.c_str());
        const bool hasE = NextField(rest, e);
        const bool hasN = NextField(rest, n);
        double east = UNDEFINED_REAL, north = UNDEFINED_REAL;
        const bool eastLost = ScanRealField(e, east) == TFieldScan::Damaged;
        const bool northLost = ScanRealField(n, north) == TFieldScan::Damaged;
        bool whole = !eastLost && !northLost && !textDamaged && !nameLost;
        // a row without its coordinates places nothing more; one whose coordinates are damaged
        // goes on, so that its height and its station still stand for the rows after it
        if (!eastLost && !northLost && (!hasE || !hasN || numRealIsNAN(east) || numRealIsNAN(north)))
            return whole;
        if (kp) {
            kp->SetValue(DRA_EAST, east);
            kp->SetValue(DRA_NORTH, north);
        }
        if (NextField(rest, h)) {
            double up = UNDEFINED_REAL;
            whole = ScanRealField(h, up) != TFieldScan::Damaged && whole;
            if (!numRealIsNAN(up) && kp)
                kp->SetValue(DRA_HEIGHT, up);
        }
        // a damaged height is missing for this row and the rows after it, not the one before's
        if (NextField(rest, heightField))
            whole = ScanRealField(heightField, height) != TFieldScan::Damaged && whole;
        if (!NextField(rest, code))
            return whole;
        if (HasDamagedByteW(code)) {
            // a damaged code that may have been a station's mark: the point stands without it,
            // and the rows after it are observed from a station without a name, never from the
            // station before it may have ended; one that cannot have been is a point's code,
            // missing, and the point is observed as any other
            if (!MayBeStationMark(code)) {
                if (stationSeen && !nameLost)
                    Observe(name, height, hasText ? &text : nullptr, {}, false);
                return false;
            }
            if (stationSeen) {
                // observed from the station before either way (a station row is joined from it),
                // without the code
                if (station && !nameLost)
                    Observe(name, height, hasText ? &text : nullptr, {}, false);
                OpenStation(nullptr, nullptr, {});
            }
            return false;
        }
        const QString head = QString::fromStdU16String(code.substr(0, 3)).toUpper().trimmed();
        const bool stationRow = head == QLatin1String("ST");
        if (stationRow)
            code = std::u16string(TrimBlanksW(std::u16string_view(code).substr(2)));
        if (!code.empty() && kp)
            kp->SetCode(code.c_str());
        const std::u16string* textPtr = hasText ? &text : nullptr;
        if (stationRow) {
            // A station row joins the station before and the new one both ways; without a
            // station made by this read there is nothing to join. A station whose name is
            // damaged is joined from neither side by name: it only observes the one before.
            const bool linked = bool(station);
            if (linked) {
                if (!nameLost)
                    Observe(name, height, textPtr, code, false);
                station->GetName(&previousName);
                station->GetCode(&previousCode);
                station->GetAltText(&previousText);
            }
            OpenStation(nameLost ? nullptr : &name, textPtr, code);
            if (linked && !previousName.IsEmpty())
                Observe(previousName.Str(), height, &previousText.Str(), previousCode.Str(), true);
            stationSeen = true;
        } else if (stationSeen && !nameLost) {
            Observe(name, height, textPtr, code, false);
        }
        return whole;
    }

    // The station of a row, with the height read last; without a name (null) when the row's
    // name or code was damaged: it keeps the observations after it, and nothing is placed from it.
    void OpenStation(const std::u16string* name, const std::u16string* text, const std::u16string& code)
    {
        station = {};
        const HRESULT hr = name ? job->AddStation(name->c_str(), station.Put()) : job->AddDamagedStation(station.Put());
        if (FAILED(hr))
            station = {};
        if (!station)
            return;
        station->SetInstrumentHeight(height);
        if (text)
            station->SetAltText(text->c_str());
        if (!code.empty())
            station->SetCode(code.c_str());
    }
};

} // namespace

bool NextField(std::u16string& rest, std::u16string& field)
{
    if (rest.empty()) {
        field.clear();
        return false;
    }
    const size_t sep = rest.find(u';');
    if (sep == std::u16string::npos) {
        field = rest;
        rest.clear();
    } else {
        field = rest.substr(0, sep);
        rest.erase(0, sep + 1);
    }
    field = std::u16string(TrimBlanksW(field));
    return !field.empty();
}

HRESULT ImportOrvikStakeout(IDRJob* job, int32_t, int32_t, IStream* source, int64_t* unread)
{
    if (unread)
        *unread = 0;
    if (!job || !source)
        return E_POINTER;
    TStakeoutRead read;
    read.job = job;
    bool header = true;
    bool ended = false;
    int64_t left = 0;
    const HRESULT hr = ForEachTextRow(source, [&](std::u16string_view row) -> HRESULT {
        if (header) {
            // blank lines an editor left in front of the header are no rows of the block
            if (TrimBlanksW(row).empty())
                return S_OK;
            header = false;
            return row == kHeader ? S_OK : CO_E_SCM_ERROR;
        }
        std::u16string rest(row), probe(row), first;
        const bool named = NextField(probe, first);
        if (ended) {
            // a point after the end of the block is not read; it is told when the caller asks
            if (named && row.find(u';') != std::u16string_view::npos)
                ++left;
            return unread ? S_OK : S_FALSE;
        }
        if (!named) {
            // a row without a name ends the block; one with other fields was a point
            if (std::any_of(probe.begin(), probe.end(), [](char16_t c) { return c != u';' && !IsBlankW(c); }))
                ++left;
            ended = true;
            return unread ? S_OK : S_FALSE;
        }
        if (!read.Row(std::move(rest)))
            ++left;
        return S_OK;
    });
    if (unread)
        *unread = left;
    // the block was read whole before the rows after it were counted: their failure is not its own
    if (ended)
        return S_OK;
    // a stream without rows is answered with the end of the rows
    return SUCCEEDED(hr) && header ? STG_S_NOMOREROWS : hr;
}
