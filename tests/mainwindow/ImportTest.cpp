// Import through the document drivers: the drivers manager with the installed table driver, the
// import into a document (selection, undo history, reports) and the duplicate-point choices.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "dialogs/FormImportOptions.h"
#include "dialogs/FormImportaLibretto.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "mainwindow/DocDriverNames.h"
#include "mainwindow/MainApplicationEvents.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/DriversManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/fieldbook/FieldBook.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace {

// Imports small text files through the main window and reads the drawing back: selected codes,
// coordinates, undo state and the message boxes gathered in boxes. OpenJob opens a project with
// three points and makes its document active; Import then writes the text to a new file and passes
// it to ImportFile with the table driver's selector. Tests that meet duplicate codes install a
// hook that answers in place of the dialog, and TearDown removes it. The driver loading test works
// on the drivers manager directly, and the last test covers new documents and dropped files.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when f goes out of scope, so the text is complete on disk before an
    // import reads it.
    f.write(text);
}

class ImportTest : public MainWindowTest {
protected:
    // A hook can hold references to locals of the test body, which are gone by now, so both hooks
    // are cleared before the window is torn down.
    void TearDown() override
    {
        SetImportaLibrettoHook({});
        SetImportOptionsHook({});
        MainWindowTest::TearDown();
    }
    // A project with one document holding points 1, 2, 3 at (0,0), (1,1), (2,2).
    CDocument* OpenJob()
    {
        // The counter keeps names apart when one test opens several jobs: job1.gpf, job2.gpf and
        // so on.
        const QString file = MakeProjectFile(QStringLiteral("job%1.gpf").arg(++m_jobs), 3);
        TMainForm& w = Window();
        EXPECT_TRUE(w.OpenProjectFile(file, false, true));
        w.SetActiveChild(&m_child); // stands in for the document's CAD window
        CDocument* doc = w.GetActiveDocument();
        // ASSERT can't be used in a function that returns a value, so a null document is passed
        // back and the callers stop on it.
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    CCadManager* Cad(CDocument* d) { return d->GetCadManager(); }
    // The codes come in drawing order, so the comparisons check order as well as content.
    std::vector<QString> SelectedCodes(CDocument* d)
    {
        std::vector<QString> out;
        for (CCadEntity* e = Cad(d)->FirstEntityObj(); e; e = e->NextInOrder())
            if (e->ISSelected())
                out.push_back(e->GetCode());
        return out;
    }
    // Writes a new file for each call (in1.csv, in2.csv) and returns what ImportFile answers.
    bool Import(CDocument* d, const QByteArray& csv)
    {
        const QString path = Path(QStringLiteral("in%1.csv").arg(++m_files));
        WriteText(path, csv);
        return Window().ImportFile(d, DocDriverNames::Selector(DocDriverNames::TableData), true, path);
    }
    int m_files = 0;
    int m_jobs = 0;
    QWidget m_child;
};

} // namespace

TEST_F(ImportTest, DriversManagerLoadsTheTableDriverAndSkipsForeignFiles)
{
    CDriversManager* dm = Window().GetDriversManager();
    ASSERT_NE(dm, nullptr);
    ASSERT_TRUE(dm->IsUsable(DocDriverNames::TableData)) << dm->LoadLog().join('\n').toStdString();
    EXPECT_FALSE(dm->IsUsable(DocDriverNames::FieldBook));
    EXPECT_TRUE(dm->MakeFilter(CDriversManager::dkImport).contains("*.csv"));
    // A leading minus takes the named driver out of the filter; the list without it, below, brings
    // it back, and the case of the name doesn't matter.
    dm->ExcludeOrIncludeDrivers(QStringLiteral("-tabdrv.dvq"));
    EXPECT_FALSE(dm->MakeFilter(CDriversManager::dkImport).contains("*.csv"));
    dm->ExcludeOrIncludeDrivers(QStringLiteral("TABDRV.DVQ,kmldrv.dvq"));
    EXPECT_TRUE(dm->MakeFilter(CDriversManager::dkImport).contains("*.csv"));
    EXPECT_TRUE(dm->SetSelectedByDocFileExt(QStringLiteral("/x/points.CSV"), CDriversManager::dkImport));
    EXPECT_FALSE(dm->SetSelectedByDocFileExt(QStringLiteral("/x/drawing.dxf"), CDriversManager::dkImport));
    dm->ExcludeOrIncludeDrivers(QString());
    // The extension is replaced, not appended: dummy.ext becomes dummy.csv.
    EXPECT_EQ(dm->AddFileNameExtension(CDriversManager::dkImport, 1, QStringLiteral("dummy.ext")), "dummy.csv");

    // A folder with a shared object that is no driver, and a text file named like one.
    QTemporaryDir dir;
    // This library may be absent from the test folder, so the copy and the expected log size both
    // depend on it.
    const QString drd = TestBinDir() + QStringLiteral("/DRD/tsdrvNikon.drd");
    if (QFile::exists(drd))
        ASSERT_TRUE(QFile::copy(drd, dir.filePath("nikon.dvq")));
    WriteText(dir.filePath("junk.dvq"), "not a library");
    CDriversManager other;
    EXPECT_EQ(other.LoadDrivers(dir.path()), 0);
    // Each refused file leaves one log entry: junk.dvq alone gives 1, with the copied library 2.
    EXPECT_EQ(other.LoadLog().size(), QFile::exists(drd) ? 2 : 1);
}

