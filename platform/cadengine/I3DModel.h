#pragma once
// The 3D models of a drawing (TINs and point clouds) as the program and the add-on modules see
// them, and the CAD manager's list of them.

#include "platform/com/HResult.h"

#include <QString>

#include <cstdint>

class CEntityTriangles;
class CEntityPointCloud;
struct ITrgManager;
namespace tin {
struct S3DModelExportRequest;
}

struct I3DModel {
    enum : int32_t { KindTin = 16, KindPointCloud = 4096 };
    virtual int32_t I3DModel_GetKind() const = 0;
    virtual QString I3DModel_GetName() const = 0;
    // The TIN view: its triangulation manager with a reference for the caller (null for a cloud).
    virtual ITrgManager* I3DModel_GetTrgManager() const = 0;
    virtual CEntityTriangles* I3DModel_CastToTriangles() = 0;
    virtual CEntityPointCloud* I3DModel_CastToPointCloud() = 0;
    virtual bool I3DModel_GetPlanExtents(double& minX, double& minY, double& maxX, double& maxY) const = 0;
    virtual bool I3DModel_Get3DExtents(double& minX, double& minY, double& minZ, double& maxX, double& maxY,
                                       double& maxZ) const = 0;
    // Z of the model at a plan point: the triangle plane, or the cloud's reduced DEM; -1e100 none.
    virtual double I3DModel_GetElevation(double x, double y) const = 0;
    virtual bool I3DModel_Translate(double dx, double dy, double dz) = 0;
    virtual void I3DModel_ResetColors() = 0;
    // True when the model may not be changed (the translate list leaves it out).
    virtual bool I3DModel_IsLockedAgainstChange() const = 0;
    // Grid (format 0) or LandXML (format 1, TINs) export.
    virtual HRESULT I3DModel_Export(const tin::S3DModelExportRequest& request, QString* error) = 0;

protected:
    ~I3DModel() = default;
};

struct I3DModelsList {
    virtual int32_t I3DModelsList_GetCount() const = 0;
    // Null past the end; *active tells whether it is the active model.
    virtual I3DModel* I3DModelsList_GetModelByIndex(int32_t index, bool* active) const = 0;
    virtual I3DModel* I3DModelsList_GetActiveModel() const = 0;
    virtual bool I3DModelsList_SetActiveModel(I3DModel* model) = 0;

protected:
    ~I3DModelsList() = default;
};
