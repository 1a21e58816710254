#pragma once
// Shows a file selected in the desktop's file manager (its ShowItems call over the session bus),
// else opens the file's folder; tests put a hook in its place.

#include <QString>

#include <functional>

// True when the file manager or the folder was asked to show it.
bool ShowFileInFolder(const QString& path);

using TShowFileInFolderHook = std::function<bool(const QString& path)>;
// Replaces what ShowFileInFolder does (empty: the desktop's); returns the previous hook.
TShowFileInFolderHook SetShowFileInFolderHook(TShowFileInFolderHook hook);
