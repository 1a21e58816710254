#include "drivers/Nikon/BlockFileImport.h"

#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/numbers/RealValue.h"
#include "drivers/Nikon/ParsedFileCache.h"
#include "platform/strings/WideStr.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr size_t kStationRows = 14;
constexpr size_t kObservationRows = 23;
constexpr double kHeightScale = 1000.0; // heights without a decimal point are in millimetres

// Scan results are not checked: an unreadable value passes on as the undefined real.
double Distance(const std::u16string& row)
{
    double v = UNDEFINED_REAL;
    ScanDistanceText(row.c_str(), v, NumberUnitSettings{});
    return v;
}

double Height(const std::u16string& row)
{
    double v = UNDEFINED_REAL;
    ScanDistanceTextEx(row.c_str(), v, NumberUnitSettings{}, kHeightScale);
    return v;
}

std::u16string NameOf(const std::u16string& row)
{
    return row.empty() ? row : row.substr(1);
}

} // namespace

int64_t InterpretBlock(IDRJob* job, const std::vector<std::u16string>& b)
{
    if (b.empty())
        return 0;
    if (!b[0].starts_with(u'@')) {
        // rows before the first block belong to none
        return std::count_if(b.begin(), b.end(), [](const std::u16string& r) { return !TrimBlanksW(r).empty(); });
    }
    // A block of a station that cannot be read whole (its kind or name damaged, a row more or
    // less, a number that does not read) still opens its station, damaged, so that the points
    // measured from it go to no other; nothing is placed from it. A damaged kind of a station's
    // length may be a station's.
    const auto damagedStation = [&]() {
        job->AddDamagedStation(nullptr);
        return int64_t(b.size());
    };
    // a kind or name with a damaged byte (a NUL) is a block lost, as one whose numbers do not
    // read: cut at the NUL, the name would be another one
    if (HasDamagedByteW(b[0])) {
        if (b.size() == kStationRows && DamagedCodeMayBe(b[0], u"@ST"))
            return damagedStation();
        return int64_t(b.size());
    }
    const bool station = b[0] == u"@ST", observation = b[0] == u"@SS";
    if (!station && !observation)
        return 0; // a kind that carries nothing for the job
    if (b.size() != (station ? kStationRows : kObservationRows) || (b.size() > 2 && HasDamagedByteW(b[2])))
        return station ? damagedStation() : int64_t(b.size());
    using K = TNumberField;
    static const std::vector<std::pair<size_t, K>> kStationNumbers = {
        {3, K::Distance}, {4, K::Distance}, {5, K::Distance}, {6, K::Distance}};
    static const std::vector<std::pair<size_t, K>> kObservationNumbers = {
        {5, K::Distance}, {6, K::Distance},  {7, K::Distance}, {8, K::Distance},
        {10, K::Angle},   {11, K::Distance}, {12, K::Distance}};
    const auto& numbers = station ? kStationNumbers : kObservationNumbers;
    for (const auto& [row, kind] : numbers)
        if (!IsBlankOrNumberText(b[row], kind, NumberUnitSettings{}))
            return station ? damagedStation() : int64_t(b.size());
    if (station) {
        job->AddStation(NameOf(b[2]).c_str(), nullptr);
        job->SetStationValue(DRA_EAST, Distance(b[3]));
        job->SetStationValue(DRA_NORTH, Distance(b[4]));
        job->SetStationValue(DRA_HEIGHT, Distance(b[5]));
        job->SetInstrumentHeight(Height(b[6]));
    } else {
        job->AddMeasuredPoint(NameOf(b[2]).c_str(), nullptr);
        job->SetMeasuredPointValue(DRA_EAST, Distance(b[5]));
        job->SetMeasuredPointValue(DRA_NORTH, Distance(b[6]));
        job->SetMeasuredPointValue(DRA_HEIGHT, Distance(b[7]));
        job->SetTargetHeight(Height(b[8]));
        double hz = UNDEFINED_REAL;
        ScanAngleText(b[10].c_str(), hz, NumberUnitSettings{});
        job->SetMeasuredPointValue(DRA_HZ, hz);
        job->SetMeasuredPointValue(DRA_DHEIGHT, Distance(b[11]));
        job->SetMeasuredPointValue(DRA_HDIST, Distance(b[12]));
    }
    return 0;
}

HRESULT ReadBlockFile(IDRJob* job, int32_t, uint32_t, IStream* stream, int64_t* unreadRows)
{
    std::vector<std::u16string> block;
    int64_t unread = 0;
    size_t dropped = 0; // rows past the longest kind, which no block of a known kind can hold
    const HRESULT hr = ForEachRow(stream, TRowSetup::ColumnLayout, [&](std::u16string_view text) {
        // an editor's padding at the end of a row ("@ST  ", "END ") must not hide its kind
        text = TrimTrailingBlanksW(text);
        if (text.starts_with(u'@') && !block.empty()) {
            const int64_t n = InterpretBlock(job, block);
            unread += n > 0 ? n + int64_t(dropped) : 0;
            block.clear();
            dropped = 0;
        }
        if (text == u"END")
            return false;
        // a block never grows past the longest kind: the rows after that cannot make it count
        if (block.size() <= kObservationRows)
            block.emplace_back(text);
        else
            ++dropped;
        return true;
    });
    // the last block is read also after a read failure
    const int64_t n = InterpretBlock(job, block);
    unread += n > 0 ? n + int64_t(dropped) : 0;
    if (unreadRows)
        *unreadRows = unread;
    return hr;
}
