#pragma once
// What an import may end with besides its reader's own results: a file from which nothing could
// be placed and nothing was told fails with DRD_E_NOTHING_READ, and its job stays empty.

#include "drivers/framework/DriverInterface.h"
#include "drivers/host/DrJob.h"

#include <cstddef>

// Stations, measured points and known points of the job.
inline size_t JobObjects(const TDRJobImp& job)
{
    size_t n = job.Stations().size() + job.KnownPoints().size();
    for (const auto& st : job.Stations())
        n += st->points.size();
    return n;
}

// The failure of a file that gave nothing, with its job empty.
inline bool NothingReadFailure(HRESULT hr, const TDRJobImp& job)
{
    return hr == DRD_E_NOTHING_READ && JobObjects(job) == 0;
}
