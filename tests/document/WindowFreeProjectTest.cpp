// The document layer on its own: a program that links no widgets and registers no hooks of the
// main window still makes, saves and loads projects, posts to its windows and asks its boxes.

#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowMessages.h"
#include "tests/document/PointsDocument.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A window as the document sees it: an object that receives the messages posted to it.
class TMessageRecorder : public QObject {
public:
    using QObject::QObject;
    std::vector<TMessage> received;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != TWindowMessageEvent::EventType())
            return QObject::event(e);
        received.push_back(static_cast<TWindowMessageEvent*>(e)->Message);
        return true;
    }
};

class WindowFreeProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        PrepareProjectFolders(TestBinDir());
        m_oldHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_boxes << text;
            return IDOK;
        });
        Renew();
    }
    void TearDown() override
    {
        m_project.reset();
        SetMsgBoxHook(m_oldHook);
    }
    CB3DProject* Renew()
    {
        m_project.reset();
        m_project = std::make_unique<CB3DProject>(nullptr, nullptr, nullptr);
        m_project->SetMainWindow(&m_mainWindow);
        return m_project.get();
    }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QObject m_mainWindow;
    std::unique_ptr<CB3DProject> m_project;
    QStringList m_boxes;
    TMsgBoxHook m_oldHook;
};

std::vector<QString> Titles(CB3DProject* p)
{
    std::vector<QString> out;
    for (int i = 0; SPrjToken* t = p->GetToken(i, true); ++i)
        out.push_back(t->DocumentName);
    return out;
}

} // namespace

TEST_F(WindowFreeProject, SavesAndLoadsWithNoHookOfTheMainWindow)
{
    const TDocumentHooks& hooks = DocumentHooks();
    ASSERT_FALSE(hooks.AskTextScale || hooks.ShowBusy || hooks.ExecuteCommandByName || hooks.SetWindowCaption ||
                 hooks.ShowWindow || hooks.FocusWindow || hooks.RepaintWindow);

    SPrjToken* main = AddPointsDocument(m_project.get(), 1, QStringLiteral("Rilievo"), 40);
    SPrjToken* second = AddPointsDocument(m_project.get(), 2, QStringLiteral("Rilievo"), 6, 100);
    ASSERT_TRUE(main && second);
    main->Document->AddCommand(new TNoopStep);
    EXPECT_TRUE(m_project->IsModified(false));

    ASSERT_TRUE(m_project->SaveProjectAs(Path("job.gpf")));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    EXPECT_FALSE(main->Document->IsModified());

    CB3DProject* p = Renew();
    ASSERT_TRUE(p->LoadProject(Path("job.gpf"), false, false));
    EXPECT_TRUE(m_boxes.isEmpty()) << m_boxes.join('|').toStdString();
    EXPECT_EQ(p->GetProjectFileName(), Path("job.gpf"));
    EXPECT_EQ(Titles(p), (std::vector<QString>{"Rilievo", "Rilievo_1"}));
    SPrjToken* t0 = p->GetToken(0, true);
    SPrjToken* t1 = p->GetToken(1, true);
    EXPECT_EQ(t0->Document->GetKind(), 1);
    EXPECT_EQ(t1->Document->GetKind(), 2);
    EXPECT_EQ(PointCount(t0->Document), 40);
    EXPECT_EQ(PointCount(t1->Document), 6);
    EXPECT_EQ(t0->Window, nullptr);
    EXPECT_FALSE(p->IsModified(false));

    // Saved again over itself, the file keeps the same drawings.
    ASSERT_TRUE(p->SaveProject());
    p = Renew();
    ASSERT_TRUE(p->LoadProject(Path("job.gpf"), false, false));
    EXPECT_EQ(PointCount(p->GetToken(0, true)->Document), 40);
    EXPECT_EQ(PointCount(p->GetToken(1, true)->Document), 6);
}

TEST_F(WindowFreeProject, WindowsAreObjectsThatTheDocumentPostsTo)
{
    std::vector<TMessageRecorder*> made;
    auto link = [&](CB3DProject* p) {
        p->WindowLink().CreateCadWindow = [&](SPrjToken*) {
            made.push_back(new TMessageRecorder(&m_mainWindow));
            return made.back();
        };
    };
    link(m_project.get());
    SPrjToken* main = AddPointsDocument(m_project.get(), 1, QStringLiteral("Rilievo"), 3);
    ASSERT_NE(AddPointsDocument(m_project.get(), 2, QStringLiteral("Strade"), 2), nullptr);
    m_project->OpenWindow(main);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(main->Window, made[0]);
    EXPECT_EQ(m_project->FindTokenByWindow(made[0]), main);

    main->Document->AddWindow(made[0]);
    main->Document->NotifyWindows(DOCCHANGED_LAYERS | DOCCHANGED_FONTS);
    QCoreApplication::processEvents();
    ASSERT_EQ(made[0]->received.size(), 1u);
    EXPECT_EQ(made[0]->received[0].Msg, WM_DOCUMENT_CHANGED);
    EXPECT_EQ(made[0]->received[0].LParam, DOCCHANGED_LAYERS | DOCCHANGED_FONTS);

    // The document that had a window gets one back when the project is loaded; the other not.
    ASSERT_TRUE(m_project->SaveProjectAs(Path("windows.gpf")));
    QPointer<QObject> first = made[0];
    CB3DProject* p = Renew();
    EXPECT_TRUE(first.isNull()); // the registry destroyed it with the project
    made.clear();
    link(p);
    ASSERT_TRUE(p->LoadProject(Path("windows.gpf"), false, false));
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(p->GetToken(0, true)->Window, made[0]);
    EXPECT_EQ(p->GetToken(1, true)->Window, nullptr);

    // Closing the project destroys the windows of its tokens.
    QPointer<QObject> window = made[0];
    p->CloseAllTokens();
    EXPECT_TRUE(window.isNull());
}

TEST_F(WindowFreeProject, BoxesWithoutWidgetsGiveTheDefaultAnswer)
{
    // No hook and no dialog: the box is printed and answered with its default button.
    SetMsgBoxHook(nullptr);
    EXPECT_EQ(brvMsgBox(&m_mainWindow, QStringLiteral("Salvare?"), QStringLiteral("Brevant Suite"),
                        MB_YESNOCANCEL | MB_DEFBUTTON2),
              IDNO);
    QFile junk(Path("junk.gpf"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a project");
    junk.close();
    EXPECT_FALSE(m_project->LoadProject(Path("junk.gpf"), false, false));
    EXPECT_EQ(m_project->GetProjectFileName(), CB3DProject::GetDefaultProjectName());
}
