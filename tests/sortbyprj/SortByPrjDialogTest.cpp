// The sort-by-projection dialog, its chooser and its options on a real document, offscreen.
#include "SortByPrjFixture.h"

#include "app/core/AppFolders.h"
#include "app/core/LangSupport.h"
#include "document/CommandList.h"
#include "document/CommandPerformer.h"
#include "document/Document.h"
#include "document/GemraCadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/Layer.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "survey/sortbyprj/DlgSelAndOrderOutputFields.h"
#include "survey/sortbyprj/DlgSortPointsByProjection.h"
#include "survey/sortbyprj/SortPtsByPrjCommand.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Drives the dialog through its own widgets and public calls and looks at the rows, the drawing,
// the ini files and the clipboard afterwards. The fixture fills the parameters from the current
// selection, and the dialog sorts the fixture's rows in place, so a test can read the results from
// there. Message boxes and file dialogs are answered by hooks; real modal dialogs are handled by a
// function queued before the call that opens them. TNoopStep does nothing but fill a place in the
// undo list.
class TNoopStep : public TCommandPerformer {
public:
    TNoopStep() : TCommandPerformer(cpfDefault, u"step") {}

protected:
    bool DoExecute() override { return true; }
    bool DoUndo() override { return true; }
    bool DoRedo() override { return true; }
};

// Runs f on the next modal dialog once it is up (the dialog's own exec is running). Each poll
// hands f to the next one by value: a poll holding itself would never be freed.
void PollForModal(const std::function<void(QDialog*)>& f)
{
    // The cast gives null both when nothing modal is up and when the modal widget is no QDialog,
    // and the search goes on 10 ms later. Once f has run no further poll is queued. Should no
    // dialog come, the polling goes on for as long as events are processed.
    if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        f(d);
    else
        QTimer::singleShot(10, [f] { PollForModal(f); });
}

void OnNextModal(std::function<void(QDialog*)> f)
{
    // Call this before the code that opens the dialog, as that call does not return until the
    // dialog is closed. The timer fires no earlier than the next event loop, which is normally the
    // dialog's own.
    QTimer::singleShot(0, [f] { PollForModal(f); });
}

// Gives each test a new document and collects the message box texts in asked. The reply is read
// from answer when a box comes up, so a test can change it between two calls.
struct Dialog : ::testing::Test {
    static void SetUpTestSuite()
    {
        TAppStartupRecord record;
        record.programFolder = TestBinDir();
        // Set before the folder table is built, together with the program folder, since both are
        // handed over in the record.
        record.flags |= APPFOLDERS_SILENT;
        BuildFolderTable(record);
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
    }
    CDocument doc{nullptr, nullptr, nullptr, 1};
    CCadManager* m = nullptr;
    std::vector<CEntityPoint*> points;
    std::vector<std::unique_ptr<SSortPtsByPrjRow>> owned;
    std::vector<SSortPtsByPrjRow*> rows;
    TDlgSortPointsByProjectionParams params;
    std::vector<QString> asked; // texts of the message boxes
    int answer = IDOK;
    TMsgBoxHook oldHook;

    void SetUp() override
    {
        // The two files hold the field choices and options of earlier runs. Without removing them,
        // a test would start from what the one before it saved.
        QFile::remove(SortPtsByPrjIniPath());
        QFile::remove(SortPtsByPrjGrdIniPath());
        doc.CreateCadManager(nullptr);
        m = doc.GetCadManager();
        // The hook keeps this, so TearDown has to put the old one back before the fixture is gone.
        oldHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            asked.push_back(text);
            return answer;
        });
    }
    void TearDown() override { SetMsgBoxHook(oldHook); }
    // Walks the selection once: the first polyline becomes the reference line, points become rows
    // in selection order, the rest is passed over. SelPos counts points alone, so a polyline
    // selected first does not shift it. The row lists are not emptied, so a second call in one
    // test would append the points again.
    void MakeRows()
    {
        params = {};
        params.pDoc = &doc;
        params.pCadManager = m;
        for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e)) {
            if (e->GetObjectID() == ECadObjType::PLine && !params.pPLine)
                params.pPLine = static_cast<CEntityPLine*>(e);
            if (e->GetObjectID() != ECadObjType::Point)
                continue;
            auto r = std::make_unique<SSortPtsByPrjRow>();
            r->point = static_cast<CEntityPoint*>(e);
            r->SelPos = int(rows.size());
            r->point->GetXYZ(r->X, r->Y, r->Z);
            rows.push_back(r.get());
            owned.push_back(std::move(r));
        }
        // The dialog gets the address of the fixture's own list, so its sorting shows in rows and
        // in Codes.
        params.pPoints = &rows;
    }
    // Shows the dialog without exec and lets the waiting events run, so that the test goes on with
    // a dialog that is up and filled. The dialog works on the fixture's params and rows, which
    // live longer than the test's pointer to it.
    std::unique_ptr<TDlgSortPointsByProjection> Open()
    {
        MakeRows();
        auto dlg = std::make_unique<TDlgSortPointsByProjection>(nullptr, &params);
        dlg->show();
        QApplication::processEvents();
        return dlg;
    }
    // Gives null when no child has this name and type; most callers use the result at once, so a
    // renamed widget shows up as a crash here.
    template <class T> static T* Find(QWidget* w, const char* name) { return w->findChild<T*>(QLatin1String(name)); }
    QStringList Codes() const
    {
        QStringList out;
        for (auto* r : rows)
            out << r->point->GetCode();
        return out;
    }
};
} // namespace

