// The raster images manager: the grid's records from the drawing, codes made unique among the
// images, visibility and lock on a selection, deleting, and what the confirmation writes (not
// undoable: the history goes).

#include "transform/images/DlgImagesMgr.h"

#include "app/core/LangSupport.h"
#include "document/DocumentImages.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/ui/BrvDrawGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShowFileInFolder.h"
#include "tests/document/DocTestFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {
// Each test fills a document with small images, opens the manager on it and calls its handlers
// directly or clicks its buttons. Changes stay in the dialog's records until OK or Apply writes
// them to the entities, so tests look at Records() before that and at the entities after.
class DlgImagesMgrTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        m_OldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned flags) {
            Boxes << text;
            // The low four bits of the flags hold the button set. Yes/no questions, such as the
            // one before deleting, are answered yes even when Refuse is set; Refuse only turns the
            // answer to the other boxes into Cancel.
            if ((flags & 0xF) == MB_YESNO)
                return IDYES;
            return Refuse ? IDCANCEL : IDOK;
        });
        // The parameters carry data both ways: the dialog finds the document and the manager here,
        // and leaves the image chosen for georeferencing in GeoRefImage.
        m_Params.Document = m_Doc.get();
        m_Params.CadManager = Mgr();
    }
    void TearDown() override { SetMsgBoxHook(m_OldBox); }

    // Builds a 20 x 10 picture in memory and makes an entity of it at the given X. The code is set
    // after creation, directly on the entity, so duplicates or odd codes can be prepared without
    // the dialog's rules.
    CEntityImage* NewImage(double x, const QString& code)
    {
        QImage pic(20, 10, QImage::Format_RGB32);
        pic.fill(Qt::gray);
        TSmartRef<KImgMgr::ILImage> img;
        imgCreateNew(pic, img.Put());
        gcIMAGEPARAMS2 p;
        p.hImage = img->ShareHandle();
        p.Mode = 0;
        p.OriginX = x;
        p.OriginY = 0;
        p.InvScaleX = p.InvScaleY = 0.01;
        CEntityImage* e = CreateImageEntity(m_Doc.get(), QStringLiteral("/maps/a.png"), p, 0, false);
        // Gives back the handle obtained from ShareHandle, which is needed only until the entity
        // has been made.
        rasterRelease(p.hImage);
        e->SetCode(code);
        Mgr()->ZOTop(e); // the records follow the order of making
        return e;
    }
    // Reads the images afresh from the manager, in walking order. Tests index the result like the
    // records: Images()[1] is the second image made.
    std::vector<CEntityImage*> Images()
    {
        std::vector<CEntityImage*> out;
        for (CCadEntity* e = Mgr()->FirstEntityObjByType(EWalkClass::Image); e;
             e = Mgr()->NextEntityObjByType(e, EWalkClass::Image))
            out.push_back(static_cast<CEntityImage*>(e));
        return out;
    }
    // Selects grid rows as a user would, letting the posted selection messages arrive.
    static void SelectRows(TDlgImagesMgr& dlg, std::initializer_list<int> rows)
    {
        // The calls below add rows to the selection, so the old one has to go first.
        dlg.dgImages->clearSelection();
        for (int r : rows)
            dlg.dgImages->selectionModel()->select(dlg.dgImages->model()->index(r, 0),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCoreApplication::processEvents();
    }

    TDlgImagesMgrParams m_Params;
    QStringList Boxes;
    bool Refuse = false;

private:
    TMsgBoxHook m_OldBox;
};
} // namespace

TEST_F(DlgImagesMgrTest, WithoutImagesTheGridShowsOneDisabledRowAndTheListButtonsAreOff)
{
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    // The grid keeps one row even with no record, so its row count must not be taken for the
    // number of images.
    EXPECT_EQ(dlg.dgImages->rowCount(), 1);
    EXPECT_FALSE(dlg.dgImages->isEnabled());
    for (QPushButton* b : {dlg.btnSelAll, dlg.btnInvertSel, dlg.btnExport, dlg.btnDelete, dlg.btnTransparency})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_FALSE(dlg.edCode->isEnabled());
    // OK with nothing pending asks nothing.
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), TDlgImagesMgr::ResultOk);
    EXPECT_TRUE(Boxes.isEmpty());
}

