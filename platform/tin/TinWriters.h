#pragma once
// Output files of the models: ESRI ASCII grid and LandXML 1.2 surface, written safely (a
// temporary file renamed over the old one).

#include "platform/tin/TrgRecords.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace tin {
class CTinMesh;

// Export request of a model view, our 64-bit layout: format 0 grid, 1 LandXML.
#pragma pack(push, 8)
struct S3DModelExportRequest {
    uint32_t size = 1072;
    uint32_t format = 0;
    char16_t path[512] = {};
    IProgressInterface* progress = nullptr;
    union {
        double cellSize;
        struct {
            const char16_t* projectName;
            const char16_t* tinName;
        } names;
    } u{};
    uint8_t reserved[16] = {};
};
#pragma pack(pop)
static_assert(sizeof(S3DModelExportRequest) == 1072);
static_assert(offsetof(S3DModelExportRequest, progress) == 1032);
static_assert(offsetof(S3DModelExportRequest, u) == 1040);

// The path of a request, refused (empty, error set) when it is not zero-terminated within the
// record or longer than 511 characters.
QString ExportRequestPath(const S3DModelExportRequest& r, QString* error);

// Grid counts as the grid options show them: floor((extent + cell - 1e-8) / cell) + 1.
int64_t GridCount(double extent, double cell);

// ESRI ASCII grid: nodes at min + i * cell, NODATA where zAt answers an undefined Z.
bool WriteEsriGrid(const QString& path, double minX, double minY, double maxX, double maxY, double cell,
                   const std::function<double(double, double)>& zAt, QString* error);
bool WriteTinEsriGrid(const CTinMesh& mesh, double cell, const QString& path, QString* error);
// LandXML 1.2 surface: northing first, numbers that read back to the same double. Triangles with
// a corner without elevation cannot be written and are counted in *skipped.
bool WriteTinLandXml(const CTinMesh& mesh, const QString& projectName, const QString& tinName, const QString& path,
                     QString* error, uint32_t* skipped = nullptr);

} // namespace tin
