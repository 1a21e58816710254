#pragma once
// The program's start and run, callable from main() and from tests.

#include "app/core/AppFolders.h"

// Creates the application and runs GemraStart with the standard start-up record.
int GemraMain(int argc, char** argv);

// With the application in place: brings up the process-wide services (folders, main ini file,
// first-run copies, language), then shows the main window and runs the event loop.
// -1 when the user cancelled the language picker (no window was made); 0 otherwise, also after
// an error was shown.
int GemraStart(TAppStartupRecord record);