TEST_F(DlgImagesMgrTest, OneCodeTypedForSeveralImagesBecomesDistinctDuplicates)
{
    NewImage(0, QStringLiteral("IMG1"));
    NewImage(10, QStringLiteral("IMG2"));
    NewImage(20, QStringLiteral("IMG3"));
    NewImage(30, QStringLiteral("a(3)")); // taken: the rule skips it, whatever its case
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    SelectRows(dlg, {0, 1, 2});
    ASSERT_EQ(dlg.Records().size(), 4u);
    EXPECT_TRUE(dlg.edCode->text().isEmpty()); // several selected
    dlg.edCodeChange(QStringLiteral("  A "));
    QStringList codes;
    for (const auto& r : dlg.Records())
        codes << r->Code;
    // The typed text is trimmed to A, then each selected image takes the next free number from 2
    // on: A(2), then A(4) because a(3) is in use by the unselected fourth image, then A(5).
    EXPECT_EQ(codes, QStringList({"A(2)", "A(4)", "A(5)", "a(3)"}));
    // Only one record, typed again in another case: not a change. Typed codes lose what the
    // code stripper does not allow.
    SelectRows(dlg, {0});
    dlg.edCodeChange(QStringLiteral("Map(1)"));
    // Brackets are stripped from a typed code, though the numbers the dialog adds itself do have
    // them.
    EXPECT_EQ(dlg.Records()[0]->Code, QStringLiteral("Map1"));
    // Cleared by hand, so that the flag can show whether the next call counts as a change.
    dlg.Records()[0]->State &= ~TDlgImagesMgrRec::stCodeChanged;
    dlg.edCodeChange(QStringLiteral("MAP1"));
    EXPECT_EQ(dlg.Records()[0]->Code, QStringLiteral("Map1"));
    EXPECT_FALSE(dlg.Records()[0]->Has(TDlgImagesMgrRec::stCodeChanged));
    // Nothing left after stripping: the default code.
    dlg.edCodeChange(QStringLiteral("   "));
    EXPECT_EQ(dlg.Records()[0]->Code, LoadLangString(102205));
    dlg.btnOkClick();
    // The codes reach the entities only with OK: the second image gets the number it was given
    // earlier, the first the default code that replaced its last one.
    EXPECT_EQ(Images()[1]->GetCode(), QStringLiteral("A(4)"));
    EXPECT_EQ(Images()[0]->GetCode(), LoadLangString(102205));
}

TEST_F(DlgImagesMgrTest, DeletingWaitsForOkWhichAsksOnceAndClearsTheHistory)
{
    NewImage(0, QStringLiteral("IMG1"));
    NewImage(10, QStringLiteral("IMG2"));
    // Making the images must have left undo steps, otherwise finding none at the end would prove
    // nothing.
    ASSERT_GT(m_Doc->GetUndoCount(), 0u);
    {
        TDlgImagesMgr dlg(nullptr, &m_Params);
        dlg.show();
        SelectRows(dlg, {0});
        dlg.btnDeleteClick();
        ASSERT_EQ(Boxes.size(), 1);
        // For one image the question names its code; for several, further down, it gives their
        // number.
        EXPECT_EQ(Boxes[0], FormatLangString(102206, QStringLiteral("IMG1")));
        EXPECT_EQ(dlg.Records().size(), 1u);
        EXPECT_EQ(dlg.Deleted().size(), 1u);
        EXPECT_TRUE(dlg.Records()[0]->Has(TDlgImagesMgrRec::stSelected)); // the next one takes its place
        dlg.reject();
        EXPECT_EQ(dlg.result(), TDlgImagesMgr::ResultCancel);
    }
    // Cancel drops the pending deletion: both entities are still in the drawing and the history is
    // untouched.
    EXPECT_EQ(Images().size(), 2u);
    EXPECT_GT(m_Doc->GetUndoCount(), 0u);

    Boxes.clear();
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    dlg.btnSelAllClick();
    dlg.btnDeleteClick();
    EXPECT_EQ(Boxes.value(0), FormatLangString(102207, 2));
    dlg.btnOkClick();
    // Two boxes in all: the question asked by Delete and the single confirmation asked by OK.
    ASSERT_EQ(Boxes.size(), 2);
    EXPECT_TRUE(Boxes[1].contains(FormatLangString(102210, 2)));
    // The confirmation lists only the kinds of change that are pending; a kind with a count of
    // zero gets no line.
    EXPECT_FALSE(Boxes[1].contains(FormatLangString(102211, 0)));
    EXPECT_EQ(dlg.result(), TDlgImagesMgr::ResultOk);
    EXPECT_TRUE(Images().empty());
    EXPECT_EQ(m_Doc->GetUndoCount(), 0u);
}

