// Compiled into every plug-in: the version text the about window reads from the file
// ("@(#)GemraFileVersion " and four numbers), found without loading the plug-in.
#ifndef GEMRA_VERSION_TEXT
#define GEMRA_VERSION_TEXT "0.0.0"
#endif
[[gnu::used]] static const char g_gemraFileVersion[] = "@(#)GemraFileVersion " GEMRA_VERSION_TEXT ".0";
