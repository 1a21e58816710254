// The modal tracker loop of a CAD window: a pick run to its end while the rest of the program
// keeps going, and the entity picking built on it.
#include "app/core/LangSupport.h"
#include "cad/CadWindowBase.h"
#include "cad/GCADPanel.h"
#include "document/Document.h"
#include "mainwindow/MainWndLink.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/TrackGetOneEntity.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

// Takes what the loop answers to out of the queue: message 1027 to the window, and every key
// meant for the window or its children (Enter and Escape end the pick, the rest is dropped).
class TModalTrackerFilter : public QObject {
public:
    // One request is held at a time. The first to arrive stays until Take clears it, because every
    // place that sets one tests for None first.
    enum EPending { None, End, Enter, Escape };
    explicit TModalTrackerFilter(TCadWindowBase* window) : m_Window(window)
    {
        // Installed on the application, so keys headed for child widgets pass here too. Qt asks
        // the latest installed filter first, so of nested picks on one window the innermost takes
        // the key and the outer ones do not see it.
        qApp->installEventFilter(this);
        Running().push_back(this);
    }
    ~TModalTrackerFilter() override
    {
        // Uses only the application and the list, not m_Window, because the loop may be left after
        // the window was deleted.
        qApp->removeEventFilter(this);
        std::erase(Running(), this);
    }
    // Escape ended a pick of the window: every pick still running below it on that window ends
    // too, as if it had had the Escape, so that no forgotten pick is left waiting.
    void EscapeOuterLoops() const
    {
        for (TModalTrackerFilter* f : Running())
            if (f != this && f->m_Window == m_Window && f->m_Pending == None)
                f->m_Pending = Escape;
    }
    // Reads and clears in one step, so a request is acted on once. m_EndKind is not reset and
    // means something only right after End was returned.
    EPending Take()
    {
        const EPending p = m_Pending;
        m_Pending = None;
        return p;
    }
    bool HasPending() const { return m_Pending != None; }
    WPARAM m_EndKind = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == TWindowMessageEvent::EventType() && watched == m_Window) {
            const TMessage& m = static_cast<TWindowMessageEvent*>(e)->Message;
            if (m.Msg != TCadWindowBase::WM_END_MODAL_TRACKER)
                return false;
            if (m_Pending == None) {
                m_Pending = End;
                m_EndKind = m.WParam;
            }
            // Eaten even when another request is already held, in which case its WParam is
            // dropped.
            return true;
        }
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Keys for widgets outside the window go on as usual.
        if (!w || (w != m_Window && !m_Window->isAncestorOf(w)))
            return false;
        if (e->type() == QEvent::ShortcutOverride) {
            // No shortcut fires from the window: the key comes as a key press instead.
            e->accept();
            return true;
        }
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (m_Pending == None) {
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                m_Pending = Enter;
            else if (key == Qt::Key_Escape)
                m_Pending = Escape;
        }
        return true;
    }

private:
    static std::vector<TModalTrackerFilter*>& Running()
    {
        static std::vector<TModalTrackerFilter*> running;
        return running;
    }
    TCadWindowBase* m_Window;
    EPending m_Pending = None;
};

namespace {
// The selection filter a loop narrows the document's to.
void NarrowFilter(SSelFilterRecord& f, int selFlags)
{
    // Each bit switches a group of entries. With 31 entries 0 to 8 all come on, while 4 alone
    // leaves only 1, 2, 7 and 8 on; 9 and 11 go off in either case and 10 keeps its value.
    bool* s = f.Switches;
    s[0] = selFlags & 0x01;
    s[5] = selFlags & 0x02;
    s[1] = s[2] = s[7] = s[8] = selFlags & 0x04;
    s[3] = s[4] = selFlags & 0x08;
    s[6] = selFlags & 0x10;
    s[9] = false;
    s[11] = false;
    f.Text1.clear();
    f.Text2.clear();
    f.ElevationRange = false;
    f.ElevationMin = f.ElevationMax = 0;
}
} // namespace

