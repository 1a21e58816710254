#pragma once
// Runs around every driver entry point that may show a window: the host's top-level window
// becomes the owner of the driver's dialogs and message boxes for the length of the call, unless
// an owner is already set.

class QWidget;

class TAppHandleFixer {
public:
    explicit TAppHandleFixer(QWidget* window);
    ~TAppHandleFixer();
    TAppHandleFixer(const TAppHandleFixer&) = delete;
    TAppHandleFixer& operator=(const TAppHandleFixer&) = delete;

    // The owner of the driver's windows now (null when none was set).
    static QWidget* MainWindow();

private:
    bool m_set = false;
};
