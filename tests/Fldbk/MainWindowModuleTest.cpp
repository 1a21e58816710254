// Fldbk.xmq loaded by the program's module host in a real main window (offscreen): its command
// found and run by name on the active drawing, enabled only with one, the report on the
// information line, no field-book project, and its record of imports through a saved and
// reopened project.

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "document/B3DProject.h"
#include "document/Document.h"
#include "document/ProjectFileData.h"
#include "modules/Fldbk/FldbkImportLog.h"
#include "platform/cadengine/CadManager.h"
#include "platform/fieldbook/FieldBook.h"
#include "platform/storage/VirtualFileSystem.h"
#include "platform/ui/Ribbon.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/Fldbk/PlayDialog.h"
#include "tests/support/TestEnv.h"
#include "platform/cadengine/EntityPoint.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl/NewRTDialog.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const QString kCommand = QStringLiteral("xmq.fldbk.datarec.load");

// The imports a saved project holds in the module's storage.
std::vector<TFldbkImportRecord> SavedImports(const QString& file)
{
    // The path down is the project file, its PRJ_XMQ storage, the module's own storage named
    // Fldbk.xmq, then the log's stream. A step that fails gives an empty list, so a missing
    // storage and an empty log look the same to the tests, which ask for exactly one record. The
    // stream is declared last and so released first, before the storages it lies in.
    TSmartRef<IStorage> root, xmq, own;
    TSmartRef<IStream> stream;
    if (StgOpenVirtualFileSystem(file.toStdU16String().c_str(), PROJECT_FILE_CLASS, root.Put()) != S_OK ||
        root->OpenStorage(PRJ_XMQ, STGM_READ_EXCLUSIVE, xmq.Put()) != S_OK ||
        xmq->OpenStorage(u"Fldbk.xmq", STGM_READ_EXCLUSIVE, own.Put()) != S_OK ||
        own->OpenStream(CFldbkImportLog::StreamName(), STGM_READ_EXCLUSIVE, stream.Put()) != S_OK)
        return {};
    QByteArray bytes;
    // Longer logs come in pieces: 5000 bytes would arrive as 4096 and then 904, and the read that
    // brings nothing ends the loop.
    char buffer[4096];
    uint32_t read = 0;
    // A short read answers S_FALSE: still data.
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
        bytes.append(buffer, read);
    CFldbkImportLog log;
    log.Deserialize(bytes);
    return log.Records();
}

} // namespace

class FldbkWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A program folder of the test's own: the module, its list, the drivers and the texts.
        m_prog = MakeProgramFolder({QStringLiteral("Fldbk.xmq"), QStringLiteral("XmqList.ini")},
                                   {QStringLiteral("Lang"), QStringLiteral("DRD")});
        // MakeProgramFolder returns a value, so a failure noted inside it does not stop SetUp.
        // This assertion turns it into a fatal one, and GoogleTest then skips the test body.
        ASSERT_FALSE(HasFailure()) << "the program folder";
    }
    // A function with a return value cannot use the ASSERT macros, so a failed opening is only
    // recorded here. Callers must check the result for null before they use it.
    CDocument* OpenJob()
    {
        TMainForm& w = Window();
        EXPECT_TRUE(w.OpenProjectFile(MakeProjectFile(QStringLiteral("job.gpf"), 3), false, true));
        w.SetActiveChild(&m_child); // stands in for the document's CAD window
        return w.GetActiveDocument();
    }

    QString m_prog;
    QWidget m_child;
};

TEST_F(FldbkWindowTest, TheCommandIsFoundByNameAndEnabledOnlyWithADrawing)
{
    TMainForm& w = Window();
    const int32_t id = w.GetCommandId(kCommand);
    ASSERT_GE(id, 0) << "the module's tool registers its command name";
    Refresh();
    EXPECT_FALSE(Enabled(id)) << "no document";
    bool saw = false;
    // The result says whether the command was recognised, not whether it did anything: true here
    // with no document open, and false for the schema toggle, a name that nobody answers.
    EXPECT_TRUE(w.ExecuteCommandByName(nullptr, kCommand, 0)) << "its own, also where it does nothing";
    EXPECT_FALSE(saw);
    EXPECT_FALSE(w.ExecuteCommandByName(nullptr, QStringLiteral("xmq.fldbk.schema.toggle"), 0));

    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    Refresh();
    EXPECT_TRUE(Enabled(id));
    // the module answers the project's field book: a row added reaches the book the next ask gives
    TSmartRef<IFBProject> project = doc->GetFieldBookProject();
    ASSERT_TRUE(project);
    TSmartRef<IFBDocument> book, again;
    ASSERT_EQ(project->GetDocument(0, book.Put()), S_OK);
    book->AddSectionRow(11, u"6|ESTRATTO DI MAPPA|");
    ASSERT_EQ(doc->GetFieldBookProject()->GetDocument(0, again.Put()), S_OK);
    EXPECT_EQ(again->GetSectionRowCount(11), 1);
}

