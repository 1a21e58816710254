#include "mainwindow/MainForm.h"

#include "CmdExecutors/CmdExecutor_MainWnd.h"
#include "CmdExecutors/CmdExecutor_MainWnd_3DModels.h"
#include "CmdExecutors/CmdExecutor_MainWnd_Cadastre.h"
#include "dialogs/AutoLabelSettings.h"
#include "document/Document.h"
#include "mainwindow/CmdLookUpBox.h"
#include "mainwindow/DocumentHooksImpl.h"
#include "mainwindow/KeyMap.h"
#include "mainwindow/MainApplicationEvents.h"
#include "mainwindow/MainWndLink.h"
#include "mainwindow/SkinChooser.h"
#include "platform/ui/FileDrops.h"
#include "platform/ui/MdiWindowTabs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Ribbon.h"

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>

TMainForm::TMainForm(QWidget* parent) : TStdMainForm(parent)
{
    RegisterDocumentHooks();
    // New points take their automatic label from the program-wide settings, and the settings'
    // layer is the active document's.
    InstallAutoLabelHook();
    TAutoLabelSettings::SetActiveManagerSource([this]() -> CCadManager* {
        CDocument* d = GetActiveDocument();
        return d ? d->GetCadManager() : nullptr;
    });
    // Registered here rather than in the designed window's constructor: the executors are this
    // class's, and C++ calls no override before its class is constructed.
    RegisterMainCommands();
    m_link = std::make_unique<TMainWndLink>(this);
    brvCustomMsgBoxSetMainWndHandle(this);
    FormCreate();
    InstallTools();
}

void TMainForm::InstallTools()
{
    auto* events = new TMainApplicationEvents(this);
    new TFileDropTarget(this, [events](const QStringList& files) { events->HandleDropFiles(files); });
    new TCmdLookUpBox(this, Ribbon()->QuickAccessBar());
    (new TSkinChooser(this, Ribbon()))->LoadSkinSettings();
    // The windows are laid out by the user; the tab set at the bottom lists them while one is
    // maximised.
    MdiArea()->setViewMode(QMdiArea::SubWindowView);
    auto* tabsDock = new QDockWidget(this);
    tabsDock->setObjectName(QStringLiteral("TSWindowListDock"));
    tabsDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    tabsDock->setTitleBarWidget(new QWidget(tabsDock));
    auto* tabs = new TMdiWindowTabs(MdiArea(), tabsDock);
    tabsDock->setWidget(tabs);
    addDockWidget(Qt::BottomDockWidgetArea, tabsDock);
    if (auto* info = findChild<QDockWidget*>(QStringLiteral("WndBottomPanel")))
        splitDockWidget(tabsDock, info, Qt::Vertical);
    tabsDock->hide();
    tabs->OnVisibilityChange = [tabsDock, tabs](bool shown) {
        tabsDock->setVisible(shown);
        tabs->setVisible(shown);
    };
    // The PDF image extractor the designed window offers has no counterpart on this system.
    if (QAction* extractor = Action(QStringLiteral("ActionRunDralo")))
        extractor->setVisible(false);
    // The user's shortcuts replace the designed ones.
    LoadAndApplyKeyMap(this);
}

TMainForm::~TMainForm()
{
    // The CAD windows go while the documents they show are still there.
    CloseAllMDIChildren();
    FormDestroy();
    m_link.reset();
    TAutoLabelSettings::SetActiveManagerSource(nullptr);
}

void TMainForm::CreateExecutors()
{
    // The chain asks the last added first: the 3D-model executor, then the cadastre one.
    AddExecutor(new CCmdExecutor_MainWnd(this), true);
    AddExecutor(new CCmdExecutor_MainWnd_Cadastre(this), true);
    AddExecutor(new CCmdExecutor_MainWnd_3DModels(this), true);
}
