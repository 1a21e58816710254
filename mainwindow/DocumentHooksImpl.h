#pragma once
// Fills in the document layer's hooks with the program's dialogs, cursor and window calls.

void RegisterDocumentHooks();
