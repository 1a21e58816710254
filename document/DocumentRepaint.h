#pragma once
// The four repaint steps an edit ends with: repaint, the display list and the selection's made
// again, then the views repainted where needed.

#include "platform/cadengine/CadManager.h"

inline void RepaintAllViews(CCadManager* m)
{
    m->DoRepaint();
    m->DoRemakeDispList();
    m->DoRemakeDispListSel();
    m->TestAndRepaint();
}
