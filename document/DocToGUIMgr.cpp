/*
 * Keeps one ordered list of tokens that ties a project's documents to the windows showing them,
 * and derives window captions, lookups, order and closing from it. A token reports a changed text
 * to the registry, which rebuilds its caption and copies a document name to the other tokens of
 * the same document. Windows are titled, shown and focused through optional hooks. Closing runs
 * through RemoveToken, which deletes the window and, for a document token, the document, so view
 * tokens have to go before the document token they depend on. Changes of the list's order or
 * content must drop the cached position that GetToken walks from.
 */
#include "document/DocToGUIMgr.h"

#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"

#include <QCollator>
#include <QLocale>

#include <cassert>

namespace {

// Either test is enough, because Unicode case folding and lower-casing do not agree for every
// letter.
bool SameNameIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0 || a.toLower() == b.toLower();
}

// The sign follows the user's default locale. Names that differ just in case compare as equal, and
// a stable sort then leaves them in their present order.
int CompareNamesInLocale(const QString& a, const QString& b)
{
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c.compare(a, b);
}

} // namespace

// ---- SPrjToken ----

bool IsDocumentTokenKind(TTokenType kind)
{
    return kind == TTokenType::ttDocPrimary || kind == TTokenType::ttDocSecondary || kind == TTokenType::ttDocOther;
}

bool IsValidTokenKind(TTokenType kind)
{
    // A new kind has to be added here before AddToken accepts it. The default branch also refuses
    // ttUnknown, the kind a token has after Reset.
    switch (kind) {
    case TTokenType::ttDocPrimary:
    case TTokenType::ttDocSecondary:
    case TTokenType::ttDocOther:
    case TTokenType::ttDrawing:
    case TTokenType::ttPointList:
    case TTokenType::ttEntityList:
    case TTokenType::tt3DView:
    case TTokenType::ttModuleWindow:
    case TTokenType::ttFieldBookMain:
    case TTokenType::ttFieldBookPointList:
    case TTokenType::ttFieldBookPreprocessing:
        return true;
    default:
        return false;
    }
}

// The field is a reference to one of the token's own texts and is written before the registry is
// told, since the registry reads the new text back from the token. An unchanged text ends here and
// causes no caption work.
void SPrjToken::SetText(QString& field, const QString& text, int which)
{
    if (field == text)
        return;
    field = text;
    // The assertion works in debug builds alone; where it is compiled out, a token without a
    // registry just keeps the new text.
    assert(m_DocToGUIMgr != nullptr && "m_DocToGUIMgr != NULL");
    if (m_DocToGUIMgr)
        m_DocToGUIMgr->OnTokenTextChanged(this, which);
}

void SPrjToken::SetDocumentName(const QString& text)
{
    SetText(DocumentName, text, 0);
}

void SPrjToken::SetModuleName(const QString& text)
{
    SetText(ModuleName, text, 1);
}

void SPrjToken::SetViewName(const QString& text)
{
    SetText(ViewName, text, 2);
}

// Passing null detaches the window without deleting it. UpdateCaption then has no window to work
// on, so the old window keeps the caption it had.
void SPrjToken::SetWindow(QObject* window)
{
    if (Window.data() == window)
        return;
    Window = window;
    UpdateCaption();
}

void SPrjToken::UpdateCaption()
{
    if (!Window)
        return;
    // The drawings' module name is stored as designed ("Grafica"); the caption shows it in the
    // user's language.
    QString module = ModuleName;
    // The translated name is used when the language string has text; otherwise the stored name
    // stays, so the caption does not start with a blank.
    if (module == QLatin1String("Grafica") && !LoadLangString(10001).isEmpty())
        module = LoadLangString(10001);
    // With module "Survey", document "Plan" and view "North" the caption is "Survey - Plan
    // (North)"; without a view name it is "Survey - Plan".
    QString caption = module + QStringLiteral(" - ") + DocumentName;
    // The 3D window reads "<caption> (3D)" whatever its node is called in the tree.
    if (Kind == TTokenType::tt3DView)
        caption += QStringLiteral(" (3D)");
    else if (!ViewName.isEmpty())
        caption += QStringLiteral(" (") + ViewName + QStringLiteral(")");
    // Without an installed hook the caption is built but goes nowhere.
    if (const auto& set = DocumentHooks().SetWindowCaption)
        set(Window.data(), caption);
}

