#include "drivers/Nikon/BlockFileImport.h"

#include "drivers/framework/HostInterface.h"
#include "platform/com/SmartRef.h"
#include "drivers/framework/NumberTextHelpers.h"
#include "platform/numbers/RealValue.h"
#include "drivers/Nikon/ParsedFileCache.h"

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

void InterpretBlock(IDRJob* job, const std::vector<std::u16string>& b)
{
    if (b.empty())
        return;
    if (b[0] == u"@ST" && b.size() == kStationRows) {
        job->AddStation(NameOf(b[2]).c_str(), nullptr);
        job->SetStationValue(DRA_EAST, Distance(b[3]));
        job->SetStationValue(DRA_NORTH, Distance(b[4]));
        job->SetStationValue(DRA_HEIGHT, Distance(b[5]));
        job->SetInstrumentHeight(Height(b[6]));
    } else if (b[0] == u"@SS" && b.size() == kObservationRows) {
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
}

HRESULT ReadBlockFile(IDRJob* job, int32_t, uint32_t, IStream* stream)
{
    std::vector<std::u16string> block;
    const HRESULT hr = ForEachRow(stream, TRowSetup::ColumnLayout, [&](std::u16string_view text) {
        if (text.starts_with(u'@') && !block.empty()) {
            InterpretBlock(job, block);
            block.clear();
        }
        if (text == u"END")
            return false;
        // a block never grows past the longest kind: the rows after that cannot make it count
        if (block.size() <= kObservationRows)
            block.emplace_back(text);
        return true;
    });
    // the last block is read also after a read failure
    InterpretBlock(job, block);
    return hr;
}
