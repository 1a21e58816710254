#include "tests/document/ProjectFixture.h"

#include "app/core/LangSupport.h"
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
    m_b.reset();
    SetMsgBoxHook(m_oldHook);
}

CB3DProject* ProjectTest::Reopen()
{
    return m_b->Renew();
}

bool ProjectTest::Shown(int messageId, const QString& arg) const
{
    const QString text = LoadLangMessage(HInstance, messageId, arg);
    return m_boxes.contains(text);
}
