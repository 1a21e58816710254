#pragma once
// The field-book module's own texts: its message file Lang/XMQ/Fldbk.<ext> of the language folder
// the program hands over (XmqSetLang2), English and then Italian when the language has none.

#include <QString>

#include <cstdint>

// Loads the message file of the language; an empty folder means "Lang" beside the program.
void FldbkSetLang(const QString& langFolder, int32_t lcid);
// The folder and language last set (the drivers are given the same).
QString FldbkLangFolder();
int32_t FldbkLcid();
// The text of an id; "[id]" when the file has none, so that a missing text shows which it is.
QString FldbkMsg(int32_t id);
