#pragma once
// The installed tsdrvSokkia, loaded as a host loads it, with sessions by model number.

#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"
#include "tests/support/TestEnv.h"
#include "drivers/host/DrHost.h"
#include "drivers/host/DrJob.h"
#include "drivers/host/DrLoader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

inline constexpr double kGon = PIGRE / 200.0;

// The list place (from 0) of a model: models 10, 11 and 9 sit at places 8, 9 and 10.
int32_t SokkiaModelIndex(int32_t model);
// The format kind of a model, as the driver's table has it (1: the SDR job reader and writer).
int32_t SokkiaFormatKind(int32_t model);

class SokkiaDriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    TSmartRef<IDRInterface> Session(int32_t model);
    HRESULT Import(int32_t model, const QByteArray& bytes, TDRJobImp& job);
    // The bytes written; hr gets the result.
    QByteArray Export(int32_t model, IDRJob& job, HRESULT* hr = nullptr);

    TSmartRef<TDRHostImp> host;
    TDRDriverLoader loader;
    IDRDriverInterface* driver = nullptr;
};

QByteArray SokkiaFixture(const char* name);
double Value(const TDRObjectData& d, int32_t attribute);
QString Name(const TDRObjectData& d);
QString Code(const TDRObjectData& d);
// The job as drdtool prints it, for comparing two reads.
QJsonObject JobJson(const TDRJobImp& job);

// The names of the objects, joined by commas.
template <class T> QString Names(const std::vector<TSmartRef<T>>& objects)
{
    QStringList names;
    for (const auto& o : objects)
        names << Name(o->d);
    return names.join(',');
}

// The text with its CR LF line ends made CR alone, as some instruments send them.
inline QByteArray CrOnly(QByteArray text)
{
    return text.replace("\r\n", "\r");
}
