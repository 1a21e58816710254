#pragma once
// The field-book module's own texts: its message file Lang/XMQ/Fldbk.<ext> of the language folder
// the program hands over (XmqSetLang2), English and then Italian when the language has none.

#include "platform/com/HResult.h"

#include <QString>

#include <cstdint>

// Loads the message file of the language; an empty folder means "Lang" beside the program.
void FldbkSetLang(const QString& langFolder, int32_t lcid);
// The folder and language last set (the drivers are given the same).
QString FldbkLangFolder();
int32_t FldbkLcid();
// The text of an id; "[id]" when the file has none, so that a missing text shows which it is.
QString FldbkMsg(int32_t id);

// The drivers and the host tell what went wrong under fixed English texts; the module shows them
// in its own language, and a text it has no words for as it comes.
//
// A kind of rows the driver could not read, with their count ("The driver could not read 3 rows").
QString FldbkUnreadText(const QString& what, int64_t n);
// Why the driver failed: the reason it told the host ("no rows of this layout"), else what its
// result code means; the code follows as a detail: "the file is empty (0x8007000D)".
QString FldbkFailureText(const QString& told, HRESULT hr);
