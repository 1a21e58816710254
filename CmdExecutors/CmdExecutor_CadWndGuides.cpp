#include "CmdExecutors/CmdExecutor_CadWnd.h"

void CCmdExecutor_CadWnd::DoCmd_GuideLine(int32_t)
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_Constraint(int32_t)
{
    ShowNotAvailable();
}

void CCmdExecutor_CadWnd::DoCmd_Snap(int32_t)
{
    ShowNotAvailable();
}