TEST_F(Dialog, ShowsTheRowsInChainageOrderAndFollowsTheStartChainage)
{
    BuildKerb(*m, &points);
    auto dlg = Open();
    EXPECT_EQ(Codes().join(u','), QStringLiteral("P1,P2,P3,P4,P5"));
    EXPECT_EQ(Find<QLabel>(dlg.get(), "lblNumPoints2")->text(), QStringLiteral("5"));
    EXPECT_EQ(Find<QLabel>(dlg.get(), "lblPlineLen2")->text(), QStringLiteral("100.000"));
    std::vector<double> chain, partial;
    for (auto* r : rows)
        chain.push_back(r->Chainage), partial.push_back(r->PartialChainage);
    // Setting the text is enough to recompute. Each chainage grows by 100, and the distances
    // between neighbours stay; row 0 is left out of that check because its partial chainage is its
    // own chainage.
    Find<QLineEdit>(dlg.get(), "edStartChainage")->setText(QStringLiteral("100"));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NEAR(rows[i]->Chainage, chain[i] + 100, 1e-9);
        if (i > 0)
            EXPECT_NEAR(rows[i]->PartialChainage, partial[i], 1e-9);
    }
    // The start typed in the dialog is added for the list and never stored in the polyline.
    EXPECT_EQ(params.pPLine->GetProgStart(), 0);
    // an unreadable start chainage counts as 0, without a message
    Find<QLineEdit>(dlg.get(), "edStartChainage")->setText(QStringLiteral("abc"));
    EXPECT_NEAR(rows[0]->Chainage, chain[0], 1e-9);
    EXPECT_TRUE(asked.empty());
}

TEST_F(Dialog, SignBoxOriginAndLimitsChangeWhatTheGridShows)
{
    BuildKerb(*m, &points);
    auto dlg = Open();
    // P3 (comment 0.30) is row 2; field 9 is its signed change
    EXPECT_EQ(dlg->GetCellText(2, 9), QStringLiteral("-0.300"));
    EXPECT_EQ(dlg->GetCellText(2, 10), QStringLiteral("9.900"));
    // The box starts out ticked, which is why the 0.30 of P3 showed as -0.300; the click takes the
    // inversion away.
    Find<QCheckBox>(dlg.get(), "cbInvertZOfsSign")->click();
    EXPECT_EQ(dlg->GetCellText(2, 9), QStringLiteral("0.300"));
    // origin "after #": P4's PZ#-0.30 gives -0.30, P3 gives nothing
    auto* origin = Find<QComboBox>(dlg.get(), "cbZOfsOrigin");
    origin->setCurrentIndex(1);
    // Qt sends activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // sent by hand to reach the dialog's handler.
    emit origin->activated(1);
    EXPECT_EQ(dlg->GetCellText(3, 9), QStringLiteral("-0.300"));
    EXPECT_EQ(dlg->GetCellText(2, 9), LoadLangString(206525));
    // P3 -> P4 is 18.001 apart: flagged in red, and with 18.001 as limit no more
    EXPECT_NEAR(rows[3]->PartialChainage, 18.001, 1e-9);
    EXPECT_EQ(dlg->PaintCellText(3, 4), QColor(Qt::red));
    // The point's code turns red together with the value at fault, so the row can be found by
    // either column.
    EXPECT_EQ(dlg->PaintCellText(3, 2), QColor(Qt::red));
    // An invalid colour means that the cell is drawn as usual.
    EXPECT_FALSE(dlg->PaintCellText(2, 4).isValid());
    Find<QLineEdit>(dlg.get(), "edPartialChainageMax")->setText(QStringLiteral("18.001"));
    EXPECT_FALSE(dlg->PaintCellText(3, 4).isValid());
    Find<QLineEdit>(dlg.get(), "edPartialChainageMax")->setText(QStringLiteral("?"));
    EXPECT_FALSE(dlg->PaintCellText(3, 4).isValid()); // an unreadable limit checks nothing
}

