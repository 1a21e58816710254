// The image references dialog: new references, reference texts of three parts only, the path of
// a reference on this system and the file shown in its folder.
#include "app/core/LangSupport.h"
#include "dialogs/entityprops/DlgEditEntityImages.h"
#include "dialogs/entityprops/FormProperty.h"
#include "document/EntityFileFolder.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/CadManager.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShowFileInFolder.h"
#include "platform/ui/VirtualTreeView.h"
#include "tests/document/DocTestFixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
// Puts recorders in place of the message box and of the call that shows a file in its folder, so
// no window opens and the tests can read what would have been shown. One selected point carries
// one image reference.
class ImageRefs : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_PrevBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
        m_PrevShow = SetShowFileInFolderHook([this](const QString& path) {
            m_Shown << path;
            return true;
        });
        m_Point = NewPoint(0, 0);
        CAttributesDB* db = m_Point->GetAttributesDB(true);
        // The file name is made of the attribute's name, the second part as extension and the
        // third as folder, so this one stands for P12.jpg in the temporary folder. "Rilievo" takes
        // no part in the path.
        db->AddExtDocRefAttribute(gcEAC_IMAGEREFS, QStringLiteral("P12"), QStringLiteral("Rilievo"),
                                  QStringLiteral("jpg"), m_Dir.path());
        db->__Release();
        m_Point->SetSelected(true);
    }
    void TearDown() override
    {
        SetMsgBoxHook(m_PrevBox);
        SetShowFileInFolderHook(m_PrevShow);
    }
    std::unique_ptr<TDlgEditEntityImages> Open()
    {
        auto d = std::make_unique<TDlgEditEntityImages>(nullptr);
        EXPECT_TRUE(d->SetDocument(m_Doc.get()));
        d->show();
        return d;
    }
    QTemporaryDir m_Dir;
    QStringList m_Boxes, m_Shown;
    // Both hooks capture the fixture, so the earlier ones are kept here and put back at the end of
    // each test.
    TMsgBoxHook m_PrevBox;
    TShowFileInFolderHook m_PrevShow;
    CEntityPoint* m_Point = nullptr;
};

// The file is at first absent: the box names its full path and nothing is shown. Once it exists,
// the same call passes that path on.
TEST_F(ImageRefs, AFileThatExistsIsShownAndAMissingOneIsNamed)
{
    auto d = Open();
    ASSERT_EQ(d->RecordCount(), 1);
    EXPECT_TRUE(d->btnShowOnDisk->isEnabled());
    const QString path = m_Dir.path() + QStringLiteral("/P12.jpg");
    d->ShowImageOnDisk();
    EXPECT_TRUE(m_Shown.isEmpty());
    ASSERT_EQ(m_Boxes.size(), 1);
    EXPECT_EQ(m_Boxes[0], FormatLangString(209922, path));
    QFile f(path);
    // Opening for writing creates the file. It stays empty, since only its existence counts.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    d->ShowImageOnDisk();
    EXPECT_EQ(m_Shown, QStringList{path});
    // Two rows selected: the button waits for one.
    d->btnNewClick();
    // The new row and the existing one make two selected rows.
    d->SelectAllRows();
    EXPECT_FALSE(d->btnShowOnDisk->isEnabled());
}

// A leading slash or a drive letter makes the folder absolute, and anything else is put under the
// project's folder. Backslashes become slashes in both cases, so "C:\Foto" gives C:/Foto/P12.jpg.
TEST_F(ImageRefs, FolderTextsAreAbsoluteOrUnderTheProjectFolder)
{
    auto d = Open();
    using C = TDlgEditEntityImages;
    struct {
        const char* folder;
        QString expected;
    } cases[] = {
        {"/foto", QStringLiteral("/foto/P12.jpg")},
        {"C:\\Foto", QStringLiteral("C:/Foto/P12.jpg")},
        {"Foto\\2024", GetEntityFileFolder(m_Doc.get()) + QStringLiteral("Foto/2024/P12.jpg")},
    };
    for (const auto& c : cases) {
        // Only the reference is replaced. The name P12 stays and still supplies the file name.
        d->SetCellText(0, C::colReference, QStringLiteral("Rilievo|jpg|") + QString::fromLatin1(c.folder));
        EXPECT_EQ(d->ImagePath(0), c.expected) << c.folder;
    }
}

// A new row starts with three placeholder parts, so it already has the form the cell demands.
TEST_F(ImageRefs, NewReferencesShowQuestionMarksAndReferencesNeedThreeParts)
{
    auto d = Open();
    using C = TDlgEditEntityImages;
    d->btnNewClick();
    ASSERT_EQ(d->RecordCount(), 2);
    EXPECT_EQ(d->CellText(1, C::colReference), QStringLiteral("?|?|?"));
    const QString before = d->CellText(0, C::colReference);
    d->SetCellText(0, C::colReference, QStringLiteral("a|b"));
    d->SetCellText(0, C::colReference, QStringLiteral("a|b|c|d"));
    // Texts of two and of four parts were both refused, and the cell kept its old text.
    EXPECT_EQ(d->CellText(0, C::colReference), before);
    d->SetCellText(1, C::colReference, QStringLiteral("Rilievo|png|foto"));
    d->ApplyChanges();
    CAttributesDB* db = m_Point->GetAttributesDB(false);
    ASSERT_EQ(db->GetCount(gcEAC_IMAGEREFS), 2);
    // Index 1 is the new reference, and Text2 holds the second of its parts.
    EXPECT_EQ(db->GetAt(gcEAC_IMAGEREFS, 1)->Text2, QStringLiteral("png"));
    db->__Release();
    // The added row and the text typed into it make one step.
    EXPECT_EQ(m_Doc->GetUndoCount(), 1);
}

// The page depends on the selection at the time the dialog is built, so a new dialog is made for
// each of the two selections.
TEST_F(ImageRefs, ThePropertyDialogShowsThePageForOneEntityOnly)
{
    {
        TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
        d.show();
        EXPECT_NE(d.ImagesPage(), nullptr);
        EXPECT_TRUE(d.PageControlProperty->isTabVisible(d.PageControlProperty->indexOf(d.TSEntityImages)));
    }
    // The point from SetUp is still selected, so this makes two.
    NewPoint(1, 1)->SetSelected(true);
    TFormProperty d(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
    d.show();
    // With two entities the page is not created at all, and its tab is hidden too.
    EXPECT_EQ(d.ImagesPage(), nullptr);
    EXPECT_FALSE(d.PageControlProperty->isTabVisible(d.PageControlProperty->indexOf(d.TSEntityImages)));
}
} // namespace