// Returns 0 when the tracker finished by itself, -2 on Enter, -1 on Escape, on the end message, on
// an exception or when the window went, cancelResult on a deferred action or end request, and 1
// when nothing could start. The tracker stays the caller's and must outlive the call.
int TCadWindowBase::RUN_Modal_Tracker(QWidget* requester, bool acceptsActions, int cancelResult, CTrackerBase* tracker,
                                      int selFlags, bool passFlagsToTracker)
{
    int result = 1;
    if (!tracker)
        return result;
    TGCADPanel* panel = GetMainCADPanel();
    if (!m_Document || !panel)
        return result;
    // Calls can nest. The menu policy and main window state are kept in members, so only the
    // outermost call may save them; an inner one would save the values already changed for the
    // pick.
    const bool outermost = m_ModalDepth == 0;
    const bool savedAccepts = m_ModalTrackerAcceptsActions;
    CTrackerBase* const previous = panel->GetTracker();
    const SSelFilterRecord keptFilter = m_Document->SelFilter();
    // Processing events can delete the window. This turns null then, and no member may be touched
    // afterwards.
    QPointer<QWidget> self(this);
    ++m_ModalDepth;
    m_ModalTrackerRunning = true;
    m_ModalTrackerAcceptsActions = acceptsActions;
    m_DeferredAction = nullptr;
    m_ModalTrackerEndRequest = false;
    TMainWndLink* link = TMainWndLink::Instance();

    // Gives back what this loop took, on every way out (an exception too).
    auto restore = [&]() noexcept {
        if (!self)
            return; // the window itself went: nothing of it is left to give back
        // This runs from a destructor, possibly during unwinding, so no exception may leave it.
        // The running flag and the depth come after the try, so they are put right even when a
        // step above threw.
        try {
            if (previous)
                panel->SetTracker(previous, false);
            panel->DetachTracker(tracker);
            m_Document->SelFilter() = keptFilter;
            CadSettingsChanged();
            m_ModalTrackerAcceptsActions = savedAccepts;
            if (outermost) {
                panel->setContextMenuPolicy(m_SavedMenuPolicy);
                // Fetched again, since the main window may have gone while events were processed.
                if ((link = TMainWndLink::Instance())) {
                    link->EnableMainWindow(m_SavedMainEnabled);
                    link->SetPropertiesAllowed(true);
                    link->SetModalTrackerActive(false);
                    link->EnableAllChildren();
                }
            }
        } catch (...) {
        }
        if (outermost) {
            m_ModalTrackerRunning = false;
            // A deferred action set in an inner loop stays set, so the outer loops end on it as
            // well. Only the outermost posts the message, when no pick is running any more.
            if (m_DeferredAction)
                PostMessage(this, WM_RUN_DEFERRED_ACTION);
        }
        --m_ModalDepth;
    };

    try {
        // Sits inside the try, so after an exception the state is given back before the handler
        // reports it.
        struct Scope {
            decltype(restore)& r;
            ~Scope() { r(); }
        } scope{restore};
        if (outermost && link) {
            link->SetModalTrackerActive(true);
            link->SetPropertiesAllowed(false);
            link->DisableOtherChildren(this);
        }
        NarrowFilter(m_Document->SelFilter(), selFlags);
        CadSettingsChanged();
        if (outermost) {
            m_SavedMenuPolicy = panel->contextMenuPolicy();
            panel->setContextMenuPolicy(Qt::NoContextMenu);
            if (link) {
                m_SavedMainEnabled = link->IsMainWindowEnabled();
                link->EnableMainWindow(true);
            }
        }
        // Declared after the scope, hence destroyed before it: keys are no longer swallowed by
        // this loop when the earlier state is restored.
        TModalTrackerFilter filter(this);
        tracker->SetCoordInputMode(panel->GetCoordInputMode());
        tracker->Start();
        if (passFlagsToTracker)
            tracker->SetUp(selFlags);
        tracker->SetHandle(panel);
        panel->SetTracker(tracker, false);
        // From here 0 stands unless a branch below replaces it.
        result = 0;
        CGCadView* view = panel->GetView();
        CCadManager* mgr = m_Document->GetCadManager();
        while (!tracker->IsFinished() && !m_DeferredAction && !m_ModalTrackerEndRequest) {
            // A request already held is acted on at once; waiting first would block until some
            // unrelated event came.
            if (!filter.HasPending())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
            if (!self)
                return -1; // the window went while the loop ran
            const auto pending = filter.Take();
            if (pending == TModalTrackerFilter::End) {
                const WPARAM what = filter.m_EndKind;
                // Only a pick run for the window itself closes anything: 1 its parent widget (or
                // itself without one), 2 the top-level window. The zero timer puts the close off
                // until events are next processed, and it lapses if the window is deleted first.
                if (!requester || requester == this) {
                    if (what == 1)
                        QTimer::singleShot(0, this, [this] { (parentWidget() ? parentWidget() : this)->close(); });
                    else if (what == 2)
                        QTimer::singleShot(0, this, [this] { window()->close(); });
                }
                if (view)
                    view->RegenerateAll();
                if (mgr)
                    mgr->DoRemakeDispList();
                TestCadRepaint();
                result = -1;
                break;
            }
            if (pending == TModalTrackerFilter::Enter) {
                result = -2;
                break;
            }
            if (pending == TModalTrackerFilter::Escape) {
                if (panel->GetTracker() == tracker) {
                    if (view)
                        view->RegenerateSelection();
                    if (mgr)
                        mgr->DoRemakeDispList();
                    TestCadRepaint();
                    AddInfo(LoadLangString(413), 0);
                    // An outer loop ends on this only if its own tracker is current when it takes
                    // the request. The restore below this loop puts the previous tracker back
                    // before that happens.
                    filter.EscapeOuterLoops();
                    result = -1;
                    break;
                }
                // A view tool over the pick: back to the pick.
                panel->SetTracker(tracker, false);
            }
        }
        // Tested after the loop, so it overrides whatever a branch above had set.
        if (m_DeferredAction || m_ModalTrackerEndRequest)
            result = cancelResult;
    } catch (const std::exception&) {
        // The pick did not happen: its caller must not read a result.
        result = -1;
        ReportException("RUN_Modal_Tracker");
    }
    return result;
}