TEST_F(ImportTest, ImportSelectsExactlyWhatItBroughtAndClearsUndoOnlyThen)
{
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    // Puts something in the undo history, so that clearing it can be seen.
    doc->CreatePointWithCode(5, 5, 0, QStringLiteral("P5"));
    ASSERT_FALSE(doc->IsUndoEmpty());
    // Selects the older points first; the import must deselect them for the list below to hold
    // only A1 and A2.
    doc->SelectAll();
    // The comment and the heading row give no points. A2 has no fourth field, which leaves its
    // elevation unset.
    ASSERT_TRUE(Import(doc, "# header comment\nCode,E,N,Z\nA1,10,20,1\nA2,11,21\n"));
    EXPECT_EQ(SelectedCodes(doc), (std::vector<QString>{"A1", "A2"}));
    EXPECT_TRUE(doc->IsUndoEmpty());
    EXPECT_TRUE(boxes.empty());
    // The lookup ignores case: "a1" finds the point coded A1.
    CEntityPoint* a1 = Cad(doc)->FindPointByUniqueCode("a1");
    ASSERT_NE(a1, nullptr);
    EXPECT_DOUBLE_EQ(a1->GetX(), 10);
    EXPECT_DOUBLE_EQ(a1->GetY(), 20);
    EXPECT_DOUBLE_EQ(a1->GetZ(), 1);
    CEntityPoint* a2 = Cad(doc)->FindPointByUniqueCode("a2");
    ASSERT_NE(a2, nullptr);
    EXPECT_GT(std::fabs(a2->GetZ()), 1e45) << "no elevation in the file: none in the drawing, not 0";
    // Survey points come in ready for a terrain model.
    EXPECT_TRUE(a1->GetUseInTriangulation());
    EXPECT_TRUE(a2->GetUseInTriangulation());

    // A file that brings nothing keeps the history and says why.
    doc->CreatePointWithCode(6, 6, 0, QStringLiteral("P6"));
    ASSERT_FALSE(doc->IsUndoEmpty());
    // The length is given because the first byte is zero and would end a plain C string: three
    // bytes and "junk" make 7.
    Import(doc, QByteArray("\x00\x01\x02junk", 7));
    EXPECT_FALSE(doc->IsUndoEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].flags & MB_ICONERROR);
    // The failed import leaves nothing selected, not even the points the first one brought.
    EXPECT_TRUE(SelectedCodes(doc).empty());
}

TEST_F(ImportTest, BadRowsAreReportedByLineAndTheOthersStaySelected)
{
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    // Semicolons separate fields too. B2 has a text for a number and B3 only two fields, yet the
    // import still succeeds with the other two rows.
    ASSERT_TRUE(Import(doc, "B1;1;2\nB2;x;2\nB3;3\nB4;4;5\n"));
    EXPECT_EQ(SelectedCodes(doc), (std::vector<QString>{"B1", "B4"}));
    // Both bad rows share one box.
    ASSERT_EQ(boxes.size(), 1u);
    // The driver speaks the program's language (Italian here).
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("riga 2: l'est non è un numero"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("riga 3: meno di tre campi"))) << boxes[0].text.toStdString();
}

TEST_F(ImportTest, AFileNoDriverReadsIsReported)
{
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    // The content would do as a table row, so it is the extension that gets the file refused.
    // Import isn't used because it would name the file .csv.
    const QString path = Path("drawing.xyz");
    WriteText(path, "1,2,3\n");
    Window().ImportFile(doc, DocDriverNames::Selector(DocDriverNames::TableData), true, path);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangMessage(HInstance, 33021, path));
}

