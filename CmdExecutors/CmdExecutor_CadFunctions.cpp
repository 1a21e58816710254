// Handler bodies of the CAD functions, the measuring commands, the dialog-driven functions and the
// triangle edits.
#include "CmdExecutors/CmdExecutor_CadWnd.h"

void CCmdExecutor_CadWnd::DoCmd_CadFn_Rotate()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Scale()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Mirror()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PLineExtend()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Trim()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Join()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Break()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_AreaDivision()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Orthogonalize()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_VertexAdd()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_VertexDelete()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PointsProject()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PointsCreate()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Translate2D()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Connect()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Measure()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Coordinates()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PLinePrjOverTin()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Angle3P()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Angle4P()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PLineExplode()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_Pitch()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PolygonCreate()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_OuterBoundary()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PrjBuildingSurvey()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_ImpostaQuota()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_SortByPrj()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefSetClipTo()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefMakeAbs()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefSetOrigin()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefMakeZoomed()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_RefMakeRel()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_CadFn_PointByCogo(int32_t)
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_Tin_TrgAdd()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_Tin_TrgDelete()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_Tin_TrgSwap()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_Tin_TrgSetColor()
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_Tin_Translate()
{
    ShowNotAvailable();
}
