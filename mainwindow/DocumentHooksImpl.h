#pragma once
// Fills in the document layer's hooks with the program's dialogs and cursor.

void RegisterDocumentHooks();