TEST_F(FldbkWindowTest, ItsButtonIsOnTheFieldBookTabAtPositionThree)
{
    TMainForm& w = Window();
    QTabBar* bar = w.Ribbon()->TabBar();
    for (int i = 0; i < bar->count(); ++i)
        EXPECT_FALSE(bar->tabText(i).isEmpty()) << "tab " << i << " has no caption";
    ASSERT_GT(bar->count(), 4);
    // The caption is compared both with the literal and with the message file, so a wrong text
    // behind 22405 shows as well as a wrong tab.
    EXPECT_EQ(bar->tabText(3), QStringLiteral("Libretto"));
    EXPECT_EQ(bar->tabText(3), LoadLangString(22405)) << "the field-book tab's caption of the message file";
    EXPECT_EQ(bar->tabText(4), LoadLangString(22406)) << "the program's own tabs move on";
    TRibbonTab* tab = w.Ribbon()->Tabs()[3];
    ASSERT_EQ(tab->Groups().size(), 1);
    EXPECT_EQ(tab->Groups()[0]->Caption(), QStringLiteral("Rilievi da strumento"));
    const auto buttons = tab->Groups()[0]->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 1);
    ASSERT_NE(buttons[0]->defaultAction(), nullptr);
    EXPECT_EQ(buttons[0]->defaultAction()->text(), QStringLiteral("Carica rilievo da strumento"));
    EXPECT_TRUE(buttons[0]->icon().availableSizes().contains(QSize(32, 32))) << "a large button shows the large icon";
    int index = -1;
    // The command's action and the button's must be the same object, since the state set on the
    // one is what the other shows.
    EXPECT_EQ(w.FindCommandAction(w.GetCommandId(kCommand), index), buttons[0]->defaultAction());
}

TEST_F(FldbkWindowTest, RunByNameTheJobComesInAndTheProjectRemembersIt)
{
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    TMainForm& w = Window();
    const int before = doc->GetCadManager()->GetEntityCount();
    bool saw = false;
    // The player has to be started before the command runs: the command stays inside the modal
    // dialog until it closes, and the player's timer fires from that dialog's event loop.
    PlayImportDialog([](QDialog* d) { ChooseGsiJob(d, TestDataDir() + "/gsi/station_job.gsi"); }, &saw);
    ASSERT_TRUE(w.ExecuteCommandByName(nullptr, kCommand, 0));
    ASSERT_TRUE(saw);
    EXPECT_EQ(doc->GetCadManager()->GetEntityCount(), before + 4)
        << "the station, the known point and the two observations with a distance";
    EXPECT_EQ(doc->GetUndoCount(), 0) << "an irreversible change: nothing to undo, no empty step";
    EXPECT_TRUE(w.UiStateInfoLines().join('\n').contains("4 punti inseriti"))
        << qPrintable(w.UiStateInfoLines().join('\n'));

    saveAnswers.push_back(Path(QStringLiteral("saved.gpf")));
    ASSERT_TRUE(w.SaveProject(true));
    const QString file = w.GetProject(false)->GetProjectFileName();
    auto saved = SavedImports(file);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].file.endsWith("station_job.gsi"));
    // The log keeps the driver's bare file name in capitals, while ChooseGsiJob matches the
    // mixed-case path in the combo box; both comparisons are case-sensitive.
    EXPECT_EQ(saved[0].driver, "TSDRVORVIKB.DRD");
    EXPECT_EQ(saved[0].placed, 4);

    // reopened and saved again: the module read its record back
    ASSERT_TRUE(w.OpenProjectFile(file, false, true));
    // Saving under a second name makes the module write its log anew from memory. One record with
    // 4 placed means that loading neither lost the entry nor doubled it.
    saveAnswers.push_back(Path(QStringLiteral("again.gpf")));
    ASSERT_TRUE(w.SaveProject(true));
    saved = SavedImports(w.GetProject(false)->GetProjectFileName());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].placed, 4);
}

namespace {
// Three points of the drawing with codes, one of them (A) linked to the field book when asked,
// and their destinations: turned a quarter and shifted.
struct SSurveyPoint {
    const char* code;
    double x, y;
};
constexpr SSurveyPoint kSurvey[] = {{"A", 0, 0}, {"B", 10, 0}, {"C", 0, 10}};
// A quarter turn anticlockwise and a shift by (50, 20): A (0, 0) goes to (50, 20), B (10, 0) to
// (50, 30) and C (0, 10) to (40, 20). Distances stay as they are, so the three couples fit one
// rigid movement without residuals.
T_POINT2D Destination(const SSurveyPoint& p)
{
    return {50 - p.y, 20 + p.x};
}
} // namespace

