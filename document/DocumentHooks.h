#pragma once
// What the document layer asks of the windows above it. The main window fills these in at
// start-up; anything left empty is done without windows (batch work and tests): the text scale
// keeps its starting value, no wait cursor is shown and no command is run.

#include <QString>

#include <functional>

class QWidget;

// The automatic label a new point gets: its text template, height in metres (0 or less: the
// engine's default) and offset from the point.
struct TAutoLabel {
    QString Text;
    double Size = 0.002;
    double DeltaX = 0.0;
    double DeltaY = 0.0;
};

struct TDocumentHooks {
    // Asks for the scale that converts the texts of an imported file to real coordinates.
    std::function<double(QWidget* owner, double initial)> AskTextScale;
    // Shows the wait cursor for the length of a save or load (true) and takes it away (false).
    std::function<void(bool busy)> ShowBusy;
    // Runs a command of the main window by its name.
    std::function<void(QWidget* mainWindow, const QString& name)> ExecuteCommandByName;
    // Whether new points get an automatic label, and which; empty: they get none.
    std::function<bool(TAutoLabel& label)> AutoLabel;
    // The program folder (where the document drivers lie); empty: the executable's folder.
    std::function<QString()> ProgramFolder;
};

TDocumentHooks& DocumentHooks();
