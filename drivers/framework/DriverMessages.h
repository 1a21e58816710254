#pragma once
// The driver's message file: every text a driver shows or hands over comes from it by id. The
// file is <language folder>/DRD/<base name>.<ITA|ENG|...>, chosen by drdSetLang (exported) with
// the fallbacks .ENG and .ITA; a lookup before any drdSetLang loads the Italian file of the
// "Lang" folder beside the program. A missing file shows one box and leaves every text empty.

#include "platform/strings/WideStr.h"

#include <QString>

#include <cstdint>
#include <string>

// The text of the id, empty when unknown.
CLWideStr GetDriverMessage(int32_t id);
// The same text in 8 bits (Windows-1252).
std::string GetDriverMessageA(int32_t id);
// Part k (from 0) of the text cut at '|' into at most eight parts; empty past the last part.
CLWideStr GetDriverMessagePart(int32_t id, int32_t part);
inline QString DriverMessage(int32_t id) { return GetDriverMessage(id).ToQString(); }

// The file the messages were loaded from (empty before the first load).
QString DriverMessageFilePath();
// The language id chosen last; -1 before any.
int32_t DriverLanguageId();