// The drawing's field book hears once of every import that met duplicate codes, whatever the
// user chose, and not of one that met none.
TEST_F(ImportTest, TheFieldBookIsUpdatedOnceAfterEveryDuplicateChoice)
{
    struct TRecorder : IFBDocumentView {
        std::vector<intptr_t> hints;
        void BookUpdated(IFBDocument*, intptr_t hint) override { hints.push_back(hint); }
    };
    // The result is the dialog's answer, true for OK. In the last two, the assignment sets the
    // choice and also yields that true.
    const std::pair<const char*, std::function<bool(TFormImportaLibrettoParams&)>> choices[] = {
        {"cancel", [](auto&) { return false; }},
        {"no action", [](auto&) { return true; }},
        {"skip", [](auto& p) { return p.SkipDuplicates = true; }},
        {"update", [](auto& p) { return p.UpdateExisting = true; }},
    };
    const uint32_t uid = 0x7F00A001;
    for (const auto& [name, choose] : choices) {
        SCOPED_TRACE(name);
        // Rebuilds the fixture for each choice, so every round starts from points 1, 2 and 3; the
        // framework's own SetUp and TearDown still pair up around the loop.
        TearDown();
        SetUp();
        CDocument* doc = OpenJob();
        ASSERT_NE(doc, nullptr);
        TSmartRef<IFBDocument> book = fbCreateDocument(uid);
        TRecorder views[2];
        for (TRecorder& v : views)
            ASSERT_EQ(book->AddView(&v), S_OK);
        // The drawing finds its book by this id, the same one the book was created with.
        Cad(doc)->SetFieldBookDocUID(uid);
        SetImportaLibrettoHook(choose);
        // Code 1 clashes and 9 is free; each view must get exactly one call, with hint 0.
        ASSERT_TRUE(Import(doc, "1,100,100\n9,109,109\n"));
        for (TRecorder& v : views)
            EXPECT_EQ(v.hints, std::vector<intptr_t>{0});
        // No duplicates: nothing to tell.
        ASSERT_TRUE(Import(doc, "20,1,1\n"));
        EXPECT_EQ(views[0].hints.size(), 1u);
        EXPECT_EQ(book->RemoveView(&views[1]), S_OK);
        // Removing a view that is no longer registered changes nothing and answers S_FALSE.
        EXPECT_EQ(book->RemoveView(&views[1]), S_FALSE);
        // Code 2 clashes, so the view still registered goes from one call to two, while the
        // removed one stays at one.
        ASSERT_TRUE(Import(doc, "2,5,5\n"));
        EXPECT_EQ(views[0].hints.size(), 2u);
        EXPECT_EQ(views[1].hints.size(), 1u);
        // The views are locals of this round, so the last one is unregistered before it is
        // destroyed; dropping the id lets the next round create its book under it.
        book->RemoveView(&views[0]);
        fbRemoveUID(uid);
    }
}

TEST_F(ImportTest, DistinctCodesShowNoDialog)
{
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    int shown = 0;
    // Counts the calls and accepts; 7 and 8 are free beside 1, 2 and 3, so the count must stay at
    // zero.
    SetImportaLibrettoHook([&](TFormImportaLibrettoParams&) { return ++shown, true; });
    ASSERT_TRUE(Import(doc, "7,1,1\n8,2,2\n"));
    EXPECT_EQ(shown, 0);
}

TEST_F(ImportTest, ImportAsNewDocumentAndTheDroppedTable)
{
    TMainForm& w = Window();
    const QString csv = Path("survey.csv");
    WriteText(csv, "10,1,1\n11,2,2\n");
    // Without a project a new one is made for the file.
    ASSERT_TRUE(w.ImportAsNewDocument(DocDriverNames::Selector(DocDriverNames::TableData), csv, false));
    ASSERT_NE(w.GetProject(false), nullptr);
    w.SetActiveChild(&m_child);
    CDocument* doc = w.GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_NE(Cad(doc)->FindPointByUniqueCode("11"), nullptr);
    // A dropped table goes into the active document.
    const QString more = Path("more.CSV");
    WriteText(more, "12,3,3\n");
    // The upper-case extension also checks that a dropped file is recognised whatever its case.
    w.findChild<TMainApplicationEvents*>()->HandleDropFiles({more});
    EXPECT_NE(Cad(doc)->FindPointByUniqueCode("12"), nullptr);
    // A file that brings nothing leaves no empty document behind.
    const int tokens = w.GetProject(false)->GetTokenCount(true);
    const QString empty = Path("empty.csv");
    // A lone comment line holds no points, so this import brings nothing.
    WriteText(empty, "# nothing\n");
    w.ImportAsNewDocument(DocDriverNames::Selector(DocDriverNames::TableData), empty, false);
    EXPECT_EQ(w.GetProject(false)->GetTokenCount(true), tokens);
    // back() needs at least one box, so an empty list ends the test here.
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().flags & MB_ICONERROR);
}
