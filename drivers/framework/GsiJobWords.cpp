/*
 * Carries parsed GSI words into a job: angles, distances and texts go to a measured point, an
 * instrument height to a station. The face comes from the whole row and is passed in with each
 * word, because an angle word alone cannot tell it.
 */
#include "drivers/framework/GsiJobWords.h"

#include "platform/numbers/RealValue.h"

#include <cmath>

using namespace GSIFormat;

namespace {
// Instrument heights closer than this belong to one set-up.
constexpr double kSameHeight = 0.001;
} // namespace

// "0012" gives "12" and "000" gives "0"; an empty text stays empty.
std::u16string GsiTextWithoutLeadingZeros(std::u16string_view text)
{
    size_t z = 0;
    while (z + 1 < text.size() && text[z] == u'0')
        ++z;
    return std::u16string(text.substr(z));
}

bool IsGsiFace2(const ORVIKGSIROW& row)
{
    const int i = FindGsiWord(22, row);
    // A row without word 22 counts as face 1.
    return i >= 0 && IsUsableReal(row.Words[i].Value, USABLE_LIMIT_DIALOG) && row.Words[i].Value > PIGRE;
}

void ApplyGsiMeasurementWord(IDRMeasuredPoint* mp, const GSIWORD& w, bool face2)
{
    if (!mp)
        return;
    switch (w.WordIndex) {
    case 21:
        mp->SetValue(face2 ? DRA_HZ_FACE2 : DRA_HZ, w.Value);
        break;
    case 22:
        mp->SetValue(face2 ? DRA_V_FACE2 : DRA_V, w.Value);
        break;
    case 31:
    case 32:
    case 33:
        // A zero leaves any distance already set on the point untouched.
        if (w.Value != 0)
            mp->SetValue(w.WordIndex == 31 ? DRA_SDIST : w.WordIndex == 32 ? DRA_HDIST : DRA_DHEIGHT, w.Value);
        break;
    case 42:
        mp->SetExtraText(u"GSI42", w.Text);
        break;
    case 72:
        mp->SetExtraText(u"GSI72", w.Text);
        break;
    case 87:
        mp->SetTargetHeight(w.Value);
        break;
    }
}

bool ApplyGsiObservationHeight(IDRJob* job, TSmartRef<IDRStation>& station, const std::u16string& name, double height)
{
    if (!station)
        return false;
    double current = UNDEFINED_REAL;
    station->GetInstrumentHeight(&current);
    if (!IsUsableReal(current, USABLE_LIMIT_DIALOG)) {
        station->SetInstrumentHeight(height);
        return false;
    }
    // With 1.500 set, 1.5005 keeps the station and 1.502 starts a new one.
    if (std::fabs(current - height) <= kSameHeight)
        return false;
    // Keeps the former station alive for the copy below once station is overwritten.
    const TSmartRef<IDRStation> old = station;
    TSmartRef<IDRStation> added;
    if (FAILED(job->AddStation(name.c_str(), added.Put())))
        added = {};
    // If AddStation fails, station is empty here and the result is still true.
    station = added;
    if (added) {
        for (int32_t a = DRA_EAST; a <= DRA_HEIGHT; ++a) {
            double v = UNDEFINED_REAL;
            old->GetValue(a, &v);
            added->SetValue(a, v);
        }
        added->SetInstrumentHeight(height);
    }
    return true;
}