TEST_F(FldbkWindowTest, RotoTranslationByPointsHandsItsTransformationToTheBookWhenABookPointIsUsed)
{
    CDocument* doc = OpenJob();
    ASSERT_NE(doc, nullptr);
    TSmartRef<IFBProject> project = doc->GetFieldBookProject();
    ASSERT_TRUE(project);
    TSmartRef<IFBDocument> book;
    ASSERT_EQ(project->GetDocument(0, book.Put()), S_OK);
    CCadManager* cad = doc->GetCadManager();
    std::vector<CEntityPoint*> points;
    for (const SSurveyPoint& s : kSurvey) {
        auto* p = new CEntityPoint(cad);
        p->SetXYZ(s.x, s.y, 0);
        p->SetCode(QString::fromLatin1(s.code));
        p->AutoCreateEUID();
        p->SetSelected(true, false);
        points.push_back(p);
    }
    // The couples typed by code, then the options accepted: the steps a user takes.
    int kind = 0;
    // The runner is called in place of a dialog's own modal loop, once per dialog. The couples
    // dialog is filled in and confirmed; any other one, here the options, gets its btnOk pressed.
    SetRotoTraslaModalRunner([&](QDialog& d) {
        if (auto* rt = dynamic_cast<TNewRTDialog*>(&d)) {
            for (int i = 0; i < 3; ++i) {
                rt->AcceptText(i, rtcSrcCode, QString::fromLatin1(kSurvey[i].code));
                const T_POINT2D to = Destination(kSurvey[i]);
                // QString::number writes six significant digits by default. The destinations here
                // are whole numbers of two digits, so the dialog gets them exactly; finer values
                // in kSurvey would be rounded, and the byte comparison below could then fail.
                rt->AcceptText(i, rtcDstE, QString::number(to.X));
                rt->AcceptText(i, rtcDstN, QString::number(to.Y));
            }
            // Kept for the comparison below, which has to solve with the same kind as the dialog
            // did.
            kind = rt->SelectedKind();
            rt->Confirm();
            return d.result();
        }
        d.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        return d.result();
    });
    struct Case {
        const char* what;
        uint32_t bookUid; // of point A
        bool handedOver;
    };
    // The order matters: the case without a book point runs first, before this test has stored any
    // record. Once one is there, has and had would both be true even if a second one were handed
    // over.
    for (const Case& c : {Case{"no point of the book used", 0, false}, Case{"A is the book's", 7001, true}}) {
        points[0]->SetFieldBookUID(c.bookUid);
        // Back where they were, as the book's record is only looked at afterwards.
        for (size_t i = 0; i < points.size(); ++i)
            points[i]->SetXYZ(kSurvey[i].x, kSurvey[i].y, 0);
        GfxRotoTransStreamableCoeffs before;
        const bool had = book->GetRotoTranslation(&before) == S_OK;
        ASSERT_TRUE(Window().RotoTranslate(doc, nullptr)) << c.what;
        const T_POINT2D b = Destination(kSurvey[1]);
        // Point B tells a turn from a mere shift: (10, 0) must land on (50, 30), where the shift
        // alone would give (60, 20).
        EXPECT_NEAR(points[1]->GetX(), b.X, 1e-6) << c.what << ": the drawing moved";
        EXPECT_NEAR(points[1]->GetY(), b.Y, 1e-6) << c.what;
        GfxRotoTransStreamableCoeffs got;
        const bool has = book->GetRotoTranslation(&got) == S_OK;
        if (!c.handedOver) {
            EXPECT_EQ(has, had) << c.what << ": the book was not handed anything";
            continue;
        }
        ASSERT_TRUE(has) << c.what;
        // The record the dialog's own solve gives for the same couples.
        CStandardRotoTraslaObj same;
        // The couples go in with the same order as in the dialog, each with weight 1, since
        // rounding in a solver's sums can depend on both and the records are compared without
        // tolerance.
        for (const SSurveyPoint& s : kSurvey) {
            SRotoTraslaCouple couple;
            couple.srcX = s.x;
            couple.srcY = s.y;
            couple.dstX = Destination(s).X;
            couple.dstY = Destination(s).Y;
            couple.weight = 1.0;
            same.AddCouple(couple);
        }
        ASSERT_TRUE(same.Compute(kind));
        GfxRotoTransStreamableCoeffs want;
        ASSERT_TRUE(same.GetSolverParams(&want));
        EXPECT_EQ(got.kind, want.kind) << c.what;
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << c.what << ": the solver's record, byte for byte";
    }
    // The runner refers to kind, a local of this test, so it is taken out before that variable
    // ends.
    SetRotoTraslaModalRunner({});
}