// The result tells whether the token has a window, not whether a hook was there to show it.
bool SPrjToken::ShowWindow()
{
    if (!Window)
        return false;
    if (const auto& show = DocumentHooks().ShowWindow)
        show(Window.data());
    return true;
}

// The fields are written directly, not through the setters, so no caption is rebuilt and no other
// token is renamed. The window and the document are let go of, not deleted.
void SPrjToken::Reset()
{
    m_DocToGUIMgr = nullptr;
    Kind = TTokenType::ttUnknown;
    Document = nullptr;
    Window = nullptr;
    DocumentName = QStringLiteral("$unknowndocument$");
    ModuleName = QStringLiteral("$unknownmodule$");
    ViewName.clear();
}

// ---- TDocToGUIMgr ----

TDocToGUIMgr::TDocToGUIMgr(CB3DProject* project) : m_Project(project)
{
    // The project is used without a null test when a token is activated or removed and when the
    // tree is refreshed, so it must be given and must outlive those calls.
    assert(m_Project != nullptr && "m_Project != NULL");
}

TDocToGUIMgr::~TDocToGUIMgr()
{
    // This does not pass through RemoveToken, where windows and documents are deleted;
    // CloseAllTokens is the call that takes the tokens down that way.
    m_TokenList.clear();
}

int32_t TDocToGUIMgr::DocumentKindOf(const CDocument* document)
{
    return document ? document->GetKind() : 0;
}

int TDocToGUIMgr::GetTokenCount(bool documentsOnly) const
{
    if (!documentsOnly)
        return int(m_TokenList.size());
    int n = 0;
    for (const auto& t : m_TokenList)
        n += IsDocumentTokenKind(t->Kind) ? 1 : 0;
    return n;
}

SPrjToken* TDocToGUIMgr::GetToken(int index, bool documentsOnly) const
{
    if (index < 0)
        return nullptr;
    if (documentsOnly) {
        // The index counts down on document tokens alone, as the kind is tested first. With the
        // tokens D1, V1, D2 and index 1, D1 lowers it to 0, V1 is passed over and D2 is returned.
        for (const auto& t : m_TokenList)
            if (IsDocumentTokenKind(t->Kind) && index-- == 0)
                return t.get();
        return nullptr;
    }
    const int count = int(m_TokenList.size());
    if (index >= count)
        return nullptr;
    // Walk from the nearest of the front, the back and the position reached last.
    TList::const_iterator it;
    int at;
    // For 10 tokens and index 6, fromBack is 3, so the walk would start at 9 and take three steps.
    // If position 5 was reached last, it is one step away and is used instead.
    const int fromBack = count - 1 - index;
    if (index <= fromBack) {
        it = m_TokenList.begin();
        at = 0;
    } else {
        it = std::prev(m_TokenList.end());
        at = count - 1;
    }
    if (m_CacheValid && std::abs(m_CacheIndex - index) < std::abs(at - index)) {
        it = m_CacheIt;
        at = m_CacheIndex;
    }
    for (; at < index; ++at)
        ++it;
    for (; at > index; --at)
        --it;
    // The position is stored even though the method is const, so calls from two threads at once
    // would disturb each other.
    m_CacheValid = true;
    m_CacheIndex = index;
    m_CacheIt = it;
    return it->get();
}

