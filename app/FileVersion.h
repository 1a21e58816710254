#pragma once
// Version texts: of a program file ("major.minor.release.build") or of an installed folder's
// contents (its "Version.ini").

#include <QString>

// The marker by which a program file carries its version: the text "@(#)GemraFileVersion "
// followed by four numbers joined by '.', zero-ended. Plug-ins built by our build carry it.
inline constexpr char FILE_VERSION_MARKER[] = "@(#)GemraFileVersion ";

// For a file: its version; "0.0.0.0" when its marker is there without four numbers; "n/d" when
// it has none or cannot be read. For a folder (a path ending in '/') or a path naming
// "Version.ini" in any case: "Version"/"LastVersion" of that file, empty when missing.
QString GetFileVersionText(const QString& path);
// The program's own version.
QString GetProgramVersionText();
