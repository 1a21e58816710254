/*
 * Connects application-wide events to the main form. A hook decides for an action whether it may
 * run while a pick loop is active, or is deferred or refused. An event filter on the application
 * object activates the drawing window under the wheel, serves Enter and Escape in the command
 * look-up box, and picks out two window messages sent to the main form, one for the command line
 * and one for the properties command. The hook and the dialog texts are global, so they are set in
 * the constructor and taken back in the destructor.
 */
#include "mainwindow/MainApplicationEvents.h"

#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "document/Document.h"
#include "mainwindow/CmdLookUpBox.h"
#include "mainwindow/DocDriverNames.h"
#include "mainwindow/MainImageLoad.h"
#include "mainwindow/StdMainForm.h"
#include "platform/ui/ActionHook.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWheelEvent>

namespace {
constexpr unsigned WM_COMMANDLINE = 2147;
constexpr unsigned WM_CHILDPROPERTIES = 1201;
} // namespace

void TMainApplicationEvents::HandleChildPropertiesMessage(const TMessage& message)
{
    // A CAD window asks for the properties of what it has selected.
    TStdMainForm* f = m_MainForm;
    QWidget* cad = f->GetActiveCadForm();
    QAction* properties = f->Action(QStringLiteral("ActionEditProperty"));
    // The message carries the sending window and the action as addresses. They are only compared,
    // not followed, so a request from a window that is no longer the active one is dropped.
    if (!message.WParam || !cad || reinterpret_cast<QWidget*>(message.WParam) != cad || !properties ||
        reinterpret_cast<QAction*>(message.LParam) != properties)
        return;
    // The enabled state may date from before the selection changed, so it is brought up to date
    // before it is read.
    f->InvalidateCommandStates(true);
    if (properties->isEnabled())
        properties->trigger();
}

TMainApplicationEvents::TMainApplicationEvents(TStdMainForm* mainForm) : QObject(mainForm), m_MainForm(mainForm)
{
    SetApplicationActionHook([this](QAction* action) {
        bool handled = false;
        MainApplicationEventsActionExecute(action, handled);
        return handled;
    });
    // The file dialogs speak the program's language (read at each dialog: the language can change).
    SetFileDialogTexts([](EFileDialogText what, const QString& file) {
        switch (what) {
        case EFileDialogText::LookIn:
            return LoadLangString(96040);
        case EFileDialogText::FileName:
            return LoadLangString(96041);
        case EFileDialogText::FileType:
            return LoadLangString(96042);
        case EFileDialogText::Open:
            return LoadLangString(96043);
        case EFileDialogText::Save:
            return LoadLangString(96044);
        case EFileDialogText::Cancel:
            return LoadLangString(96045);
        case EFileDialogText::OverwriteQuestion:
            return FormatLangString(96046, file);
        }
        return QString();
    });
    qApp->installEventFilter(this);
}

TMainApplicationEvents::~TMainApplicationEvents()
{
    // The action hook holds a pointer to this object and must not outlive it.
    SetFileDialogTexts({});
    SetApplicationActionHook({});
}

