// A project whose drawing holds groups or references closed on themselves (or copies of copies
// past what can be drawn) opens with what can be kept, and the user is told once that the file
// is damaged.
#include "tests/document/ProjectFixture.h"
#include "tests/support/CraftedLinkDrawings.h"

#include "app/core/LangSupport.h"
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
