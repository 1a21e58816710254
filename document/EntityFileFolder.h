#pragma once
// Where the files an entity refers to by a relative folder are looked up.

#include <QString>

class CDocument;

// The folder of the document's project file, with its path delimiter; empty without a project.
QString GetEntityFileFolder(const CDocument* document);