// The new token owns nothing until it is in the list: when null comes back, the caller still has
// the document. No check is made for a token of the same document and kind.
SPrjToken* TDocToGUIMgr::AddToken(TTokenType kind, CDocument* document)
{
    if (!document || !IsValidTokenKind(kind))
        return nullptr;
    auto token = std::make_unique<SPrjToken>();
    token->m_DocToGUIMgr = this;
    token->Kind = kind;
    token->Document = document;
    SPrjToken* raw = token.get();
    m_TokenList.push_back(std::move(token));
    // The entry can be taken only after the insertion. Removing and moving start from it without a
    // search, and it stays valid when the list is sorted or spliced.
    raw->m_Entry = std::prev(m_TokenList.end());
    ForgetIndex();
    // Set directly, so unlike SetActiveToken this does not ask for the focus; the token has no
    // window yet.
    m_Current = raw;
    return raw;
}

// No token is made here: the primary document must already have one of the matching kind,
// otherwise the answer is null and the window stays unattached. Names other than the three listed
// lead to the first ttModuleWindow token.
SPrjToken* TDocToGUIMgr::AttachModuleWindow(QObject* window, const QString& name)
{
    if (!window || name.isEmpty())
        return nullptr;
    TTokenType kind = TTokenType::ttModuleWindow;
    if (name == QLatin1String("fieldbook_mainwindow"))
        kind = TTokenType::ttFieldBookMain;
    else if (name == QLatin1String("fieldbook_pointlist"))
        kind = TTokenType::ttFieldBookPointList;
    else if (name == QLatin1String("fieldbook_zezovaviv"))
        kind = TTokenType::ttFieldBookPreprocessing;
    CDocument* primary = FindPrimaryDocument();
    if (!primary)
        return nullptr;
    SPrjToken* token = FindTokenByDocumentAndKind(primary, kind);
    if (token)
        token->SetWindow(window);
    return token;
}

void TDocToGUIMgr::DetachWindow(QObject* window)
{
    if (SPrjToken* token = FindTokenByWindow(window))
        token->SetWindow(nullptr);
}

// Searching from the end finds the document's last token, which CloseToken uses to remove views
// before the document token.
SPrjToken* TDocToGUIMgr::FindTokenByDocument(const CDocument* document, bool fromEnd) const
{
    if (fromEnd) {
        for (auto it = m_TokenList.rbegin(); it != m_TokenList.rend(); ++it)
            if ((*it)->Document == document)
                return it->get();
        return nullptr;
    }
    for (const auto& t : m_TokenList)
        if (t->Document == document)
            return t.get();
    return nullptr;
}

SPrjToken* TDocToGUIMgr::FindTokenByWindow(const QObject* window) const
{
    // Without this test a null window would match the first token that has no window.
    if (!window)
        return nullptr;
    for (const auto& t : m_TokenList)
        if (t->Window.data() == window)
            return t.get();
    return nullptr;
}

SPrjToken* TDocToGUIMgr::FindTokenByDocumentAndKind(const CDocument* document, TTokenType kind) const
{
    for (const auto& t : m_TokenList)
        if (t->Document == document && t->Kind == kind)
            return t.get();
    return nullptr;
}

SPrjToken* TDocToGUIMgr::FindDocumentToken(const CDocument* document) const
{
    for (const auto& t : m_TokenList)
        if (t->Document == document && IsDocumentTokenKind(t->Kind))
            return t.get();
    return nullptr;
}

// The excluded token lets a caller check a name without the token that already bears it getting in
// the way.
SPrjToken* TDocToGUIMgr::FindTokenByDocumentName(const QString& name, const SPrjToken* excluded) const
{
    for (const auto& t : m_TokenList)
        if (t.get() != excluded && SameNameIgnoringCase(t->DocumentName, name))
            return t.get();
    return nullptr;
}

