#pragma once
// What the document layer asks of the windows above it. The main window fills these in at
// start-up; anything left empty is done without windows (batch work and tests): the text scale
// keeps its starting value, no wait cursor is shown and no command is run.

#include <functional>

class QString;
struct IProgressInterface;
class QWidget;

struct TDocumentHooks {
    // Asks for the scale that converts the texts of an imported file to real coordinates.
    std::function<double(QWidget* owner, double initial)> AskTextScale;
    // Shows the wait cursor for the length of a save or load (true) and takes it away (false).
    std::function<void(bool busy)> ShowBusy;
    // Runs a command of the main window by its name.
    std::function<void(QWidget* mainWindow, const QString& name)> ExecuteCommandByName;
    // Makes the progress object of a project (the caller owns it); null without windows.
    std::function<IProgressInterface*()> CreateProgress;
};

TDocumentHooks& DocumentHooks();
