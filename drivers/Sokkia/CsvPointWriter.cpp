/*
 * Walks the job's known points by index and writes one text line for each that has both north and
 * east, so the output can hold fewer lines than the job has points.
 */
#include "drivers/Sokkia/CsvPointWriter.h"

#include "platform/numbers/RealValue.h"
#include "platform/storage/TextStream.h"
#include "platform/strings/Printf.h"

HRESULT WriteCsvPoints(IDRJob* job, int32_t, uint32_t, IStream* stream)
{
    TSmartRef<ITextStream> out;
    const HRESULT linked = StgLinkTextFile(stream, STG_TEXT_WRITE, 0, out.Put());
    if (FAILED(linked))
        return linked;
    int32_t count = 0;
    job->GetKnownPointCount(&count);
    for (int32_t i = 0; i < count; ++i) {
        TSmartRef<IDRKnownPoint> kp;
        job->GetKnownPoint(i, kp.Put());
        if (!kp)
            continue;
        CLWideStr name, code;
        kp->GetName(&name);
        kp->GetCode(&code);
        double v[3] = {UNDEFINED_REAL, UNDEFINED_REAL, UNDEFINED_REAL};
        const int32_t ids[3] = {DRA_NORTH, DRA_EAST, DRA_HEIGHT};
        // A failed read is put back to undefined, so nothing the call left behind passes for a
        // coordinate.
        for (int k = 0; k < 3; ++k)
            if (FAILED(kp->GetValue(ids[k], &v[k])))
                v[k] = UNDEFINED_REAL;
        if (numRealIsNAN(v[0]) || numRealIsNAN(v[1]))
            continue;
        // A missing height alone does not drop the point: north 10, east 20 and no height give
        // 10.000,20.000,0.000.
        if (numRealIsNAN(v[2]))
            v[2] = 0.0;
        LStrTrimW(name);
        LStrTrimW(code);
        const QString line =
            FormatPrintf(u"2,%s,%0.3f,%0.3f,%0.3f,\"%s\"", {name.ToQString(), v[0], v[1], v[2], code.ToQString()});
        out->WriteLine(reinterpret_cast<const char16_t*>(line.utf16()));
    }
    return S_OK;
}
