#pragma once
// One entry of a project's document-to-window registry: a document token (one per document, it
// owns the document) or a view token (a further window of that document). The window is kept as
// a QObject: what it must do as a widget goes through the document hooks.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <list>
#include <memory>

class CDocument;
class TDocToGUIMgr;

enum class TTokenType : int32_t {
    ttUnknown = 0,
    ttDocPrimary = 100,   // a document of kind 1
    ttDocSecondary = 101, // a document of kind 2 or 3
    ttDocOther = 102,     // accepted, not created by the project
    ttDrawing = 199,
    ttPointList = 200,
    ttEntityList = 201,
    tt3DView = 300,
    ttModuleWindow = 400,
    ttFieldBookMain = 900,
    ttFieldBookPointList = 901,
    ttFieldBookPreprocessing = 902,
};

bool IsDocumentTokenKind(TTokenType kind);
bool IsValidTokenKind(TTokenType kind);

struct SPrjToken {
    TDocToGUIMgr* m_DocToGUIMgr = nullptr;
    TTokenType Kind = TTokenType::ttUnknown;
    CDocument* Document = nullptr;
    QString DocumentName = QStringLiteral("$unknowndocument$");
    QString ModuleName = QStringLiteral("$unknownmodule$");
    QString ViewName;
    QPointer<QObject> Window;

    void SetDocumentName(const QString& text);
    void SetModuleName(const QString& text);
    void SetViewName(const QString& text);
    void SetWindow(QObject* window);
    // "<module> - <document>" and, with a view name, " (<view>)" (" (3D)" for the 3D view).
    void UpdateCaption();
    bool ShowWindow();
    bool IsValid() const { return true; }
    void Reset();

private:
    friend class TDocToGUIMgr;
    void SetText(QString& field, const QString& text, int which);
    // The token's place in its registry's list, so that the token pointer is a handle.
    std::list<std::unique_ptr<SPrjToken>>::iterator m_Entry;
};
