#pragma once
// The real main window offscreen with a job open in its CAD window, for the executor and the
// input service.

#include "tests/mainwindow/MainWindowFixture.h"

#include "CmdExecutors/CmdExecutorBase.h"

#include <QApplication>
#include <QTimer>

#include <vector>

class CDocument;
class TCadWindowBase;

// Takes every id it sees (or only those listed) and remembers them.
class TRecordingExecutor : public CCmdExecutorBase {
public:
    explicit TRecordingExecutor(std::vector<int32_t> take = {}) : m_Take(std::move(take)) {}
    bool Execute(TCommandInvokePath* path, int32_t id, intptr_t parameter) override;
    std::vector<int32_t> Seen;

private:
    std::vector<int32_t> m_Take;
};

class MainWndJobTest : public MainWindowTest {
protected:
    // Opens a saved job of the given points; its document shows in a CAD window, which is
    // returned (null when none opened).
    TCadWindowBase* OpenJob(int points = 3);
    CDocument* Doc();
    // A command's text parameter, kept alive until the next call.
    intptr_t Param(const QString& text);
    // The texts of the message boxes shown so far.
    QStringList BoxTexts() const;

private:
    QString m_param;
};

// Runs a command of the main window whose modal window is closed as soon as it shows; the name of
// the window it opened (empty when none).
inline QString ClosedModal(TMainForm& w, int32_t id)
{
    QString opened;
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    EXPECT_TRUE(w.ExecuteLocal(nullptr, id, false, 0)) << id;
    return opened;
}
