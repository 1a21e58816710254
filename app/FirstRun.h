#pragma once
// First-run set-up, at every start: brings the user's data folder (10000) up to date from the
// installation's template (the program folder's "to_doc_folder/").
//  - files the user lacks are copied; files under a "Sys" or "Predefined" folder of the
//    template are refreshed at every start;
//  - "default.rpr" and "default.typ" are never overwritten;
//  - predefined road sections ("*.sez" in folder 11102) are cleared first;
//  - a language chosen for the installation after the user's "Lang.ini" was written is passed on.
// Failures are passed over: the next start tries again.

#include <QString>
#include <QStringList>

void RunFirstRunSetup();

// The template's files relative to its root ('/' separators), folders breadth first.
QStringList ListTemplateFiles(const QString& templateRoot);
