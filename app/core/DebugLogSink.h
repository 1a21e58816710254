#pragma once
// Where the program's debug-log lines go (level 'I' information, 'E' error, the source name and
// the text). The debug log installs its writer here when it starts; until then lines are dropped.

#include <QString>

using TAppDebugLogSink = void (*)(char level, const QString& source, const QString& text);

// Installs the sink (null removes it); returns the previous one.
TAppDebugLogSink SetAppDebugLogSink(TAppDebugLogSink sink);
TAppDebugLogSink GetAppDebugLogSink();
// Hands one line to the sink, if any.
void AppDebugLog(char level, const QString& source, const QString& text);
