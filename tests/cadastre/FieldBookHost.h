/*
 * Lets a test and the code under test work on the same field book. Attach creates the book,
 * registers the host as its view and hands it to the document; QueryModuleInterface then wraps it
 * in a TBookProject, whose GetDocument gives it out with a reference added for the caller. Attach
 * has to come first: before it the document answers null, and Rows and Header have no book to
 * read.
 */
#pragma once
// A document whose field-book module answers with one book of the real store (document 0), and a
// view that counts the book's updates.

#include "document/Document.h"
#include "platform/fieldbook/FieldBook.h"

#include <QStringList>

class TBookProject final : public TComObject<IFBProject> {
public:
    explicit TBookProject(TSmartRef<IFBDocument> book) : m_Book(std::move(book)) {}
    HRESULT GetDocument(int32_t index, IFBDocument** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (index != 0 || !m_Book)
            return E_INVALIDARG;
        *out = m_Book.Get();
        (*out)->AddRef();
        return S_OK;
    }

private:
    TSmartRef<IFBDocument> m_Book;
};

class TBookDocument : public CDocument {
public:
    using CDocument::CDocument;
    TSmartRef<IFBDocument> book;

protected:
    // The module name is ignored, so each query gets the same book.
    IUnknown* QueryModuleInterface(const QString&) override
    {
        return book ? static_cast<IUnknown*>(new TBookProject(book)) : nullptr;
    }
};

class TFieldBookHost final : public IFBDocumentView {
public:
    ~TFieldBookHost() override
    {
        if (m_Book)
            m_Book->RemoveView(this);
    }
    void Attach(TBookDocument* document, uint32_t uid = 900)
    {
        // The former book must let go of this view first, or it would keep a pointer to a host
        // that no longer follows it.
        if (m_Book)
            m_Book->RemoveView(this);
        m_Book = fbCreateDocument(uid);
        m_Book->AddView(this);
        document->book = m_Book;
        m_Updates = 0;
    }
    IFBDocument* Book() const { return m_Book.Get(); }
    QStringList Rows(int32_t block) const
    {
        QStringList out;
        for (int32_t i = 0; i < m_Book->GetSectionRowCount(block); ++i) {
            CLWideStr row;
            m_Book->GetSectionRow(block, i, &row);
            out.append(row.ToQString());
        }
        return out;
    }
    QString Header() const
    {
        CLWideStr text;
        m_Book->GetHeaderRow(&text);
        return text.ToQString();
    }
    int Updates() const { return m_Updates; }
    void BookUpdated(IFBDocument*, intptr_t) override { ++m_Updates; }

private:
    TSmartRef<IFBDocument> m_Book;
    int m_Updates = 0;
};
