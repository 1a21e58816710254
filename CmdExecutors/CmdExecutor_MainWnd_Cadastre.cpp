/*
 * Carries out the cadastral commands: loading a map extract, adapting, orienting, elaborating and
 * confirming a proposal, working on parcels and setting how they are drawn. Execute claims a fixed
 * range of ids and Handle sends each one on, mostly to the cadastre object that the main window
 * holds. Cadastre creates that object when a command needs it, while the commands that must not
 * create it ask the main window directly. The order of commands matters: a proposal is elaborated
 * only after the adaptation, and parcels are merged only once there is a proposal.
 */
#include "CmdExecutors/CmdExecutor_MainWnd_Cadastre.h"

#include "app/core/LangSupport.h"
#include "cad/GCadForm.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/FormCatastoAdatta.h"
#include "cadastre/FormCatastoOrienta.h"
#include "cadastre/FormParticellaProperty.h"
#include "cadastre/FormRinominaCodici.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/PenSymbol.h"
#include "mainwindow/MainForm.h"
#include "platform/fieldbook/FieldBook.h"
#include "app/core/IniManager.h"
#include "platform/ui/MessageBox.h"
#include "survey/pointdialogs/InOutFactory.h"

#include <QCoreApplication>

namespace {

// Execute claims the whole range from 4100 to 4399, so none of these ids reaches the base class;
// Handle ignores those above 4128 without a message.
constexpr int32_t kFirstId = 4100;
constexpr int32_t kLastId = 4399;

} // namespace

CCmdExecutor_MainWnd_Cadastre::CCmdExecutor_MainWnd_Cadastre(TMainForm* mainForm) : m_MainForm(mainForm)
{
    Q_ASSERT_X(m_MainForm != nullptr, "CmdExecutor_MainWnd_Cadastre", "m_MainForm != NULL");
}

bool CCmdExecutor_MainWnd_Cadastre::Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter)
{
    if (id < kFirstId || id > kLastId)
        return CCmdExecutorBase::Execute(path, id, parameter);
    // As the exception ends here with a message, the command still counts as handled and true is
    // returned.
    try {
        Handle(id, m_MainForm->GetActiveDocument());
    } catch (...) {
        brvMsgBox(nullptr,
                  QStringLiteral("An unhandled exception has occurred while trying to execute the command %1.").arg(id),
                  QString(), MB_OK | MB_ICONERROR);
    }
    return true;
}

// Has the main window prepare the object for this document before handing it out, so callers need
// not know whether it existed. The result can be null.
CCatastoObject* CCmdExecutor_MainWnd_Cadastre::Cadastre(CDocument* document)
{
    m_MainForm->CreateCadastreObject(document);
    return m_MainForm->GetCadastreObject();
}

