#pragma once
// The installed tsdrvGeotronics and the Geodimeter fixtures of tests/data/geotronics.

#include "tests/support/DriverFixture.h"
#include "tests/support/ReadTable.h"

class Geotronics : public DriverFixture {
protected:
    Geotronics() : DriverFixture("tsdrvGeotronics", "geotronics") {}
    // The rows imported on a model, CR LF ended, as JSON.
    QJsonObject Rows(int32_t model, const char* rows, HRESULT* hr = nullptr)
    {
        QByteArray bytes(rows);
        bytes.replace("\n", "\r\n");
        return ImportJson(model, bytes, hr);
    }
};
