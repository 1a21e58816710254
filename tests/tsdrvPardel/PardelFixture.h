#pragma once
// The installed tsdrvPardel, loaded as a host loads it, with sessions by model number, and the
// job as the tests look at it.

#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"
#include "tests/support/ReadTable.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

inline constexpr double kGon = PIGRE / 200.0;
// One unit of a job angle (1/7200 degree) in radians.
inline constexpr double kJobAngleUnit = PIGRE / 180.0 / 7200.0;

class PardelDriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    TSmartRef<IDRInterface> Session(int32_t model);
    HRESULT Import(int32_t model, const QByteArray& bytes, TDRJobImp& job);
    // The bytes written into a memory stream; hr gets the result.
    QByteArray Export(int32_t model, IDRJob& job, uint32_t flags, HRESULT* hr = nullptr);

    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    IDRDriverInterface* driver = nullptr;
};

QByteArray PardelFixture(const char* name);
QString PardelFixturePath(const char* name);
// The rows of a text, without their CR LF ends.
QList<QByteArray> Lines(const QByteArray& bytes);

const TDRStationImp* StationNamed(const TDRJobImp& job, const char16_t* name);
const TDRKnownPointImp* KnownNamed(const TDRJobImp& job, const char16_t* name);
// The first observation of that name in any station.
const TDRMeasuredPointImp* ObservationNamed(const TDRJobImp& job, const char16_t* name,
                                            const TDRStationImp** station = nullptr);
double Value(const TDRObjectData& d, int32_t attribute);
