#pragma once
// Language support: the message file of the chosen language, the look-up of every user text by
// its id, the program's own formatting of messages, and the start-up choice of the language.

#include "platform/strings/Printf.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>
#include <span>

class QWidget;

// The program's own module handle, which LoadLangMessage asks of its callers.
using TModuleHandle = const void*;
extern const TModuleHandle HInstance;

// A value handed to the formatting calls (an integer, a real or a text).
using TLangArg = TFmtArg;

// -1 until a message file has been loaded, then the language id of the loaded file.
int GetCurrentLangId();
// The extension of the message file actually loaded, with its dot (".ITA"); empty before.
QString GetCurrentLangExt();

// Loads the message file of the language from the folder ("" = the program folder's Lang/),
// falling back to the English and then the Italian file. Nothing when the id is -1 or already
// the current one. Always 0. When no file exists at all, shows the fixed message and ends the
// process through the message-file-missing routine. A file that exists but cannot be read is
// named in a fixed message; the texts already loaded then stay (with their language), and
// without any the process ends through the same routine.
int LoadMessageFile(const QString& langFolder, int langId);
// Forgets the loaded message file and the current language (as before the first load).
void UnloadMessageFile();

// What ends the process when no message file exists; returns the previous routine. The default
// ends the process at once. A replacement that returns leaves the program without texts.
using TMessageFileMissingHandler = std::function<void()>;
TMessageFileMissingHandler SetMessageFileMissingHandler(TMessageFileMissingHandler handler);

// The text of the id, empty when missing; loads the Italian file when none is loaded yet.
QString LoadLangString(int id);
// The same text in Windows-1252.
QByteArray LoadLangStringA(int id);

// The text of the id used as a C printf format.
QString FormatLangStringV(int id, std::span<const TLangArg> args);
template <class... A> QString FormatLangString(int id, const A&... args)
{
    const TLangArg list[] = {TLangArg(args)..., TLangArg(nullptr)};
    return FormatLangStringV(id, std::span<const TLangArg>(list, sizeof...(A)));
}

// The program's message codes: %% %s %d, %f (real, 0 decimals), %f:N (N decimals, 0 to 7),
// %f:a (angle in the current unit), %Nf (C "%.*f", N 0 to 9); a real beyond 1e45 in magnitude
// (the undefined real too) prints "NAN". At most maxLen characters of the text are expanded,
// and the result is cut to maxLen. ansi takes the number library's 8-bit texts.
inline constexpr int LANG_MESSAGE_MAX = 513;
inline constexpr int LANG_MESSAGE_MAX_A = 515;
QString ExpandLangMessage(QStringView text, std::span<const TLangArg> args, int maxLen = LANG_MESSAGE_MAX,
                          bool ansi = false);
// The text of the id with the message codes expanded; empty when the handle is null.
QString LoadLangMessageV(TModuleHandle module, int id, std::span<const TLangArg> args);
QByteArray LoadLangMessageAV(TModuleHandle module, int id, std::span<const TLangArg> args);
template <class... A> QString LoadLangMessage(TModuleHandle module, int id, const A&... args)
{
    const TLangArg list[] = {TLangArg(args)..., TLangArg(nullptr)};
    return LoadLangMessageV(module, id, std::span<const TLangArg>(list, sizeof...(A)));
}
template <class... A> QByteArray LoadLangMessageA(TModuleHandle module, int id, const A&... args)
{
    const TLangArg list[] = {TLangArg(args)..., TLangArg(nullptr)};
    return LoadLangMessageAV(module, id, std::span<const TLangArg>(list, sizeof...(A)));
}

// The language of a two-letter code ("it" 1040, "en" 1033, "de" 1031, "fr" 1036, "es" 3082,
// any case); 1040 for any other.
int LangIdFromCode(const QString& code);

// The start-up choice of the language, from "Lang.ini" of the configuration folder or, when it
// names none (or forcePicker), from the language picker; loads its message file and returns
// its id. -1 with cancelled set when the picker was cancelled or confirmed without a choice.
int InitLanguage(QWidget* windowToHide, bool& cancelled, bool forcePicker);
