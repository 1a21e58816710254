// The main-window executor's option dialogs, label and code-renaming dialogs and the tutorial
// video list.

#include "CmdExecutors/CmdExecutor_MainWnd.h"

#include "app/FormGlobalCADOptions.h"
#include "app/FormOptions.h"
#include "dialogs/FormAddLabel.h"
#include "dialogs/FormRinominaCodiciAdvanced.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/PrjToken.h"
#include "mainwindow/MainForm.h"
#include "platform/cadengine/CadEntity.h"
#include "platform/cadengine/CadManager.h"

#include <vector>

// Works without an open document as well, since the program's colours can still be set; a document
// that has no CAD manager stops it.
void CCmdExecutor_MainWnd::OptionsDialog(bool units)
{
    TMainForm* f = m_MainForm;
    CDocument* doc = f->GetActiveDocument();
    CCadManager* cad = doc ? doc->GetCadManager() : nullptr;
    if (doc && !cad)
        return;
    // The dialog gets the address of this local copy. The form takes the colours over only after
    // acceptance, so Cancel leaves the views as they were.
    TOptionsViewColors colours{f->GetCadBackColor(), f->GetCadForeColor(), f->GetForeColorTolerance()};
    TFormOptions dlg(f, TFormOptionsParams{units ? 1 : 0, doc}, &colours);
    if (dlg.exec() != QDialog::Accepted)
        return;
    f->SetCadColors(colours.Background, colours.Foreground, colours.Tolerance);
    // New units reach every open document's windows; new defaults the active one's.
    CB3DProject* project = f->GetProject(false);
    const int count = project ? project->GetTokenCount(true) : 0;
    // With A active and B also open, a change of units refreshes both, while other options refresh
    // A alone.
    for (int i = 0; i < count; ++i) {
        SPrjToken* token = project->GetToken(i, true);
        CDocument* d = token ? token->Document : nullptr;
        if (!d || (!units && d != doc))
            continue;
        if (CCadManager* m = d->GetCadManager()) {
            // The label texts are renewed before the views are invalidated and repainted, so that
            // the repaint already shows them.
            for (CCadEntity* e = m->FirstEntityObj(); e; e = e->NextInOrder())
                e->RefreshDynamicLabel();
            m->InvalidateAllView();
            m->TestAndRepaint();
        }
        d->NotifyWindows(DOCCHANGED_ALL);
    }
    f->update();
}

void CCmdExecutor_MainWnd::GlobalCadOptions()
{
    TMainForm* f = m_MainForm;
    TFormGlobalCADOptions dlg(f);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The options hold for every view: the active document's and every other open one's draw
    // again now.
    std::vector<CDocument*> docs{f->GetActiveDocument()};
    CB3DProject* project = f->GetProject(false);
    const int count = project ? project->GetTokenCount(true) : 0;
    // The active document is already first in the list, so its token is passed over; otherwise its
    // views would be redrawn twice.
    for (int i = 0; i < count; ++i)
        if (SPrjToken* token = project->GetToken(i, true); token && token->Document != docs.front())
            docs.push_back(token->Document);
    // An entry can be null, as when no document is active, and is skipped here.
    for (CDocument* doc : docs)
        if (CCadManager* cad = doc ? doc->GetCadManager() : nullptr) {
            cad->InvalidateAllView();
            cad->TestAndRepaint();
        }
}

void CCmdExecutor_MainWnd::AddLabelDialog()
{
    CDocument* doc = m_MainForm->GetActiveDocument();
    CCadManager* cad = doc ? doc->GetCadManager() : nullptr;
    if (!cad)
        return;
    // The dialog keeps to the address of these parameters, so they are declared before it and
    // outlive it.
    TFormAddLabelParams params;
    params.Document = doc;
    params.Manager = cad;
    TFormAddLabel dlg(m_MainForm, &params);
    dlg.exec();
}

void CCmdExecutor_MainWnd::RenameCodesDialog()
{
    CDocument* doc = m_MainForm->GetActiveDocument();
    CCadManager* cad = doc ? doc->GetCadManager() : nullptr;
    // Renaming works on selected entities; with nothing selected the dialog does not open.
    if (!cad || cad->GetSelEntityCount() == 0)
        return;
    TFormRinominaCodiciAdvanced dlg(m_MainForm, doc);
    dlg.exec();
}

void CCmdExecutor_MainWnd::TutorialVideos()
{
    m_MainForm->ShowTutorialVideos();
}
