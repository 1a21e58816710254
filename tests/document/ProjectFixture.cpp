/*
 * Gives each test a new project and a hook that records message box texts and returns m_answer, so
 * a test sets the answer before the call and reads m_boxes after it.
 */
#include "tests/document/ProjectFixture.h"

#include "app/core/LangSupport.h"
#include "document/ProjectFileData.h"
#include "platform/storage/Stream.h"
#include "platform/storage/VirtualFileSystem.h"
#include "tests/support/TestEnv.h"

void ProjectTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The main ini file (backups, graph cursor) lives in the test's own configuration folder.
    PrepareProjectFolders(TestBinDir());
    m_b = std::make_unique<TProjectBuilder>(TestBinDir() + QStringLiteral("/Lang"));
    m_oldHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
        m_boxes << text;
        return m_answer;
    });
}

void ProjectTest::TearDown()
{
    // The project goes while the hook is still in place, so a box shown during its destruction is
    // recorded too.
    m_b.reset();
    // The hook captures this fixture, so it must not outlive it.
    SetMsgBoxHook(m_oldHook);
}

CB3DProject* ProjectTest::Reopen()
{
    return m_b->Renew();
}

bool ProjectTest::Shown(int messageId, const QString& arg) const
{
    const QString text = LoadLangMessage(HInstance, messageId, arg);
    // A match needs the whole text, built from the same arg, not a part of it.
    return m_boxes.contains(text);
}

void ProjectTest::WriteOneDrawingProject(const QString& file, const void* drawing, size_t size)
{
    TSmartRef<IStorage> root, docs, doc;
    TSmartRef<IStream> cad;
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(
        StgCreateVirtualFileSystem(reinterpret_cast<const char16_t*>(file.utf16()), PROJECT_FILE_CLASS, root.Put()),
        S_OK);
    ASSERT_EQ(WriteApplicationData(root.Get(), SApplicationData{}), S_OK);
    ASSERT_EQ(root->CreateStorage(PRJ_DOCUMENTS, 0, docs.Put()), S_OK);
    ASSERT_EQ(docs->CreateStorage(u"Rilievo", 0, doc.Put()), S_OK);
    SProjectData data;
    data.docType = 1;
    ASSERT_EQ(WriteProjectData(doc.Get(), data), S_OK);
    ASSERT_EQ(doc->CreateStream(PRJ_CADDATA, 0, cad.Put()), S_OK);
    ASSERT_EQ(StreamWriteAll(cad.Get(), drawing, uint32_t(size)), S_OK);
    cad.Reset();
    ASSERT_EQ(root.As<IStgCommit>()->Commit(1), S_OK);
}
