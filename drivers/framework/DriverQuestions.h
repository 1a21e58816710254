#pragma once
// Questions a driver asks the user. A host that answers them itself (IDRHostAnswers, such as the
// command-line host) gets them; otherwise they are shown, and without a display they take their
// defaults. Message boxes go through brvMsgBox as usual: the framework routes them.

#include "platform/com/HResult.h"

#include <QString>

#include <cstdint>

struct IDRHost;

// Called by the driver object: routes the questions to the host while it lives.
void DriverQuestionsAttach(IDRHost* host);
void DriverQuestionsDetach(IDRHost* host);

// A single-line input box; false when cancelled (also by the host's answer "<cancel>"). text
// holds the default on entry.
bool DriverInputQuery(const QString& caption, const QString& prompt, QString& text);
// The job name a writer puts in its file: the input box with the driver's messages, the proposed
// name (message nameId) given back also when the box is cancelled, since the job is still written.
QString DriverAskJobName(int32_t nameId, int32_t captionId, int32_t promptId);
// An answer the host holds for a question of an option form (kind = the form's name); false
// when it has none, and the form is then shown (or takes its defaults without a display).
bool DriverHostAnswer(const QString& kind, const QString& question, QString& answer);
// A file dialog (kind "open" or "save"; filter as "caption|patterns|..."): the host's answer (a
// path; "<cancel>" cancels) when it has one, else the dialog shown; false when cancelled, and
// also when nobody can be asked. path holds the proposed name on entry.
bool DriverFileDialog(const QString& kind, const QString& caption, const QString& filter, QString& path);
// Whether windows can be shown to a person.
bool DriverHasDisplay();
// Tells the host how much input of a kind could not be read, when it asks to be told
// (IDRHostReport); nothing when count is 0.
void DriverReportUnread(IDRHost* host, const char16_t* what, int64_t count);
// Tells the host why an import failed, when it asks to be told (IDRHostFailure).
void DriverReportFailure(IDRHost* host, const char16_t* why);
// The refusal of a model that has no file import: told to the host in words, and given back as
// the code the driver answers with.
HRESULT DriverRefuseImport(IDRHost* host, HRESULT code);
// The kind told for rows that hold no record of the reader's layout (numbers that are not
// numbers, a row too short for its kind): most often a file of another format.
inline constexpr const char16_t* kUnreadableRows = u"unreadable rows";
