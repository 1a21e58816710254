#pragma once
// The program's help: an HTML or PDF file in the help folder (700), opened by the desktop.

#include <QString>

class QWidget;

// The help file: folder 700 + the program's file name, then "BrevantSuite", each as ".html"
// and then ".pdf", the first that exists; empty when none does.
QString GetHelpFilePath();
// Opens the help file, at the topic for topic >= 0 (an HTML anchor named by the number);
// false when there is no help file or the desktop could not open it.
bool ShowHelp(QWidget* owner, int topic);