TEST_F(DlgImagesMgrTest, RefusingTheConfirmationKeepsThePendingChangesInTheDialogOnly)
{
    CEntityImage* e = NewImage(0, QStringLiteral("IMG1"));
    const unsigned steps = m_Doc->GetUndoCount();
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    // No row is selected first: the click reaches record 0 because the dialog opens with it
    // selected.
    dlg.rbHideImage->click();
    Refuse = true;
    dlg.btnOkClick();
    EXPECT_EQ(Boxes.size(), 1);
    // A refused confirmation leaves the dialog open with its records still marked as changed, so
    // the user can go on or cancel; entity flags and undo steps stay as they were.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(e->GetFlags() & CEntityImage::FlagHidden, 0u);
    EXPECT_TRUE(dlg.Records()[0]->Has(TDlgImagesMgrRec::stVisibilityChanged));
    EXPECT_EQ(m_Doc->GetUndoCount(), steps);
}

TEST_F(DlgImagesMgrTest, HidingStoresHiddenAndBordersAndShowingClearsBoth)
{
    CEntityImage* e = NewImage(0, QStringLiteral("IMG1"));
    // The button is a pointer to member because each case opens a new dialog.
    struct Case {
        QRadioButton* TDlgImagesMgr::*button;
        uint32_t flags;
    };
    // The order matters, as each case starts from the flags left by the one before: hiding sets
    // both, borders only must then clear the hidden flag, and showing must clear the last one.
    for (const Case& c : {Case{&TDlgImagesMgr::rbHideImage, CEntityImage::FlagHidden | CEntityImage::FlagBordersOnly},
                          Case{&TDlgImagesMgr::rbShowOnlyBorders, CEntityImage::FlagBordersOnly},
                          Case{&TDlgImagesMgr::rbShowImage, 0u}}) {
        TDlgImagesMgr dlg(nullptr, &m_Params);
        dlg.show();
        (dlg.*c.button)->click();
        dlg.btnOkClick();
        EXPECT_EQ(e->GetFlags() & (CEntityImage::FlagHidden | CEntityImage::FlagBordersOnly), c.flags);
    }
    // The records read the entity back: hidden wins over borders.
    e->SetFlags(CEntityImage::FlagHidden | CEntityImage::FlagBordersOnly);
    TDlgImagesMgr dlg(nullptr, &m_Params);
    EXPECT_EQ(dlg.Records()[0]->Display, TDlgImagesMgrRec::dmHide);
    // The first icon of the state column toggles showing.
    dlg.show();
    dlg.StateIconClick(0);
    EXPECT_EQ(dlg.Records()[0]->Display, TDlgImagesMgrRec::dmShow);
    // The second icon switches between borders only and shown, so a second click returns to shown
    // and not to the state before the first.
    dlg.StateIconClick(1);
    EXPECT_EQ(dlg.Records()[0]->Display, TDlgImagesMgrRec::dmBordersOnly);
    dlg.StateIconClick(1);
    EXPECT_EQ(dlg.Records()[0]->Display, TDlgImagesMgrRec::dmShow);
}

