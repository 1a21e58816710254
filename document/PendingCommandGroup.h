#pragma once
// Keeps a document's pending command group balanced for one scope: the constructor begins the
// group under its undo name, the destructor ends it on every way out of the scope. When the
// scope is left by an exception the group is abandoned instead, as for a failed member: the
// members that already ran are taken back and nothing reaches the undo list.

#include <QString>

#include <exception>

class CDocument;

class TPendingCommandGroup {
public:
    TPendingCommandGroup(CDocument* document, bool runAtOnce, const QString& name);
    ~TPendingCommandGroup();
    TPendingCommandGroup(const TPendingCommandGroup&) = delete;
    TPendingCommandGroup& operator=(const TPendingCommandGroup&) = delete;

private:
    CDocument* m_Document;
    int m_Exceptions;
};
