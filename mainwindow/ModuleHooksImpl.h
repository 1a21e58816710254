#pragma once
// Fills in what the document's operations for add-on modules ask of the main window.

struct IProgressInterface;

void RegisterModuleHooks();
// A progress object over the progress dialog, counted: one reference, freed by its last Release.
IProgressInterface* CreateCountedProgressObject();