TEST_F(Dialog, GridColumnsComeFromTheirFileAndGoBackWithTheirWidths)
{
    BuildKerb(*m);
    TOutputFieldDefs defs;
    LoadDefaultSortPtsFields(defs);
    defs.Fields[0].Shown = false;
    // Narrower than the grid allows: the column comes up 20 wide, and that is also the width saved
    // afterwards.
    defs.Fields[4].Width = 5;
    ASSERT_TRUE(SaveOutputFieldTable(SortPtsByPrjGrdIniPath(), defs, true));
    {
        // Opened in a block of its own, because the widths are written back when the dialog goes;
        // the file is read after the closing brace.
        auto dlg = Open();
        auto* grid = Find<QTableView>(dlg.get(), "grdPoints");
        EXPECT_EQ(grid->model()->columnCount(), 10);
        EXPECT_EQ(dlg->FindColumnByField(1), 0);
        // A hidden field has no column, and -1 says so. The columns after it move up, so field 1
        // stands in column 0.
        EXPECT_EQ(dlg->FindColumnByField(0), -1);
        EXPECT_EQ(grid->columnWidth(dlg->FindColumnByField(4)), 20);
        EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("1"));
        grid->setColumnWidth(dlg->FindColumnByField(3), 133);
    }
    TOutputFieldDefs back;
    ASSERT_TRUE(LoadOutputFieldTable(SortPtsByPrjGrdIniPath(), back, true));
    EXPECT_EQ(back.Fields[3].Width, 133);
    EXPECT_EQ(back.Fields[4].Width, 20);
    EXPECT_EQ(back.Fields[0].Width, 58); // no column: kept
}

TEST_F(Dialog, ChooserMovesInvertsAndRefusesAnEmptyChoice)
{
    TSelAndOrderOutputFieldsParams p;
    p.Caption = QStringLiteral("Campi");
    for (int i = 0; i < 5; ++i)
        p.fieldDefs.Fields.push_back({i, i != 1, QString::number(i), 10 * i});
    TDlgSelAndOrderOutputFields dlg(nullptr, &p);
    auto* list = Find<QListWidget>(&dlg, "clbFields");
    // Writes the list as one string, with a minus after each entry that is not ticked: 01-234 is
    // five fields with 1 hidden.
    auto order = [&] {
        QString s;
        for (int i = 0; i < list->count(); ++i)
            s += list->item(i)->text() + (list->item(i)->checkState() == Qt::Checked ? QString() : QStringLiteral("-"));
        return s;
    };
    EXPECT_EQ(order(), QStringLiteral("01-234"));
    dlg.btnMoveFieldUpClick(); // no selection
    list->setCurrentRow(0);
    dlg.btnMoveFieldUpClick(); // first up: nothing
    EXPECT_EQ(order(), QStringLiteral("01-234"));
    dlg.btnMoveFieldDownClick();
    // The tick moves along with its field: after 0 and 1 change places, 1 is still the one without
    // a tick.
    EXPECT_EQ(order(), QStringLiteral("1-0234"));
    list->setCurrentRow(4);
    dlg.btnMoveFieldDownClick(); // last down: nothing
    EXPECT_EQ(order(), QStringLiteral("1-0234"));
    dlg.btnInvertFieldsOrderClick();
    EXPECT_EQ(order(), QStringLiteral("43201-")); // the middle one stays
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
    // With nothing ticked, OK reports it and leaves the dialog open, so the result stays 0 and the
    // caller's table stays as it was.
    dlg.btnOKClick();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], LoadLangString(207505));
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(p.fieldDefs.Fields[0].FieldId, 0); // untouched until OK
    list->item(2)->setCheckState(Qt::Checked);
    dlg.btnOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(p.fieldDefs.Fields[0].FieldId, 4);
    // Field 4 now stands first and takes the width of that position, 0, not the 40 it came with.
    EXPECT_EQ(p.fieldDefs.Fields[0].Width, 0); // widths stay with the positions
    EXPECT_TRUE(p.fieldDefs.Fields[2].Shown);
    EXPECT_FALSE(p.fieldDefs.Fields[0].Shown);
}

