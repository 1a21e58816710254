#pragma once
// The installed tsdrvSokkia, loaded as a host loads it, with sessions by model number.

#include "platform/numbers/RealValue.h"
#include "platform/storage/Stream.h"
#include "tests/support/ReadTable.h"
#include "tests/support/ImportOutcome.h"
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
    // Reads each case's text through the model into a fresh job for check(c, job) to look at:
    // the read gives the case's result (S_OK where it has none) and tells the host just its
    // unread rows, and at the end all the rows told are unreadable rows.
    template <class TCases, class TCheck> void ReadEach(int32_t model, const TCases& cases, TCheck&& check)
    {
        const int64_t total = ReadEachTellingUnread(*host, cases, [&](const auto& c) {
            TDRJobImp j;
            const HRESULT hr = Import(model, c.text, j);
            // a case that gives nothing is heard as a failure of its own
            if constexpr (requires { c.result; })
                EXPECT_TRUE(hr == c.result || (c.result == S_OK && NothingReadFailure(hr, j)));
            else
                ASSERT_TRUE(hr == S_OK || NothingReadFailure(hr, j));
            check(c, j);
        });
        EXPECT_EQ(host->Unread(), UnreadableRows(total));
    }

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

// The text with its CR LF line ends made CR alone, as some instruments send them.
inline QByteArray CrOnly(QByteArray text)
{
    return text.replace("\r\n", "\r");
}