TEST_F(DlgImagesMgrTest, MixedLocksShowGrayedAndTheLockIconThenLocksAll)
{
    CEntityImage* a = NewImage(0, QStringLiteral("IMG1"));
    CEntityImage* b = NewImage(10, QStringLiteral("IMG2"));
    a->SetFlags(CEntityImage::FlagLocked);
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    dlg.btnSelAllClick();
    // One locked and one unlocked image give the box its third state.
    EXPECT_EQ(dlg.cbLockPosition->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(dlg.btnExport->isEnabled()); // several selected
    // From the mixed state the icon locks everything instead of inverting each image, and only
    // records whose value really differs are marked as changed.
    dlg.StateIconClick(2);
    EXPECT_EQ(dlg.cbLockPosition->checkState(), Qt::Checked);
    EXPECT_FALSE(dlg.Records()[0]->Has(TDlgImagesMgrRec::stLockChanged)); // it was locked already
    EXPECT_TRUE(dlg.Records()[1]->Has(TDlgImagesMgrRec::stLockChanged));
    dlg.StateIconClick(2); // the box shows checked: unlock
    EXPECT_EQ(dlg.cbLockPosition->checkState(), Qt::Unchecked);
    dlg.cbLockPosition->click(); // the box itself: lock
    dlg.btnApplyClick();
    EXPECT_TRUE(a->GetFlags() & CEntityImage::FlagLocked);
    EXPECT_TRUE(b->GetFlags() & CEntityImage::FlagLocked);
    EXPECT_TRUE(dlg.isVisible()); // Apply keeps the dialog open
}

TEST_F(DlgImagesMgrTest, TheStateIconUnderTheMouseCountsFromFourPixelsIn)
{
    struct Case {
        int x, icon;
    };
    // Icons start at pixel 4 and repeat every 20: 23 gives (23 - 4) / 20 = 0, 24 gives 1, and 64
    // gives 3, beyond the last icon. Pixels 0 to 3 need a refusal of their own, since (3 - 4) / 20
    // also truncates to 0 in C++.
    for (const Case& c : {Case{0, -1}, Case{3, -1}, Case{4, 0}, Case{23, 0}, Case{24, 1}, Case{44, 2}, Case{63, 2},
                          Case{64, -1}})
        EXPECT_EQ(TDlgImagesMgr::StateIconAt(c.x), c.icon) << c.x;
}

TEST_F(DlgImagesMgrTest, TheGridDrawsEachRecordsStateIconsInItsStateCell)
{
    NewImage(0, QStringLiteral("IMG1"));
    NewImage(10, QStringLiteral("IMG2"))->SetFlags(CEntityImage::FlagLocked);
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    dlg.btnSelAllClick(); // one background for both rows
    // Grabs the pixels of the nth icon of a row, centred vertically in its state cell. The
    // rectangle is in viewport coordinates, as visualRect returns them, so the viewport is grabbed
    // and not the grid.
    auto icon = [&dlg](int row, int n) {
        const QRect cell = dlg.dgImages->visualRect(dlg.dgImages->model()->index(row, TDlgImagesMgr::kStateColumn));
        const QRect r(cell.left() + TDlgImagesMgr::kIconGap + n * (TDlgImagesMgr::kIconSize + TDlgImagesMgr::kIconGap),
                      cell.top() + (cell.height() - TDlgImagesMgr::kIconSize) / 2, TDlgImagesMgr::kIconSize,
                      TDlgImagesMgr::kIconSize);
        return dlg.dgImages->viewport()->grab(r).toImage();
    };
    EXPECT_EQ(icon(0, 0), icon(1, 0)); // both shown
    EXPECT_EQ(icon(0, 1), icon(1, 1)); // neither borders only
    EXPECT_NE(icon(0, 2), icon(1, 2)); // one locked
    // Two different icons in one row must differ, which shows that the equal pairs above are not
    // just blank areas.
    EXPECT_NE(icon(0, 0), icon(0, 2));
    dlg.StateIconClick(2); // a mixed selection: all locked
    EXPECT_EQ(icon(0, 2), icon(1, 2));
    dlg.StateIconClick(0); // both hidden
    EXPECT_TRUE(dlg.Records()[1]->Display == TDlgImagesMgrRec::dmHide);
    // Kept before the next click, because the grab shows only what is drawn at that moment.
    const QImage hidden = icon(0, 0);
    dlg.StateIconClick(0);
    EXPECT_NE(icon(0, 0), hidden);
}

TEST_F(DlgImagesMgrTest, GeoreferencingAppliesFirstAndNamesTheCurrentImage)
{
    NewImage(0, QStringLiteral("IMG1"));
    CEntityImage* second = NewImage(10, QStringLiteral("IMG2"));
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    dlg.SetCurrentRow(1);
    // Georeferencing closes the manager with a result of its own, and the caller finds the image
    // to work on in the parameters. The second row is made current first, so that a default to the
    // first image would be noticed.
    dlg.btnGeoRefClick();
    EXPECT_EQ(dlg.result(), TDlgImagesMgr::ResultGeoRef);
    EXPECT_EQ(m_Params.GeoRefImage, second);
    // The export runs the world-file command on the current image.
    TDlgImagesMgr again(nullptr, &m_Params);
    std::pair<int32_t, intptr_t> ran{0, 0};
    // Stands in for the command runner: it records the command and its parameter and reports
    // success, so nothing is really exported.
    again.RunCommand = [&ran](int32_t id, intptr_t parameter) {
        ran = {id, parameter};
        return true;
    };
    again.miExportTFWClick();
    EXPECT_EQ(ran.first, 3205);
    // The entity travels as a pointer cast to an integer. No row was chosen in this dialog, so the
    // current image is the first.
    EXPECT_EQ(ran.second, intptr_t(Images()[0]));
}

// "Mostra il file" tells apart a file that is not there from a file manager that did not start.
TEST_F(DlgImagesMgrTest, ShowingTheFileSaysWhetherTheFileOrTheFileManagerFailed)
{
    QTemporaryDir dir;
    const QString there = dir.filePath(QStringLiteral("orto.png"));
    // A real file is needed, because the outcome depends on whether the path exists on disk.
    QImage(4, 4, QImage::Format_RGB32).save(there, "PNG");
    struct Case {
        const char* name;
        QString file;
        bool managerStarts;
        int message; // 0: none
    };
    const Case cases[] = {
        {"shown", there, true, 0},
        {"no file manager", there, false, 102238},
        {"file gone", dir.filePath(QStringLiteral("none.png")), true, 102208},
        {"no file name", QString(), true, 102208},
    };
    CEntityImage* e = NewImage(0, QStringLiteral("IMG1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e->SetFileName(c.file);
        QStringList asked;
        // The hook replaces the system's file manager and notes the path it is asked to show. It
        // refers to locals of this pass, so the old one is put back right after the click, before
        // the checks.
        TShowFileInFolderHook old = SetShowFileInFolderHook([&](const QString& path) {
            asked << path;
            return c.managerStarts;
        });
        TDlgImagesMgr dlg(nullptr, &m_Params);
        dlg.show();
        dlg.SetCurrentRow(0);
        Boxes.clear();
        dlg.btnShowInExplorerClick();
        SetShowFileInFolderHook(old);
        EXPECT_EQ(Boxes, c.message ? QStringList{LoadLangString(c.message)} : QStringList());
        // The file manager must be asked only when the file exists; for a missing file or name the
        // message comes without trying it.
        EXPECT_EQ(asked, QFileInfo::exists(c.file) ? QStringList{c.file} : QStringList());
    }
    // If both ids gave the same text, the table above could not tell the two failures apart.
    EXPECT_NE(LoadLangString(102238), LoadLangString(102208));
}

// Not a check: shows the manager for a look (see the georeferencing window's look).
TEST_F(DlgImagesMgrTest, DISABLED_ShowTheManagerForALook)
{
    NewImage(0, QStringLiteral("ORTO_2021"));
    NewImage(10, QStringLiteral("MAPPA_F12"))->SetFlags(CEntityImage::FlagLocked);
    NewImage(20, QStringLiteral("SCAN_003"))->SetFlags(CEntityImage::FlagBordersOnly);
    TDlgImagesMgr dlg(nullptr, &m_Params);
    dlg.show();
    SelectRows(dlg, {0, 1});
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + 4000;
    // Events are processed for four seconds, so the window is painted and responds while someone
    // looks at it.
    while (QDateTime::currentMSecsSinceEpoch() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The picture goes to the path in GEMRA_SHOT, or to the default one if the variable is not
    // set.
    dlg.grab().save(qEnvironmentVariable("GEMRA_SHOT", QStringLiteral("/tmp/imagesmgr.png")));
}
