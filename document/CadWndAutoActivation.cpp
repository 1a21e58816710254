/*
 * Counts nested suspensions in a file-wide depth, so each suspend needs its own restore; only the
 * outermost pair reads the user's value and writes it back.
 */
#include "document/CadWndAutoActivation.h"

#include "app/core/IniManager.h"

namespace {
const QString kSection = QStringLiteral("CADWndGlobalOptions");
const QString kKey = QStringLiteral("AutoActivateCADWndOnMouseOver");
// Nested dialogs: the outermost one keeps the user's value.
int g_Depth = 0;
bool g_Kept = false;
} // namespace

void SuspendCadWndAutoActivation()
{
    TIniManager* ini = GetIniManager();
    if (g_Depth++ == 0)
        g_Kept = ini->GetIniBoolean(kSection, kKey, false);
    ini->SetIniBoolean(kSection, kKey, false);
}

void RestoreCadWndAutoActivation()
{
    // An extra restore is ignored; a depth below zero would stop the next suspend from keeping the
    // value.
    if (g_Depth <= 0)
        return;
    if (--g_Depth == 0)
        GetIniManager()->SetIniBoolean(kSection, kKey, g_Kept);
}
