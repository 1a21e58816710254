/*
 * Checks how a document follows its links to a field book when it loads map extracts, filters and
 * marks points, deletes a point and renames one. The fixture creates book 700, tells the CAD
 * manager its UID and gives the same book to TBookDocument, which wraps it in a project whenever a
 * module is queried. What the document does to the book can therefore be read back through m_Book.
 * Message box questions are recorded and answered from a list, and the log named by EMP_TEST_LOG
 * shows what was loaded.
 */
#include "tests/document/DocTestFixture.h"

#include "document/CmdUndoProperty.h"
#include "document/CommandList.h"
#include "document/DocumentHooks.h"
#include "platform/cadengine/Drawing.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnv.h"

#include <QFile>

namespace {
class TProject final : public TComObject<IFBProject> {
public:
    explicit TProject(TSmartRef<IFBDocument> doc) : m_Doc(std::move(doc)) {}
    HRESULT GetDocument(int32_t, IFBDocument** out) override
    {
        // On failure the out pointer is left as it was, so a caller must go by the result.
        if (!m_Doc)
            return E_FAIL;
        *out = m_Doc.Get();
        (*out)->AddRef();
        return S_OK;
    }

private:
    TSmartRef<IFBDocument> m_Doc;
};

class TBookDocument : public CDocument {
public:
    using CDocument::CDocument;
    TSmartRef<IFBDocument> book;

protected:
    IUnknown* QueryModuleInterface(const QString&) override
    {
        if (!book)
            return nullptr;
        // Each query makes a new project around the same book, so changes to the book outlast the
        // project.
        IUnknown* u = new TProject(book);
        return u;
    }
};
} // namespace

class FieldBookLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseBuildMessageFiles();
        fbClearAll();
        m_Doc = std::make_unique<TBookDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
        m_Book = fbCreateDocument(700);
        m_Doc->GetCadManager()->SetFieldBookDocUID(700);
        m_Doc->book = m_Book;
        DocumentHooks().ProgramFolder = [] { return QStringLiteral(EMP_DRIVER_DIR); };
        m_Log = TestHome() + QStringLiteral("/emp.log");
        // Log() gives an empty string for a missing file, so a log left by an earlier test must
        // not be there when a test expects that nothing was loaded.
        QFile::remove(m_Log);
        qputenv("EMP_TEST_LOG", m_Log.toLocal8Bit());
        m_PrevHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            asked.push_back(text);
            // The question is stored first, so question n takes answers[n - 1]: with {IDYES, IDNO}
            // the first gets Yes, the second No and a third No again.
            return asked.size() <= answers.size() ? answers[asked.size() - 1] : IDNO;
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        SetMsgBoxHook(m_PrevHook);
        DocumentHooks().ProgramFolder = nullptr;
        m_Doc.reset();
        fbClearAll();
    }
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }
    CEntityPoint* NewPoint(uint32_t fbUid, const QString& code)
    {
        auto* p = new CEntityPoint(Mgr());
        p->SetXYZ(1, 2, 3);
        p->SetCode(code);
        p->SetFieldBookUID(fbUid);
        p->AutoCreateEUID();
        return p;
    }
    QString Log() const
    {
        QFile f(m_Log);
        // Latin-1 turns each byte into one character, so toLatin1() in a test gives back the exact
        // bytes of the log.
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    std::unique_ptr<TBookDocument> m_Doc;
    TSmartRef<IFBDocument> m_Book;
    QString m_Log;
    TMsgBoxHook m_PrevHook;
    std::vector<QString> asked;
    std::vector<int> answers; // in the order asked; No once they run out
};

TEST_F(FieldBookLinksTest, FurtherRowsAloneAreNeitherAskedNorLoaded)
{
    m_Book->AddSectionRow(12, u"solo");
    m_Doc->LoadMapExtract();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(m_Book->GetSectionRowCount(12), 1);
}