void CCmdExecutor_MainWnd_Cadastre::ErrorBox(int messageId)
{
    brvMsgBox(m_MainForm, LoadLangString(messageId), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
}

TGCadForm* CCmdExecutor_MainWnd_Cadastre::ActiveCadWindow() const
{
    // Gives null both when no drawing window is active and when the active one is of another
    // class.
    return dynamic_cast<TGCadForm*>(m_MainForm->GetActiveCadForm());
}

void CCmdExecutor_MainWnd_Cadastre::NotAvailable()
{
    brvMsgBox(m_MainForm, LoadLangString(3101), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
}

// Without a document the file is imported as a new one; with one, the old extract is cleared and
// the file imported in its place, and a failed import is rolled back. Both ways then meet in the
// same closing steps, which send images back, set the view colours and confirm the extract.
void CCmdExecutor_MainWnd_Cadastre::LoadMapExtract(CDocument* document)
{
    const QString drivers = QStringLiteral("emp.dvq");
    // The file first: a cancelled choice leaves the map extract and its rows as they were.
    QString path;
    if (!m_MainForm->ChooseImportFile(drivers, path) || path.isEmpty())
        return;
    if (!document) {
        m_MainForm->ImportAsNewDocument(drivers, path, false);
        // The import is judged by its outcome: the document now active must hold at least one
        // entity, or the command ends here.
        document = m_MainForm->GetActiveDocument();
        if (!document || !document->GetCadManager() || document->GetCadManager()->GetEntityCount() == 0)
            return;
    } else {
        CCatastoObject* c = Cadastre(document);
        CCadManager* m = document->GetCadManager();
        if (!c || !m)
            return;
        // Block 11 is kept aside, so that a failed import gives it back with the drawing.
        TSmartRef<IFBProject> project = document->GetFieldBookProject();
        TSmartRef<IFBDocument> book;
        QStringList rows;
        if (project && SUCCEEDED(project->GetDocument(0, book.Put())) && book)
            for (int32_t i = 0; i < book->GetSectionRowCount(11); ++i) {
                CLWideStr row;
                book->GetSectionRow(11, i, &row);
                rows.append(row.ToQString());
            }
        // Noted before anything is cleared, so that a failure can tell whether an undo step was
        // added since.
        const int steps = document->GetUndoCount();
        c->ClearMapExtract();
        // Counted after the clearing, not before: if that takes the drawing from 100 entities to
        // 60, the import has succeeded only when there are more than 60.
        const int left = m->GetEntityCount();
        m_MainForm->ImportFile(document, drivers, false, path);
        if (m->GetEntityCount() <= left) {
            // Undo runs only when this command added a step; otherwise it would take back earlier
            // work of the user.
            if (document->GetUndoCount() > steps)
                document->Undo();
            // The rows are written back from the copy made above. The section is emptied first, so
            // that rows added by the import do not remain beside the old ones.
            if (book && !rows.isEmpty()) {
                book->BeginChange();
                book->ClearSection(11);
                for (const QString& row : rows)
                    book->AddSectionRow(11, reinterpret_cast<const char16_t*>(row.utf16()));
                book->EndChange(nullptr);
            }
            return;
        }
    }
    // Fetched again because the document may be the new one made above, for which no object has
    // been asked yet.
    CCatastoObject* c = Cadastre(document);
    CCadManager* m = document->GetCadManager();
    if (!c || !m)
        return;
    // This walk goes over the selected images, so it must come before UnselectAll.
    for (CCadEntity* e = m->FirstSelectEntityObjByType(EWalkClass::Image); e;
         e = m->NextSelectEntityObjByType(e, EWalkClass::Image))
        m->ZOBottom(e);
    document->UnselectAll();
    // Starts from the present colours, so whatever is not set below keeps its value. The tolerance
    // comes from the ini file, with 50 when it has no entry.
    CCadManager::SViewColors colors = m->GetViewColors();
    colors.Background = 0xFFFFFFFF;
    colors.Foreground = 0xFF000000;
    colors.Tolerance = GetIniManager()->GetIniInteger(QStringLiteral("SFONDO"), QStringLiteral("Tollerance"), 50);
    m->ApplyColorToAllView(colors);
    m->SetLastCode(ECodeKind::Point, QStringLiteral("99"));
    document->SelFilter().Switches[6] = false; // images
    c->ConfirmMapExtract(m_MainForm);
}

void CCmdExecutor_MainWnd_Cadastre::Handle(int32_t id, CDocument* document)
{
    // These four only say that the program has no such model or writer; they make no object.
    if (id == 4123 || id == 4124 || id == 4125 || id == 4128) {
        NotAvailable();
        return;
    }
    // Comes before the test for a document, because a map extract can be loaded when none is open.
    if (id == 4100) {
        LoadMapExtract(document);
        return;
    }
    if (id > 4128 || !document)
        return;
    switch (id) {
    case 4107:
        RunParcelProperties(m_MainForm, document);
        break;
    case 4108:
        m_MainForm->DefineBuilding(document, 2);
        break;
    case 4110:
    case 4111:
    case 4112:
    case 4113: {
        // Indexed by the distance from 4110: 4110 gives mode 2, 4111 mode 1, 4112 mode 3 and 4113
        // mode 4.
        static constexpr int kModes[] = {2, 1, 3, 4};
        if (CCatastoObject* c = Cadastre(document))
            c->SetViewMode(kModes[id - 4110]);
        break;
    }
    case 4103: {
        CCatastoObject* c = Cadastre(document);
        // A proposal can be elaborated only after the adaptation; before that the user gets a
        // message and nothing changes.
        if (c && !c->m_bAdapted) {
            ErrorBox(1331);
        } else if (c) {
            c->ElaborateProposal(m_MainForm);
            m_MainForm->DefineBuilding(document, -1);
        }
        break;
    }
    case 4104: {
        TGCadForm* window = ActiveCadWindow();
        // The object is asked for only when a drawing window is active, so that without one none
        // is created in vain.
        CCatastoObject* c = window ? Cadastre(document) : nullptr;
        CCadManager* m = document->GetCadManager();
        if (!c || !m)
            break;
        if (!c->m_bHasProposal) {
            // Without a proposal there is nothing to merge. With one, polylines that are already
            // selected are merged at once, without the picking below.
            ErrorBox(1332);
        } else if (m->GetSelPLineCount() > 0) {
            c->MergeParcels();
        } else {
            // Pick the parcels of the proposal to merge, a merge each Enter, until Escape.
            document->UnselectAll();
            while (window->PickParcels(TGCadForm::kParcelsProposta) == 1) {
                c->MergeParcels();
                // The merged parcels leave the selection, so that the next pick starts empty.
                document->UnselectAll();
            }
        }
        break;
    }
    case 4101:
        if (TGCadForm* window = ActiveCadWindow(); window && document->GetCadManager())
            RunAdaptProposal(m_MainForm, Cadastre(document), window);
        break;
    case 4102:
        if (CCatastoObject* c = ActiveCadWindow() ? Cadastre(document) : nullptr) {
            // The helper for picking points lives only for this dialog. It is deleted whatever the
            // answer, and before the building is defined.
            IInOutManager* picks = CreatePointDialogInOut(nullptr, document);
            const int answer = RunOrientation(m_MainForm, c, ActiveCadWindow(), picks);
            DeletePointDialogInOut(document, picks);
            if (answer == 2)
                m_MainForm->DefineBuilding(document, -1);
        }
        break;
    case 4105:
        if (CCatastoObject* c = Cadastre(document))
            c->ConfirmMapExtract(m_MainForm);
        break;
    case 4109:
        if (CCatastoObject* c = Cadastre(document))
            c->ConfirmProposal(m_MainForm);
        break;
    case 4106:
        // The properties open only if parcels were added and exactly one entity is then selected,
        // so that it is clear which parcel is meant.
        if (CCatastoObject* c = ActiveCadWindow() ? Cadastre(document) : nullptr; c && c->AddParcelsToMapExtract(m_MainForm))
            if (CCadManager* m = document->GetCadManager(); m && m->GetSelEntityCount() == 1)
                RunParcelProperties(m_MainForm, document);
        break;
    case 4114:
        if (CCatastoObject* c = Cadastre(document))
            c->DeleteSelectedParcels();
        break;
    case 4115:
        if (document->GetCadManager())
            RunRenumberParcels(m_MainForm, Cadastre(document));
        break;
    case 4127:
        // Enabled only once the object exists: it is not made here.
        if (CCatastoObject* c = m_MainForm->GetCadastreObject(); c && c->GetDocument() == document) {
            if (brvMsgBox(m_MainForm, LoadLangString(1334), QCoreApplication::applicationName(),
                          MB_YESNO | MB_ICONQUESTION) == IDYES)
                c->DeleteProposal();
            // The view mode is set after either answer, not only when the proposal has been
            // deleted.
            c->SetViewMode(5);
        }
        break;
    case 4116:
        if (TGCadForm* window = ActiveCadWindow())
            window->PickParcels(TGCadForm::kParcelsProposta | TGCadForm::kParcelsEstratto);
        break;
    case 4117:
    case 4118:
    case 4119: {
        static constexpr uint8_t kPalette[] = {1, 7, 3}; // red, blue (black on white), green
        if (TGCadForm* window = ActiveCadWindow())
            window->SetParcelLineColor(tagCOLORSTRUCT::Palette(kPalette[id - 4117]));
        break;
    }
    case 4120:
    case 4121:
    case 4122: {
        TGCadForm* window = ActiveCadWindow();
        CCadManager* m = document->GetCadManager();
        // The pens are found by consecutive ids: 4120 gives the solid pen's own id and 4122 the
        // one two above it. If the entity is not found or is no pen, null is passed on.
        if (window && m)
            window->SetParcelLineType(
                dynamic_cast<CPenSymbol*>(m->FindEntityByEUID(gcEUID_PEN_SOLID + uint32_t(id - 4120))));
        break;
    }
    case 4126:
        // Enabled only once the object exists; the tool does not start without it, nor with the
        // object of another document.
        if (TGCadForm* window = ActiveCadWindow()) {
            // The object is compared with the window's own document, and null is passed when it
            // belongs to another.
            CCatastoObject* c = m_MainForm->GetCadastreObject();
            window->AnnexBuilding(c && c->GetDocument() == window->GetDocument() ? c : nullptr);
        }
        break;
    default:
        NotAvailable();
        break;
    }
}
