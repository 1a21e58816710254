/*
 * Runs the two dialogs modally and carries out what follows OK. The new-point dialog creates its
 * point itself, leaving only the optional stake-out; the parallels dialog only stores settings,
 * from which the document operations are then run.
 */
#include "survey/pointdialogs/PointDialogCommands.h"

#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "survey/pointdialogs/FormParallele.h"
#include "survey/pointdialogs/FormSpecialNewPoint.h"

#include <cmath>

bool RunSpecialNewPoint(QWidget* owner, CDocument* document, int mode,
                        const std::function<void(const QString& command)>& runByName)
{
    if (!document)
        return false;
    SSpecialNewPointParams params;
    params.Mode = mode;
    params.Document = document;
    params.CadManager = document->GetCadManager();
    bool ok = false;
    {
        // The inner scope destroys the dialog, and with it its input object, before the stake-out
        // command starts.
        TFormSpecialNewPoint dlg(owner, &params);
        ok = dlg.exec() == QDialog::Accepted;
    }
    if (ok && params.StakeOut && params.CadManager) {
        // The point just created is taken to be the last one; it becomes the sole selection for
        // the command to work on.
        if (CCadEntity* last = params.CadManager->LastEntityObjByType(EWalkClass::Point)) {
            params.CadManager->UnselectAllEntity();
            params.CadManager->SelectOneEntity(last);
            if (runByName)
                runByName(QStringLiteral("xmq.fldbk.nogui.stakeout"));
        }
    }
    return ok;
}

bool ExecuteParalleleDialog(QWidget* owner, CCadManager* manager, IInOutManager* inOut)
{
    SParalleleParams params;
    params.CadManager = manager;
    params.InOut = inOut;
    TFormParallele dlg(owner, &params);
    return dlg.exec() == QDialog::Accepted;
}

bool RunParallels(QWidget* owner, CDocument* document)
{
    CCadManager* manager = document ? document->GetCadManager() : nullptr;
    if (!manager)
        return false;
    IInOutManager* inOut = nullptr;
    // The dialog still opens without an input object.
    if (document->CreateInOutObject(&inOut) != 0)
        inOut = nullptr;
    const bool ok = ExecuteParalleleDialog(owner, manager, inOut);
    if (inOut)
        document->DeleteInOutObject(inOut);
    if (!ok)
        return false;
    const SParalleleSettings& s = ParalleleSettings();
    // Right is the positive side of the offset.
    const double offset = s.Side ? std::fabs(s.Distance) : -std::fabs(s.Distance);
    if (s.Repetitions)
        document->CreateOffsetCopies(s.RepetitionCount, offset, s.ElevationStep);
    else
        document->OffsetSelection(offset, s.ElevationStep);
    return true;
}