// Repeats a one-entity pick until Enter, Escape or an action ends it, and returns the number of
// selected entities. A missing document throws, while a missing manager or panel gives 0.
int TCadWindowBase::DoSelectEntitiesEx(const DoSelectEntitiesExParams& params)
{
    if (!m_Document)
        throw std::logic_error("CadWindowBase: m_Document != NULL");
    CCadManager* mgr = m_Document->GetCadManager();
    TGCADPanel* panel = GetMainCADPanel();
    if (!mgr || !panel)
        return 0;
    int count = mgr->GetSelEntityCount();
    if (count > 0) {
        // Takes precedence over ClearSelection when both are set.
        if (params.ReturnIfSelection)
            return count;
        if (params.ClearSelection) {
            mgr->UnselectAllEntity();
            mgr->DoRemakeDispListSel();
            count = 0;
        }
    }
    auto show = [this](const QString& text) {
        if (!text.isEmpty())
            AddInfo(text, 0);
    };
    show(params.StartPrompt);
    auto tracker = std::make_unique<CTrackGetOneEntity>(m_Document, panel->GetView());
    int r = 0;
    for (;;) {
        // The cancel result equals Enter's, so a deferred action also ends the picking and keeps
        // the selection. Going round again would clear the action before it had run.
        r = RUN_Modal_Tracker(this, true, -2, tracker.get(), 31, false);
        if (r == -1 || r == -2 || r == 1)
            break;
        CCadEntity* e = tracker->GetEntitySel();
        if (e) {
            if (!e->ISSelected())
                e->SetSelected(true);
            else if (params.ToggleSelected)
                e->SetSelected(false);
            mgr->DoRemakeDispListSel();
            if (params.OnPick) {
                // Called for a pick that has just deselected the entity too. A refusal leaves the
                // entity unselected, even if it was selected before the pick.
                if (params.OnPick(params, m_Document, e)) {
                    show(params.PickPrompt1);
                    show(params.PickPrompt2);
                } else {
                    e->SetSelected(false);
                    mgr->DoRemakeDispListSel();
                }
            }
        }
        // Counted afresh, as toggling and the callback can lower the number.
        count = mgr->GetSelEntityCount();
    }
    if (r == -2)
        show(params.EndPrompt);
    ShowOnOffInfo(false);
    // Escape drops the whole selection, including entities selected before the call.
    if (r == -1) {
        mgr->UnselectAllEntity();
        mgr->DoRemakeDispListSel();
        count = 0;
    }
    return count;
}
