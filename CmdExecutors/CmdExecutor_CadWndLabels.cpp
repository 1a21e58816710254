#include "CmdExecutors/CmdExecutor_CadWnd.h"

void CCmdExecutor_CadWnd::AdjustPointLabels()
{
    ShowNotAvailable();
}

bool CCmdExecutor_CadWnd::TextRectsOverlap(const CGCadView*, const CEntityText*, const CEntityText*)
{
    return false;
}