QString TDocToGUIMgr::MakeUniqueDocumentName(const QString& name, const SPrjToken* excluded) const
{
    if (!FindTokenByDocumentName(name, excluded))
        return name;
    // If "Plan" and "plan_1" are taken, "Plan" becomes "Plan_2", as case is ignored. The loop ends
    // because a finite list cannot hold every number.
    for (int n = 1;; ++n) {
        const QString candidate = name + u'_' + QString::number(n); // the name may hold "%1"
        if (!FindTokenByDocumentName(candidate, excluded))
            return candidate;
    }
}

QString TDocToGUIMgr::GetTokenDocumentName(const SPrjToken* token) const
{
    return token ? token->DocumentName : QString();
}

QString TDocToGUIMgr::GetTokenModuleName(const SPrjToken* token) const
{
    return token ? token->ModuleName : QString();
}

// Goes by the kind of the document, not of the token, so a view token of a document of kind 1
// would serve as well.
CDocument* TDocToGUIMgr::FindPrimaryDocument() const
{
    for (const auto& t : m_TokenList)
        if (DocumentKindOf(t->Document) == 1)
            return t->Document;
    return nullptr;
}

void TDocToGUIMgr::SetActiveToken(SPrjToken* token)
{
    if (!token) {
        m_Current = nullptr;
        return;
    }
    if (token == m_Current)
        return;
    // The token becomes current before the focus hook runs, so a call that comes back with the
    // same token stops at the test above.
    m_Current = token;
    QObject* main = m_Project->GetMainWindow();
    if (main && token->Window && token->Window != main)
        if (const auto& focus = DocumentHooks().FocusWindow)
            focus(token->Window.data());
}

void TDocToGUIMgr::RemoveToken(SPrjToken* token)
{
    if (!token || token->m_DocToGUIMgr != this)
        return;
    // The entry and both neighbours are taken while the token is still in the list; they decide
    // below which token becomes current.
    const auto entry = token->m_Entry;
    SPrjToken* prev = entry == m_TokenList.begin() ? nullptr : std::prev(entry)->get();
    SPrjToken* next = std::next(entry) == m_TokenList.end() ? nullptr : std::next(entry)->get();
    if (QObject* w = token->Window.data()) {
        // Cleared before the delete, so code that runs while the window is destroyed does not find
        // it through this token.
        token->Window = nullptr;
        delete w;
    }
    if (IsDocumentTokenKind(token->Kind) && token->Document) {
        // The token lets go of the document first, then the project forgets it, and the delete
        // comes last. Other tokens of the document would keep a dangling pointer, so they must be
        // gone by now.
        CDocument* doc = std::exchange(token->Document, nullptr);
        m_Project->ForgetDocument(doc);
        delete doc;
    }
    // Has to be read before the erase, which frees the token.
    const bool wasCurrent = m_Current == token;
    m_TokenList.erase(entry); // frees the token
    ForgetIndex();
    if (wasCurrent) {
        if (next && next->Window)
            m_Current = next;
        else if (prev && prev->Window)
            m_Current = prev;
        else
            m_Current = nullptr;
    }
    // With no current token left, the primary document's first token takes over, this time with a
    // request for focus. If there is no primary document, the test of first->Document prevents a
    // token without a document from being chosen.
    if (!m_Current)
        if (SPrjToken* first = FindTokenByDocument(FindPrimaryDocument()); first && first->Document)
            SetActiveToken(first);
}

void TDocToGUIMgr::CloseToken(SPrjToken* token)
{
    if (!token)
        return;
    // The primary document's first token cannot be closed here, and without a primary document
    // nothing is closed.
    CDocument* primary = FindPrimaryDocument();
    if (!primary || token == FindTokenByDocument(primary))
        return;
    if (IsDocumentTokenKind(token->Kind)) {
        for (;;) {
            SPrjToken* last = FindTokenByDocument(token->Document, true);
            if (!last || last == token)
                break;
            RemoveToken(last);
            // If the same token is still last, RemoveToken refused it; returning avoids an endless
            // loop.
            if (FindTokenByDocument(token->Document, true) == last)
                return;
        }
    }
    RemoveToken(token);
    RefreshProjectTree();
}

