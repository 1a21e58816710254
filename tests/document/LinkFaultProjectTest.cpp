// A project whose drawing holds groups or references closed on themselves (or copies of copies
// past what can be drawn) opens with what can be kept, and the user is told once that the file
// is damaged.
#include "tests/document/ProjectFixture.h"
#include "tests/support/CraftedLinkDrawings.h"

#include "app/core/LangSupport.h"
#include "document/CommandList.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityPLine.h"

#include <QDir>
#include <QFile>

TEST_F(ProjectTest, ADrawingWithLinksClosedOnThemselvesOpensWithOneWarning)
{
    for (const SCraftedLinkDrawing& c : CraftedLinkDrawings()) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> bytes = c.Make();
        const QString file = Path(QStringLiteral("%1.gpf").arg(QLatin1String(c.Name)));
        WriteOneDrawingProject(file, bytes.data(), bytes.size());
        CB3DProject* p = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(file, false, false));
        EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1191, file, QStringLiteral("Rilievo"))});
        SPrjToken* t = p->GetToken(0, true);
        ASSERT_TRUE(t && t->Document && t->Document->GetCadManager());
        EXPECT_EQ(t->Document->GetCadManager()->GetEntityCountByType(ECadObjType::PLine), 1); // the line is kept
    }
}

// A chain of references opens with a warning only when some of it lies past the depth that the
// paint, the extents and the picks follow: all of it is kept.
// GEMRA_WRITE_CHAIN_PROJECTS=<folder> keeps the projects there (to open them in the program).
TEST_F(ProjectTest, AChainOfReferencesPastTheDepthOpensWithTheWarning)
{
    const QString keep = qEnvironmentVariable("GEMRA_WRITE_CHAIN_PROJECTS");
    for (int n : {9, 12, kCadLinkDepth, kCadLinkDepth + 1}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> bytes = CraftedReferenceChain(n);
        const QString file = Path(QStringLiteral("chain-%1.gpf").arg(n));
        WriteOneDrawingProject(file, bytes.data(), bytes.size());
        if (!keep.isEmpty()) {
            const QString copy = QDir(keep).filePath(QStringLiteral("chain-%1.gpf").arg(n));
            QFile::remove(copy);
            QFile::copy(file, copy);
        }
        CB3DProject* p = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(file, false, false));
        if (n > kCadLinkDepth)
            EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1191, file, QStringLiteral("Rilievo"))});
        else
            EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
        SPrjToken* t = p->GetToken(0, true);
        ASSERT_TRUE(t && t->Document && t->Document->GetCadManager());
        EXPECT_EQ(t->Document->GetCadManager()->GetEntityCountByType(ECadObjType::Reference), n);
    }
}

// Groups one in another past the depth, as a project saved before the nesting was bounded holds
// them: the project opens with the warning, each member that would stand past the depth left
// out of its group but kept in the drawing; saved again, it keeps every entity and opens without
// the warning, its groups as they were opened.
TEST_F(ProjectTest, GroupsPastTheDepthOpenWithTheWarningAndSaveAgainWithEveryEntity)
{
    for (int n : {kCadLinkDepth + 1, 1000}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> bytes = CraftedGroupChain(n);
        const QString file = Path(QStringLiteral("groups-%1.gpf").arg(n));
        WriteOneDrawingProject(file, bytes.data(), bytes.size());
        struct SCounts {
            int Entities, Groups, Points, Lines, Grouped;
        };
        auto counts = [](const CCadManager* m) {
            SCounts c{m->GetEntityCount(), m->GetEntityCountByType(ECadObjType::Group),
                      m->GetEntityCountByType(ECadObjType::Point), m->GetEntityCountByType(ECadObjType::PLine), 0};
            for (CCadEntity* e = m->FirstEntityObj(); e; e = e->NextInOrder())
                if (e->GetEntityGroup())
                    ++c.Grouped;
            return c;
        };
        CB3DProject* p = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(file, false, false));
        EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1191, file, QStringLiteral("Rilievo"))});
        SPrjToken* t = p->GetToken(0, true);
        ASSERT_TRUE(t && t->Document && t->Document->GetCadManager());
        const SCounts opened = counts(t->Document->GetCadManager());
        EXPECT_EQ(opened.Groups, n);
        EXPECT_EQ(opened.Points, n - 1); // the points the groups held before their links were made
        EXPECT_EQ(opened.Lines, 1);
        EXPECT_EQ(opened.Entities, 2 * n);
        // one group in every kCadLinkDepth stays out of the one above it
        EXPECT_EQ(opened.Grouped, n - 1 - (n - 1) / kCadLinkDepth + 1);
        t->Document->SetModifiedFlag();
        ASSERT_TRUE(p->SaveProject());

        p = Reopen();
        m_boxes.clear();
        ASSERT_TRUE(p->LoadProject(file, false, false));
        EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
        t = p->GetToken(0, true);
        ASSERT_TRUE(t && t->Document && t->Document->GetCadManager());
        const SCounts saved = counts(t->Document->GetCadManager());
        EXPECT_EQ(saved.Entities, opened.Entities);
        EXPECT_EQ(saved.Groups, opened.Groups);
        EXPECT_EQ(saved.Points, opened.Points);
        EXPECT_EQ(saved.Lines, opened.Lines);
        EXPECT_EQ(saved.Grouped, opened.Grouped);
        EXPECT_EQ(CadCountLinkFaults(*t->Document->GetCadManager()), 0u);
    }
}

