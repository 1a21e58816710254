#include "CmdExecutors/CmdExecutor_MainWnd_Cadastre.h"

#include "app/core/LangSupport.h"
#include "cadastre/CatastoObject.h"
#include "cadastre/FormParticellaProperty.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "mainwindow/MainForm.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>

namespace {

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
    try {
        Handle(id, m_MainForm->GetActiveDocument());
    } catch (...) {
        brvMsgBox(nullptr,
                  QStringLiteral("An unhandled exception has occurred while trying to execute the command %1.").arg(id),
                  QString(), MB_OK | MB_ICONERROR);
    }
    return true;
}

CCatastoObject* CCmdExecutor_MainWnd_Cadastre::Cadastre(CDocument* document)
{
    m_MainForm->CreateCadastreObject(document);
    return m_MainForm->GetCadastreObject();
}

void CCmdExecutor_MainWnd_Cadastre::ErrorBox(int messageId)
{
    brvMsgBox(m_MainForm, LoadLangString(messageId), QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
}

void CCmdExecutor_MainWnd_Cadastre::NotAvailable()
{
    brvMsgBox(m_MainForm, LoadLangString(3101), QCoreApplication::applicationName(), MB_OK | MB_ICONWARNING);
}

void CCmdExecutor_MainWnd_Cadastre::Handle(int32_t id, CDocument* document)
{
    // These four only say that the program has no such model or writer; they make no object.
    if (id == 4123 || id == 4124 || id == 4125 || id == 4128) {
        NotAvailable();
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
        static constexpr int kModes[] = {2, 1, 3, 4};
        if (CCatastoObject* c = Cadastre(document))
            c->SetViewMode(kModes[id - 4110]);
        break;
    }
    case 4103: {
        CCatastoObject* c = Cadastre(document);
        if (c && !c->m_bAdapted) {
            ErrorBox(1331);
        } else if (c) {
            c->ElaborateProposal(m_MainForm);
            m_MainForm->DefineBuilding(document, -1);
        }
        break;
    }
    case 4104: {
        CCatastoObject* c = Cadastre(document);
        CCadManager* m = document->GetCadManager();
        if (c && !c->m_bHasProposal)
            ErrorBox(1332);
        else if (c && m && m->GetSelPLineCount() > 0)
            c->MergeParcels();
        else if (c)
            NotAvailable(); // picking the parcels needs the CAD window's parcel tools
        break;
    }
    default:
        NotAvailable();
        break;
    }
}
