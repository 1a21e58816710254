// A couple-list file of the roto-translation.

#include "fuzz/FuzzSupport.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInputFile(data, size, QStringLiteral("input.cpl"));
    CStandardRotoTraslaObj obj;
    // Only a list that loaded is saved again, so the writer runs on couples read from the input.
    if (obj.LoadCoupleList(path))
        obj.SaveCoupleList(FuzzInputFile(nullptr, 0, QStringLiteral("output.cpl")));
    return 0;
}
