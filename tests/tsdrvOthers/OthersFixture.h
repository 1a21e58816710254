#pragma once
// tsdrvOthers loaded as a host loads it.

#include "tests/support/DriverFixture.h"

class OthersDriver : public DriverFixture {
protected:
    OthersDriver() : DriverFixture("tsdrvOthers", "others", 1040) {}
};