void TDocToGUIMgr::CloseAllTokens()
{
    // Working from the back removes views before their document token. Unlike CloseToken, this
    // takes the primary document too.
    while (!m_TokenList.empty())
        RemoveToken(m_TokenList.back().get());
    assert(m_TokenList.size() == 0 && "m_TokenList.GetCount() == 0");
}

SPrjToken* TDocToGUIMgr::PreviousDocumentToken(const SPrjToken* token) const
{
    if (!token)
        return nullptr;
    // The walk starts just before the token's own entry, so for a view token the answer is its own
    // document token.
    for (auto it = token->m_Entry; it != m_TokenList.begin();) {
        --it;
        if (IsDocumentTokenKind((*it)->Kind))
            return it->get();
    }
    return nullptr;
}

SPrjToken* TDocToGUIMgr::NextDocumentToken(const SPrjToken* token) const
{
    if (!token)
        return nullptr;
    for (auto it = std::next(token->m_Entry); it != m_TokenList.end(); ++it)
        if (IsDocumentTokenKind((*it)->Kind))
            return it->get();
    return nullptr;
}

bool TDocToGUIMgr::MoveToken(SPrjToken* token, bool up)
{
    if (!token || token->m_DocToGUIMgr != this)
        return false;
    // Both neighbours are looked up before anything is relinked. From A, a1, B, b1, C, moving B up
    // takes out A, a1 and puts them before C, giving B, b1, A, a1, C.
    SPrjToken* p = PreviousDocumentToken(token);
    SPrjToken* n = NextDocumentToken(token);
    if ((up && !p) || (!up && !n))
        return false;
    TList run;
    if (up) {
        // The previous document with its view tokens goes after this document's run.
        run.splice(run.end(), m_TokenList, p->m_Entry, token->m_Entry);
        m_TokenList.splice(n ? n->m_Entry : m_TokenList.end(), run);
    } else {
        SPrjToken* after = NextDocumentToken(n);
        run.splice(run.end(), m_TokenList, token->m_Entry, n->m_Entry);
        m_TokenList.splice(after ? after->m_Entry : m_TokenList.end(), run);
    }
    ForgetIndex();
    // The primary document returns to the front, so a move past it ends in the old order although
    // the result is true.
    SortTokensPrimaryFirst();
    RefreshProjectTree();
    return true;
}

void TDocToGUIMgr::SortTokensPrimaryFirst()
{
    // std::list::sort is a stable merge sort that relinks entries; iterators stay valid.
    m_TokenList.sort([](const auto& a, const auto& b) {
        // Views point to the same document as their document token, so they compare as equal to it
        // and follow it in their old order.
        return DocumentKindOf(a->Document) == 1 && DocumentKindOf(b->Document) != 1;
    });
    ForgetIndex();
}

void TDocToGUIMgr::SortTokensByName()
{
    m_TokenList.sort([](const auto& a, const auto& b) {
        const bool pa = DocumentKindOf(a->Document) == 1, pb = DocumentKindOf(b->Document) == 1;
        if (pa != pb)
            return pa;
        // The tokens of one document share its name and so stay together, with the document token
        // still first.
        return CompareNamesInLocale(a->DocumentName, b->DocumentName) < 0;
    });
    ForgetIndex();
}

void TDocToGUIMgr::RefreshProjectTree()
{
    m_Project->RefreshProjectTree(false, false);
}

void TDocToGUIMgr::OnTokenTextChanged(SPrjToken* token, int which)
{
    if (!token)
        return;
    token->UpdateCaption();
    if (which != 0)
        return;
    // The name is written to the field directly, since SetDocumentName would call back into this
    // method for each of the tokens.
    for (const auto& t : m_TokenList)
        if (t.get() != token && t->Document == token->Document && t->DocumentName != token->DocumentName) {
            t->DocumentName = token->DocumentName;
            t->UpdateCaption();
        }
}
