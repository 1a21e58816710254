#include "mainwindow/MainForm.h"

#include "CmdExecutors/CmdExecutor_MainWnd.h"
#include "mainwindow/DocumentHooksImpl.h"
#include "mainwindow/MainWndLink.h"
#include "platform/ui/MessageBox.h"

TMainForm::TMainForm(QWidget* parent) : TStdMainForm(parent)
{
    RegisterDocumentHooks();
    // Registered here rather than in the designed window's constructor: the executors are this
    // class's, and C++ calls no override before its class is constructed.
    RegisterMainCommands();
    m_link = std::make_unique<TMainWndLink>(this);
    brvCustomMsgBoxSetMainWndHandle(this);
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
    m_link.reset();
}

void TMainForm::CreateExecutors()
{
    // The chain asks the last added first; the cadastre and 3D-model executors join it when
    // they exist.
    AddExecutor(new CCmdExecutor_MainWnd(this), true);
}