// What the commands make opens without the warning: a line grouped as deep as a drawing is drawn
// refuses a reference of its outermost group (the drawing and its history as they were), takes
// one of the group one level less, and the project saved and opened again is not damaged.
TEST_F(ProjectTest, AReferenceTheCommandMakesOpensWithoutTheWarning)
{
    SPrjToken* t = AddDocument(1, QStringLiteral("Rilievo"), 0);
    ASSERT_TRUE(t && t->Document && t->Document->GetCadManager());
    CDocument* d = t->Document;
    CCadManager* m = d->GetCadManager();
    auto* line = new CEntityPLine(m);
    line->AddVertex(gcVERTEXPOS_LAST, 0.0, 0.0, 0.0);
    line->AddVertex(gcVERTEXPOS_LAST, 10.0, 10.0, 0.0);
    line->AutoCreateEUID();
    line->SetSelected(true, false);
    for (int i = 0; i < kCadLinkDepth; ++i)
        d->GroupSelection(); // each new group is the selection
    ASSERT_EQ(m->GetEntityCountByType(ECadObjType::Group), kCadLinkDepth);
    ASSERT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    CCadEntity* outermost = m->FirstSelectEntityObj();
    ASSERT_TRUE(outermost && outermost->GetObjectID() == ECadObjType::Group && !outermost->GetEntityGroup());

    // As deep as drawn: refused, and told.
    const unsigned steps = d->GetUndoList()->GetUndoCount();
    EXPECT_FALSE(d->CreateReferences(nullptr, nullptr, false, 50, 50, 1, 1));
    EXPECT_EQ(m_boxes, QStringList{LoadLangMessage(HInstance, 1193, kCadLinkDepth)});
    EXPECT_EQ(m->GetEntityCountByType(ECadObjType::Reference), 0);
    EXPECT_EQ(d->GetUndoList()->GetUndoCount(), steps);

    // One level less: made, saved, and opened again without a word.
    m->UnselectAllEntity();
    static_cast<CEntityGroup*>(outermost)->FirstEntity()->SetSelected(true, false);
    m_boxes.clear();
    ASSERT_TRUE(d->CreateReferences(nullptr, nullptr, false, 50, 50, 1, 1));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    ASSERT_EQ(m->GetEntityCountByType(ECadObjType::Reference), 1);
    const QString file = Path(QStringLiteral("deep.gpf"));
    ASSERT_TRUE(Project()->SaveProjectAs(file));
    CB3DProject* p = Reopen();
    m_boxes.clear();
    ASSERT_TRUE(p->LoadProject(file, false, false));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join(u'\n').toStdString();
    t = p->GetToken(0, true);
    ASSERT_TRUE(t && t->Document && t->Document->GetCadManager());
    EXPECT_EQ(t->Document->GetCadManager()->GetEntityCountByType(ECadObjType::Reference), 1);
    EXPECT_EQ(t->Document->GetCadManager()->GetEntityCountByType(ECadObjType::Group), kCadLinkDepth);
    EXPECT_EQ(CadCountLinkFaults(*t->Document->GetCadManager()), 0u);
}
