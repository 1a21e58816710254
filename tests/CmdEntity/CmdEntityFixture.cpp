/*
 * Builds a fresh document for each test and runs commands through its undo list. The makers create
 * entities directly in the manager, outside that list, so they form the starting state an undo
 * goes back to. The field book is not part of the document, so it is emptied before and after each
 * test.
 */
#include "tests/CmdEntity/CmdEntityFixture.h"

#include "app/core/LangSupport.h"
#include "tests/support/TestEnv.h"

#include "document/CommandList.h"
#include "platform/fieldbook/FieldBook.h"
#include "tests/support/DrawingFingerprint.h"

void CmdEntityTest::SetUp()
{
    fbClearAll();
    LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
    m_Doc->CreateCadManager(nullptr);
}

void CmdEntityTest::TearDown()
{
    // The document goes first, because discarding undo steps can still reach the field book.
    m_Doc.reset();
    fbClearAll();
}

CEntityPoint* CmdEntityTest::NewPoint(double x, double y, double z, const QString& code)
{
    auto* p = new CEntityPoint(Mgr());
    p->SetXYZ(x, y, z);
    p->SetCode(code);
    p->AutoCreateEUID();
    return p;
}

CEntityPLine* CmdEntityTest::NewPLine(std::initializer_list<T_POINT2D> pts, bool closed)
{
    auto* p = new CEntityPLine(Mgr());
    for (const T_POINT2D& q : pts)
        p->AddVertex(gcVERTEXPOS_LAST, q.X, q.Y, 0.0);
    p->SetClosed(closed);
    p->AutoCreateEUID();
    return p;
}

CEntityText* CmdEntityTest::NewText(const QString& text, double x, double y)
{
    auto* t = new CEntityText(Mgr());
    t->SetText(text);
    t->SetXYZ(x, y, 0);
    t->AutoCreateEUID();
    return t;
}

QString CmdEntityTest::Print() const
{
    return DrawingFingerprint(Mgr());
}

bool CmdEntityTest::Undo()
{
    unsigned failed = 0;
    // A step that failed can still be counted as taken, so both values are needed.
    return m_Doc->GetUndoList()->Undo(1, &failed) == 1 && failed == 0;
}

bool CmdEntityTest::Redo()
{
    unsigned failed = 0;
    return m_Doc->GetUndoList()->Redo(1, &failed) == 1 && failed == 0;
}

QString CmdEntityTest::ExpectExactUndo(std::initializer_list<TCommandPerformer*> members)
{
    // The members were constructed before this call, so whatever their constructors changed is
    // already in this print.
    const QString before = Print();
    auto* group = new TCommandPerformerGroup(cpfDefault, QStringLiteral("step"));
    for (TCommandPerformer* m : members)
        group->Add(m);
    EXPECT_TRUE(m_Doc->GetUndoList()->Add(group));
    EXPECT_TRUE(UndoRedoCycles(m_Doc->GetUndoList(), Mgr(), before));
    return Print();
}