TEST_F(FieldBookLinksTest, AnswersDecideWhatIsLoadedAndWhatIsCleared)
{
    m_Book->AddSectionRow(11, u"riga 1");
    m_Book->AddSectionRow(11, u"citt\u00e0 \u20ac");
    m_Book->AddSectionRow(12, u"altra");
    // No to the first question: both sections are cleared and nothing is loaded.
    answers = {};
    // Two sections hold rows, yet one No settles both.
    m_Doc->LoadMapExtract();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(m_Book->GetSectionRowCount(11), 0);
    EXPECT_EQ(m_Book->GetSectionRowCount(12), 0);

    // Yes, then No: the first rows are loaded (in Windows-1252), the further rows cleared.
    m_Book->AddSectionRow(11, u"riga 1");
    m_Book->AddSectionRow(11, u"citt\u00e0 \u20ac");
    m_Book->AddSectionRow(12, u"altra");
    CEntityPoint* linked = NewPoint(5, QStringLiteral("5"));
    CEntityText* label = linked->AddLabel(QStringLiteral("5"));
    CEntityPoint* unlinked = NewPoint(0, QStringLiteral("6"));
    // The hook picks answers by the length of this list. With the earlier question still in it,
    // the next one would be number 2 and get No instead of Yes.
    asked.clear();
    answers = {IDYES, IDNO};
    m_Doc->LoadMapExtract();
    EXPECT_EQ(asked.size(), 2u);
    // In Windows-1252 the accented a is E0 and the euro sign 80, one byte each.
    EXPECT_EQ(Log().toLatin1(), QByteArray("begin 0 doc\nrow 1 riga 1\nrow 1 citt\xe0 \x80\nend 0 \n"));
    EXPECT_EQ(m_Book->GetSectionRowCount(12), 0);
    auto* libretto = Mgr()->GetObjectByName(QStringLiteral("Libretto"), EObjectList::Drawings);
    ASSERT_NE(libretto, nullptr);
    EXPECT_EQ(linked->GetDrawing(), libretto);
    EXPECT_EQ(label->GetDrawing(), libretto);
    EXPECT_NE(unlinked->GetDrawing(), libretto);
}

TEST_F(FieldBookLinksTest, QualityFiltersAndMarksThePoints)
{
    TSmartRef<IFBPoint> good = fbCreatePoint(1), poor = fbCreatePoint(2);
    good->SetQuality(3);
    poor->SetQuality(1);
    CEntityPoint* a = NewPoint(1, QStringLiteral("1"));
    CEntityPoint* b = NewPoint(2, QStringLiteral("2"));
    CEntityPoint* c = NewPoint(0, QStringLiteral("3"));
    for (CEntityPoint* p : {a, b, c})
        p->SetSelected(true, false);
    // Quality 3 stays selected and quality 1 is dropped. The point with UID 0 has no book quality
    // to judge and stays selected too.
    m_Doc->FilterSelFieldBookPoints();
    EXPECT_TRUE(a->ISSelected());
    EXPECT_FALSE(b->ISSelected());
    EXPECT_TRUE(c->ISSelected());
    m_Doc->MarkFieldBookPoints(true);
    EXPECT_EQ(poor->GetQuality(), 1);
    // With true the deselected poor point kept quality 1; with false it is raised to 3.
    m_Doc->MarkFieldBookPoints(false);
    EXPECT_EQ(poor->GetQuality(), 3);
}

TEST_F(FieldBookLinksTest, DeletingWithTheRecordIsFinal)
{
    TSmartRef<IFBPoint> fb = fbCreatePoint(9);
    // Gives up the test's own reference, so it does not hold the record during the deletion.
    fb.Reset();
    CEntityPoint* p = NewPoint(9, QStringLiteral("9"));
    p->AddLabel(QStringLiteral("a"));
    p->AddLabel(QStringLiteral("b"));
    m_Doc->AddCommand(MakeUndoPropertyString(Mgr(), gcPROP_NAME, p, QStringLiteral("nome")));
    ASSERT_EQ(m_Doc->GetUndoList()->GetUndoCount(), 1u);
    const int before = Mgr()->GetEntityCount();
    m_Doc->DeletePointWithFieldBookRecord(p);
    // The point and its two labels go together, which makes three entities.
    EXPECT_EQ(Mgr()->GetEntityCount(), before - 3);
    EXPECT_EQ(m_Doc->GetUndoList()->GetUndoCount(), 0u); // no step may refer to the point now
    EXPECT_FALSE(fbPointFromUID(9));
}

TEST_F(FieldBookLinksTest, RenamingRepointsStationsAndMeasures)
{
    TSmartRef<IFBPoint> fb = fbCreatePoint(4);
    CEntityPoint* p = NewPoint(4, QStringLiteral("4"));
    m_Book->AddReference(true, 4);
    m_Book->AddReference(true, 8);
    m_Book->AddReference(true, 4);
    m_Book->AddReference(false, 4);
    m_Doc->RenameFieldBookPoint(p, QStringLiteral("PF01"));
    EXPECT_EQ(m_Book->GetStationCountReferring(4), 0);
    EXPECT_EQ(m_Book->GetMeasureCountReferring(4), 0);
    EXPECT_EQ(m_Book->GetStationCountReferring(8), 1);
    EXPECT_EQ(m_Book->FindPointName(u"PF01"), S_OK);
    CLWideStr name;
    // Index 2 counts from zero over the stations 4, 8, 4, so this is the second station that
    // referred to point 4.
    m_Book->GetReferenceName(true, 2, &name);
    EXPECT_EQ(name.ToQString(), QStringLiteral("PF01"));
    EXPECT_EQ(p->GetCode(), QStringLiteral("4")); // the drawing point keeps its code
}
