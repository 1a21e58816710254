#pragma once
// The registry of a project's documents and of the windows that show them. The tokens of one
// document lie together, its document token first; after every sort the documents of kind 1 come
// first. The registry owns the documents of its document tokens and the windows of all tokens.

#include "document/PrjToken.h"

#include <QString>

#include <list>
#include <memory>

class CB3DProject;

class TDocToGUIMgr {
public:
    explicit TDocToGUIMgr(CB3DProject* project);
    ~TDocToGUIMgr();
    TDocToGUIMgr(const TDocToGUIMgr&) = delete;
    TDocToGUIMgr& operator=(const TDocToGUIMgr&) = delete;

    int GetTokenCount(bool documentsOnly) const;
    SPrjToken* GetToken(int index, bool documentsOnly) const;
    SPrjToken* GetTokenHandle(int index, bool documentsOnly) const { return GetToken(index, documentsOnly); }

    // Appends a token and makes it current; null for a null document or a refused kind.
    SPrjToken* AddToken(TTokenType kind, CDocument* document);
    SPrjToken* AttachModuleWindow(QObject* window, const QString& name);
    void DetachWindow(QObject* window);

    SPrjToken* FindTokenByDocument(const CDocument* document, bool fromEnd = false) const;
    SPrjToken* FindTokenByWindow(const QObject* window) const;
    SPrjToken* FindTokenByDocumentAndKind(const CDocument* document, TTokenType kind) const;
    SPrjToken* FindDocumentToken(const CDocument* document) const;
    SPrjToken* FindTokenByDocumentName(const QString& name, const SPrjToken* excluded) const;
    QString MakeUniqueDocumentName(const QString& name, const SPrjToken* excluded) const;

    QString GetTokenDocumentName(const SPrjToken* token) const;
    QString GetTokenModuleName(const SPrjToken* token) const;
    CDocument* GetTokenDocument(const SPrjToken* token) const { return token ? token->Document : nullptr; }

    CDocument* FindPrimaryDocument() const;
    void SetActiveToken(SPrjToken* token);
    SPrjToken* GetActiveToken() const { return m_Current; }
    CDocument* GetActiveDocument() const { return m_Current ? m_Current->Document : nullptr; }

    void CloseToken(SPrjToken* token);
    void CloseAllTokens();
    void RemoveToken(SPrjToken* token);
    bool MoveToken(SPrjToken* token, bool up);
    SPrjToken* PreviousDocumentToken(const SPrjToken* token) const;
    SPrjToken* NextDocumentToken(const SPrjToken* token) const;

    void SortTokensPrimaryFirst();
    void SortTokensByName();
    void RefreshProjectTree();

    // Called by a token whose text changed: 0 document name, 1 module name, 2 view name.
    void OnTokenTextChanged(SPrjToken* token, int which);

    // The document kind the order rules look at (0 without document).
    static int32_t DocumentKindOf(const CDocument* document);

private:
    using TList = std::list<std::unique_ptr<SPrjToken>>;
    void ForgetIndex() const { m_CacheValid = false; }
    void Relink();

    CB3DProject* m_Project;
    TList m_TokenList;
    SPrjToken* m_Current = nullptr;
    // Indexed access walks from the position reached last, so loops over GetToken(i) stay linear.
    mutable bool m_CacheValid = false;
    mutable int m_CacheIndex = 0;
    mutable TList::const_iterator m_CacheIt;
};