TEST_F(Dialog, CsvExportAsksAboutAZeroManualVariationAndWritesTheChosenFields)
{
    BuildKerb(*m);
    auto dlg = Open();
    const QString path = TestHome() + QStringLiteral("/export.csv");
    int fileDialogs = 0;
    // Stands in for the file dialog: checks that it is asked for saving a csv and returns the path
    // at once. It refers to local variables, so it is taken out again before the test ends.
    auto oldFd = SetFileDialogHook([&](const TFileDialogParams& p) {
        ++fileDialogs;
        EXPECT_TRUE(p.Save);
        EXPECT_EQ(p.DefaultExt, QStringLiteral("csv"));
        return TFileDialogResult{true, path, 1};
    });
    // With the manual variation at zero a question comes first, and Cancel ends the export before
    // a file is asked for.
    answer = IDCANCEL;
    dlg->ExportCsv();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(fileDialogs, 0);
    answer = IDOK;
    Find<QLineEdit>(dlg.get(), "edManualZOfs")->setText(QStringLiteral("0.010"));
    asked.clear();
    OnNextModal([](QDialog* chooser) {
        auto* list = chooser->findChild<QListWidget*>(QStringLiteral("clbFields"));
        // Picks the code by the field id kept in the item, not by its place in the list, so the
        // order of the list does not matter.
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(list->item(i)->data(Qt::UserRole).toInt() == 2 ? Qt::Checked : Qt::Unchecked);
        chooser->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    });
    dlg->ExportCsv();
    SetFileDialogHook(oldFd);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(ReadWholeFile(path),
              (LoadLangString(206544) + QStringLiteral("\n\"P1\"\n\"P2\"\n\"P3\"\n\"P4\"\n\"P5\"\n")).toUtf8());
    // the choice is kept for the next export
    TOutputFieldDefs kept;
    ASSERT_TRUE(LoadOutputFieldTable(SortPtsByPrjIniPath(), kept, false));
    // The table goes back whole, with the fields that were not ticked included; otherwise they
    // could not be chosen at the next export.
    EXPECT_EQ(kept.Count(), 16);
}

TEST_F(Dialog, ARefusedIrreversibleChangeChangesNothing)
{
    BuildKerb(*m, &points);
    // Gives the document a step that could still be undone, which is what an irreversible change
    // would take away and what the question is about.
    doc.GetUndoList()->Add(new TNoopStep);
    auto dlg = Open();
    const int order = points[0]->GetDisplayOrder();
    answer = IDNO;
    dlg->SortPointsInCad();
    dlg->CleanCommentsKeepZDeltas();
    // One question for each of the two actions, both answered with No. Drawing order, comments and
    // the selection, the polyline and five points, must then be as before.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(points[0]->GetDisplayOrder(), order);
    EXPECT_EQ(PointComment(points[1]), QStringLiteral("1,25 m#x"));
    EXPECT_EQ(m->GetSelEntityCount(), 6);
}

TEST_F(Dialog, DrawingActionsReorderAndRewriteThePoints)
{
    BuildKerb(*m, &points);
    auto dlg = Open();
    // The points were built in another order than their chainage, so the sort has something to
    // move in the selection and in the drawing order.
    dlg->SortPointsInCad();
    // selection: the polyline, then the points by chainage; drawing order likewise
    QStringList sel;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        sel << (e->GetObjectID() == ECadObjType::PLine ? QStringLiteral("L") : e->GetCode());
    EXPECT_EQ(sel.join(u','), QStringLiteral("L,P1,P2,P3,P4,P5"));
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1]->point->GetDisplayOrder(), rows[i]->point->GetDisplayOrder());
    dlg->CleanCommentsKeepZDeltas();
    QStringList comments;
    for (auto* r : rows)
        comments << PointComment(r->point);
    // Reading the whole comment, 1,25 m#x becomes 1.250 and 0.30 becomes 0.300. P4's PZ#-0.30 does
    // not start with a number, so it is cleared.
    EXPECT_EQ(comments.join(u'|'), QStringLiteral("1.250||0.300||"));
}

