#pragma once
// One application-wide hook every user action passes before it runs: the main window uses it to
// keep actions from disturbing an interactive tool (refusing them, or handing them to the tool's
// window to run later). The command dispatch asks it for every action it is about to run.

#include <functional>

class QAction;

// Answers true when the hook handled the action: it must not run now.
using TApplicationActionHook = std::function<bool(QAction* action)>;

// Installs the hook (an empty function withdraws it).
void SetApplicationActionHook(TApplicationActionHook hook);
// False when no hook is installed or the hook lets the action run.
bool ApplicationActionHandled(QAction* action);
