#pragma once
// The main window's watch over the whole application: every user action passes
// MainApplicationEventsActionExecute before it runs (an interactive CAD tool keeps other
// actions away), and every event passes MainApplicationEventsMessage (the wheel activates the
// window under the pointer, the command line opens its file once the window is shown, Enter and
// Escape serve the command look-up box). Dropped files are opened or imported by HandleDropFiles.

#include <QObject>
#include <QStringList>

class QAction;
struct TMessage;
class TStdMainForm;

class TMainApplicationEvents : public QObject {
    Q_OBJECT
public:
    // Installs the action hook and the application event filter; both go with this object.
    explicit TMainApplicationEvents(TStdMainForm* mainForm);
    ~TMainApplicationEvents() override;

    void MainApplicationEventsActionExecute(QAction* action, bool& handled);
    // The command-line message (2147): opens the program's first argument.
    void HandleCommandLine(const QStringList& arguments);
    void HandleDropFiles(const QStringList& files);
    // A CAD window's request (message 1201) to run the properties action.
    void HandleChildPropertiesMessage(const TMessage& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TStdMainForm* m_MainForm;
};
