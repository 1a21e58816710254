/*
 * Obtains 2D solvers from the core library's factory and moves raster image placements through
 * them.
 */
#include "transform/rototransl/RotoTraslaBaseObj.h"

#include "platform/cadengine/ModifyImageParams.h"

TSmartRef<IGfxRotoTrans> CRotoTraslaBaseObj::NewSolver()
{
    TSmartRef<IGfxRotoTrans> solver;
    brvCoreKAllocIntf("{5C973B82-00A3-46D2-8772-8878017F789E}", solver.PutVoid(), nullptr);
    return solver;
}

bool CRotoTraslaBaseObj::TransformImageParamsBy(IGfxRotoTrans* solver, gcIMAGEPARAMS2* params)
{
    if (!solver || !params)
        return false;
    // params is also the output, so the old placement is read from a separate copy.
    const gcIMAGEPARAMS2 copy = *params;
    gcIMAGEPARAMSXFORM xform;
    xform.RotoTrans = solver;
    return gcModifyImageParams2(&copy, &xform, params) == S_OK;
}
