/*
 * Adds to a command set the numbers of the commands that can run now, undo and redo by asking the
 * document and the others by asking the main window link. It only adds, so a number already in the
 * set stays there whatever the answer is.
 */
#include "mainwindow/ListWindowCommands.h"

#include "CmdExecutors/CommandSet.h"
#include "document/Document.h"
#include "mainwindow/MainWndLink.h"

void AddListWindowCommandStates(ICommandSet* enabled, QWidget* window, CDocument* d)
{
    if (!enabled)
        return;
    if (d && !d->IsUndoEmpty())
        enabled->Add(2000);
    if (d && !d->IsRedoEmpty())
        enabled->Add(2001);
    TMainWndLink* link = TMainWndLink::Instance();
    // Undo and redo are added before this, as they need only the document.
    if (!link)
        return;
    for (int32_t id : {2002, 2003, 2004})
        if (link->IsCmdEnabledClipboard(d, id))
            enabled->Add(id);
    for (int32_t id : {2005, 2006, 2007})
        if (link->IsCmdEnabledSelect(d, id))
            enabled->Add(id);
    // One answer for both properties commands.
    if (link->IsCmdEnabledProperties(window, d, nullptr)) {
        enabled->Add(2009);
        enabled->Add(2010);
    }
    if (link->IsCmdEnabledDelete(d, nullptr))
        enabled->Add(2011);
    if (link->IsCmdEnabledSelectOnlyLabels(d))
        enabled->Add(2017);
    if (link->IsCmdEnabledFind(d))
        enabled->Add(2025);
    if (link->IsCmdEnabledTranslate(d))
        enabled->Add(3800);
}