void TMainApplicationEvents::MainApplicationEventsActionExecute(QAction* action, bool& handled)
{
    if (!action)
        return;
    TStdMainForm* f = m_MainForm;
    const int tag = action->property("tag").toInt();
    // From here on handled means that the action is held back. It starts as true while a pick loop
    // runs, and the steps below may lift it.
    handled = f->IsModalTrackerActive();
    if (handled && action == f->Action(QStringLiteral("ActionESCAPE"))) {
        // Escape from outside the drawing (the ribbon has the focus) goes to the drawing as its
        // key: the pick loop ends then as it does for Escape in the drawing, with every pick
        // still running below it on that window and the same words in the info lines.
        auto* running = dynamic_cast<TCadWindowBase*>(f->GetActiveCadForm());
        // The event is posted, not sent, so the drawing gets the key after this action has
        // finished; the event queue then owns and deletes it. With handled still true, the Escape
        // action itself does not run as well.
        if (running && running->IsModalTrackerRunning())
            QCoreApplication::postEvent(running, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        return;
    }
    if (handled && tag == 64)
        f->AddInfoLine(LoadLangString(1102), 2);
    // Actions with these tags run even during a pick loop, those with 64 after a line in the info
    // panel. They then take the normal way at the end of the method.
    if (tag == 64 || tag == 128)
        handled = false;
    // The main window's own actions are its children; actions of other lists are not ours.
    const bool mainAction = action->parent() == f;
    auto* cad = dynamic_cast<TCadWindowBase*>(f->GetActiveCadForm());
    if (handled) {
        if (!mainAction || !cad)
            return; // refused silently
        // A window that can defer keeps the action for later. Otherwise the user is told, with the
        // menu's mnemonic mark removed from the text: "&Open" reads "Open".
        if (cad->CanDeferAction()) {
            f->AddInfoLine(LoadLangString(1103), 2);
            cad->DeferAction(action);
        } else {
            brvMsgBox(f, LoadLangMessage(HInstance, 1100, QString(action->text()).remove(u'&')),
                      QCoreApplication::applicationName(), MB_OK | MB_ICONERROR);
        }
        return;
    }
    if (mainAction && cad)
        cad->OneActionExecute(action);
}

void TMainApplicationEvents::HandleCommandLine(const QStringList& arguments)
{
    TStdMainForm* f = m_MainForm;
    const QString first = arguments.value(1);
    // Argument 0 is the program itself, and value(1) gives an empty string when there is no other.
    // The debug switch is not a file name.
    if (!first.isEmpty() && !first.startsWith(QLatin1String("/DEBUGLOG"))) {
        const bool fieldBook = QFileInfo(first).suffix().compare(QLatin1String("fbk"), Qt::CaseInsensitive) == 0;
        // When the current project is not closed, nothing more is done, not even the updates at
        // the end.
        if (!f->CloseProject())
            return;
        f->OpenProjectFile(first, fieldBook, false);
    }
    if (CDocument* active = f->GetActiveDocument())
        active->NotifyWindows(7);
    f->UpdateCaption();
    f->RefreshModelList();
}

void TMainApplicationEvents::HandleDropFiles(const QStringList& files)
{
    if (files.isEmpty())
        return;
    TStdMainForm* f = m_MainForm;
    f->activateWindow();
    f->raise();
    // Only the first of the dropped files is used.
    const QString path = files.constFirst().left(260);
    // Upper case with the dot, so "plan.dwg" gives ".DWG". A file without an extension gives "."
    // and matches no list.
    const QString ext = QStringLiteral(".") + QFileInfo(path).suffix().toUpper();
    const bool P = f->GetProject(false) && f->GetActiveDocument();
    auto in = [&](std::initializer_list<const char*> list) {
        for (const char* e : list)
            if (ext == QLatin1String(e))
                return true;
        return false;
    };
    using namespace DocDriverNames;
    if (in({".GPF", ".FBK", ".CCC"})) {
        f->InvalidateCommandStates(true); // the command runs only when enabled now
        // The command gets a bare pointer into the buffer of path, valid only until this method
        // returns, so it must not be kept for later.
        f->ExecuteCommand(nullptr, 101, reinterpret_cast<intptr_t>(path.utf16()));
        return;
    }
    // The files above bring their own project; everything below goes into the active document and
    // needs one.
    if (!P)
        return;
    QString driver;
    if (in({".XML", ".LANDXML", ".HEXML"}))
        driver = LandXML;
    else if (in({".DWG", ".DXF", ".DGN"}))
        driver = CadDrawing;
    else if (in({".TXT", ".CSV"}))
        driver = TableData;
    else if (in({".ADF"}))
        driver = Adf;
    else if (in({".CXF"}))
        driver = Cxf;
    else if (in({".KML"}))
        driver = Kml;
    if (in({".PNG", ".JPG", ".JPEG", ".TIF", ".TIFF", ".BMP", ".GIF"})) {
        LoadImage(f, f->GetActiveDocument(), path, true, false);
        return;
    }
    // An extension found in no list leaves the driver empty, and the drop is ignored.
    if (!driver.isEmpty())
        f->ImportFile(f->GetActiveDocument(), Selector(driver), false, path);
}

bool TMainApplicationEvents::eventFilter(QObject* watched, QEvent* event)
{
    TStdMainForm* f = m_MainForm;
    switch (event->type()) {
    case QEvent::Wheel: {
        // Qt already sends the wheel to the window under the pointer; that window becomes the
        // active one, unless the mouse is captured or a modal window is open.
        if (QWidget::mouseGrabber() || QApplication::activeModalWidget())
            break;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !f->MdiArea())
            break;
        // Climbs from the widget to the nearest MDI window around it. One that belongs to another
        // MDI area is left alone, and the wheel event itself always goes on to its widget.
        for (QWidget* p = w; p; p = p->parentWidget())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
                if (sub->mdiArea() == f->MdiArea() && f->MdiArea()->activeSubWindow() != sub)
                    f->MdiArea()->setActiveSubWindow(sub);
                break;
            }
        break;
    }
    case QEvent::KeyPress: {
        TCmdLookUpBox* box = TCmdLookUpBox::Of(f);
        if (!box || !box->IsActiveWithFocus())
            break;
        // The filter gets the key before the focused widget does. Returning true consumes Enter
        // and Escape; other keys reach the box as usual.
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            box->dxBarButtonExecCmdClick();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            box->ClearAndClose();
            return true;
        }
        break;
    }
    default:
        // The type of this event comes from a function call, so it cannot be a case label and is
        // tested here. Messages for other objects, or with other numbers, pass through.
        if (watched == f && event->type() == TWindowMessageEvent::EventType()) {
            auto* m = static_cast<TWindowMessageEvent*>(event);
            if (m->Message.Msg == WM_COMMANDLINE) {
                HandleCommandLine(QCoreApplication::arguments());
                return true;
            }
            if (m->Message.Msg == WM_CHILDPROPERTIES) {
                HandleChildPropertiesMessage(m->Message);
                return true;
            }
        }
        break;
    }
    return QObject::eventFilter(watched, event);
}