TEST_F(Dialog, ReplacingCommentsMovesPointsByTheThreshold)
{
    CEntityPLine* pl = AddPLine(*m, {{0, 0, 10}, {100, 0, 11}});
    m->SelectOneEntity(pl);
    // The two points lie on either side of the limit: with the sign inverted -0.90 becomes 0.900,
    // which is not below 0.90, and -0.899 becomes 0.899, which is.
    CEntityPoint* at = AddPoint(*m, {10, 0, 10, QStringLiteral("A"), QStringLiteral("-0.90")});
    CEntityPoint* under = AddPoint(*m, {20, 0, 10, QStringLiteral("B"), QStringLiteral("-0.899")});
    m->SelectOneEntity(at);
    m->SelectOneEntity(under);
    auto* existing = new CLayer(m, 5);
    existing->SetName(QStringLiteral("NmaggioreM"));
    existing->SetColor(tagCOLORSTRUCT::Palette(5));
    existing->AutoCreateEUID();
    WriteHomeFile(QStringLiteral("x"), "");
    {
        QFile f(SortPtsByPrjIniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[SortPointsByProjection_ReplRemOpt]\nflgMovePtsByThresholdRule=1\nthreshold=0,90\n");
    }
    auto dlg = Open();
    answer = IDCANCEL; // the zero manual variation question
    dlg->ReplaceCommentsWithZDiff();
    EXPECT_EQ(PointComment(at), QStringLiteral("-0.90"));
    answer = IDOK;
    asked.clear();
    // Accepts the options as they were loaded, so the rule and the threshold come from the ini
    // file written above.
    OnNextModal([](QDialog* opt) { opt->findChild<QPushButton*>(QStringLiteral("btnOk"))->click(); });
    dlg->ReplaceCommentsWithZDiff();
    // The question about the zero manual variation and no other: the undo list is empty in this
    // test.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(PointComment(at), QStringLiteral("0.900"));
    EXPECT_EQ(PointComment(under), QStringLiteral("0.899"));
    // The layer that was there is used and keeps its own colour; the one that was missing is made
    // in red. The moved point takes its colour from the layer, so the red shows on it.
    EXPECT_EQ(at->GetLayer(), existing);
    EXPECT_EQ(existing->GetColor().Packed(), tagCOLORSTRUCT::Palette(5).Packed());
    CLayer* below = m->GetLayerByName(QStringLiteral("NminoreM"));
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(under->GetLayer(), below);
    EXPECT_EQ(m->GetPalette().GetScreenColor(below->GetColor().value[0]) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(under->GetColor().kind, gcCOLOR_BYLAYER);
    // the threshold went back with a point
    EXPECT_TRUE(ReadWholeFile(SortPtsByPrjIniPath()).contains("threshold=0.9"));
}

TEST_F(Dialog, TheCommandSelectsThePointsOverTheLimitsAfterOk)
{
    EXPECT_FALSE(RunSortPointsByProjection(&doc, nullptr, nullptr)); // nothing selected
    BuildKerb(*m, &points);
    // Queued first, since the command returns after its dialog has been closed.
    OnNextModal([](QDialog* d) {
        d->findChild<QCheckBox*>(QStringLiteral("cbSelectBadPointsOnExit"))->setChecked(true);
        d->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    });
    EXPECT_TRUE(RunSortPointsByProjection(&doc, nullptr, nullptr));
    // P4 follows P3 by 18.001; P5 lies 1.9 off the line through P3 and P4
    QStringList sel;
    for (CCadEntity* e = m->FirstSelectEntityObj(); e; e = m->NextSelectEntityObj(e))
        sel << e->GetCode();
    // The new selection replaces the old one: the polyline and the points within the limits are no
    // longer in it.
    EXPECT_EQ(sel.join(u','), QStringLiteral("P4,P5"));
}

TEST_F(Dialog, CopyPutsTheWholeGridOnTheClipboardInTheShownColumnOrder)
{
    BuildKerb(*m, &points);
    auto dlg = Open();
    auto* grid = Find<QTableView>(dlg.get(), "grdPoints");
    ASSERT_TRUE(grid);
    // Moves the first column to the end on the screen alone. The model keeps its order, so a copy
    // made in the model's order would fail the checks below.
    grid->horizontalHeader()->moveSection(0, grid->model()->columnCount() - 1);
    auto* copy = dlg->findChild<QAction*>(QStringLiteral("miEditCopy"));
    ASSERT_TRUE(copy);
    copy->trigger();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    const QStringList lines = data->text().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + int(rows.size())); // header and every row, not just the current one
    const QAbstractItemModel* model = grid->model();
    // Turns the leftmost place on the screen into the model's column number, which the model's
    // calls need.
    const int first = grid->horizontalHeader()->logicalIndex(0);
    EXPECT_EQ(lines[0].split(u'\t').first(), model->headerData(first, Qt::Horizontal).toString());
    EXPECT_EQ(lines[3].split(u'\t').first(), model->index(2, first).data().toString());
    EXPECT_FALSE(data->data(QStringLiteral("text/csv")).isEmpty());
    EXPECT_TRUE(data->html().contains(QStringLiteral("<table")));
}
