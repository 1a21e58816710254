/*
 * Finds where a result's values lie from its kind: the vector getters add 0 or 3 to one starting
 * index, while the scale getter switches on the kind by itself. The reset picks its slots by kind
 * too, so kind has to be set before it is called.
 */
#include "transform/rototransl3d/GeoRef3DResultAccess.h"

#include "platform/crs/RefSysGeoRef3D.h"

#include <QtGlobal>

#include <algorithm>

namespace {
// Index of the first translation value, -1 for a kind without the layout.
int FirstValue(int kind)
{
    switch (kind) {
    case 1:
    case 3:
    case 4:
        return 0;
    case 2:
        return 1;
    default:
        Q_ASSERT_X(false, "GeoRef3DResult", "unknown kind");
        return -1;
    }
}

void Copy3(const SGeoRef3DResult& r, int offset, double out[3])
{
    const int first = FirstValue(r.kind);
    // For the rotation of kind 2 this reads values 1 + 3 + k, that is 4 to 6.
    for (int k = 0; k < 3; ++k)
        out[k] = first < 0 ? 0.0 : r.values[first + offset + k];
}
} // namespace

void InitGeoRef3DResult(SGeoRef3DResult* record)
{
    if (!record)
        return;
    // Multiples of 5 are the diagonal of the flat 4x4 matrix: 0, 5, 10, 15.
    for (int k = 0; k < 16; ++k)
        record->matrix[k] = k % 5 == 0 ? 1.0 : 0.0;
    double* v = record->values;
    switch (record->kind) {
    case 1:
        std::fill(v, v + 6, 0.0);
        v[6] = 1.0;
        break;
    case 2:
        // values[0] is outside this kind's reset and stays as it was.
        std::fill(v + 1, v + 7, 0.0);
        v[7] = v[8] = v[9] = 1.0;
        break;
    case 3:
    case 4:
        std::fill(v, v + 6, 0.0);
        break;
    default:
        break;
    }
}

void GetGeoRef3DTranslation(const SGeoRef3DResult& record, double out[3])
{
    Copy3(record, 0, out);
}

void GetGeoRef3DRotation(const SGeoRef3DResult& record, double out[3])
{
    Copy3(record, 3, out);
}

double GetGeoRef3DScale(const SGeoRef3DResult& record)
{
    switch (record.kind) {
    case 1:
        return record.values[6];
    case 2:
        return record.values[7];
    case 3:
    case 4:
        return 1.0;
    default:
        Q_ASSERT_X(false, "GeoRef3DResult", "unknown kind");
        return 0.0;
    }
}
