// The roto-translation dialogs as a user drives them: the couple table (weights, codes, picks,
// layout), confirming, the options and the dialog by parameters.

#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "document/CommandList.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/VirtualTreeView.h"
#include "tests/support/ScriptedInOut.h"
#include "transform/rototransl/FormFattoreDiScala.h"
#include "transform/rototransl/FormNewRotoTraslaByParams.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl/NewRTDialog.h"
#include "transform/rototransl/NewRTOptionsDialog.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <cmath>
#include <numbers>

namespace {
// Answers message boxes and records them.
class TBoxes {
public:
    // Installing the hook in the constructor means that boxes raised from here on are recorded and
    // answered at once, and none waits for a user. The hook holds a pointer to this object, so it
    // must not stay installed after the object is gone.
    explicit TBoxes(int answer = IDOK)
    {
        m_Prev = SetMsgBoxHook([this, answer](const QString& text, const QString&, unsigned) {
            texts << text;
            return answer;
        });
    }
    // Puts back the hook found at construction. Nested recorders therefore have to end in reverse
    // order, which block scope takes care of.
    ~TBoxes() { SetMsgBoxHook(m_Prev); }
    QStringList texts;

private:
    TMsgBoxHook m_Prev;
};

// Runs the nested modal dialogs through a callback for one test.
class TRunner {
public:
    // The callback stands in for the user: it gets the dialog, may set its controls, and returns
    // the result code the caller acts on. The previous runner comes back on destruction, so the
    // callback may refer to locals of the test declared before it.
    explicit TRunner(std::function<int(QDialog&)> f) { m_Prev = SetRotoTraslaModalRunner(std::move(f)); }
    ~TRunner() { SetRotoTraslaModalRunner(m_Prev); }

private:
    TRotoTraslaModalRunner m_Prev;
};
} // namespace

class NewRTDialogTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The layout file's folder is the folder table's; without a table it is the working
        // folder, which the test programs that ctest runs side by side share: each test works in
        // a folder of its own.
        ASSERT_TRUE(m_Folder.isValid());
        // Kept before the change below, as TearDown needs it to go back.
        m_PreviousFolder = QDir::currentPath();
        QDir::setCurrent(m_Folder.path());
        // The layout path depends on the working folder, so this comes after the change. A
        // leftover file would alter the column tests.
        QFile::remove(NewRTLayoutPath());
    }
    void TearDown() override
    {
        // The working folder has to move away before the fixture's temporary folder is deleted,
        // since some systems refuse to remove a folder in use.
        QDir::setCurrent(m_PreviousFolder);
        DocTest::TearDown();
    }
    // The dialog works on the fixture's own parameters, object and scripted input, so a test can
    // look at them after the dialog has changed them. They outlive the dialog, which is local to
    // the test.
    std::unique_ptr<TNewRTDialog> Open()
    {
        m_Params.document = m_Doc.get();
        m_Params.rotoTrasla = &m_Object;
        auto d = std::make_unique<TNewRTDialog>(nullptr, &m_Params);
        d->SetInOutManager(&m_InOut);
        return d;
    }
    // Four couples on points by code: destination = source turned by 30 degrees and shifted.
    void FourCouplesByCode(TNewRTDialog& d)
    {
        const double a = 30 * std::numbers::pi / 180;
        const T_POINT2D src[4] = {{0, 0}, {100, 0}, {100, 80}, {0, 80}};
        for (int i = 0; i < 4; ++i) {
            NewPoint(src[i].X, src[i].Y, 0, QStringLiteral("S%1").arg(i + 1));
            // The usual turn about (0, 0), then the shift: x * cos - y * sin + 1000 and x * sin +
            // y * cos + 2000. The second source, (100, 0), goes to about (1086.603, 2050).
            NewPoint(1000 + src[i].X * std::cos(a) - src[i].Y * std::sin(a),
                     2000 + src[i].X * std::sin(a) + src[i].Y * std::cos(a), 0, QStringLiteral("D%1").arg(i + 1));
        }
        // A second loop, because a code can only be matched to a point that is already in the
        // document. Typing in the row after the last couple creates the next one, so the rows are
        // filled from the top.
        for (int i = 0; i < 4; ++i) {
            d.AcceptText(i, rtcSrcCode, QStringLiteral("s%1").arg(i + 1)); // letter case does not matter
            d.AcceptText(i, rtcDstCode, QStringLiteral("D%1").arg(i + 1));
        }
    }
    QTemporaryDir m_Folder;
    QString m_PreviousFolder;
    TNewRTDialogParams m_Params;
    CStandardRotoTraslaObj m_Object;
    TScriptedInOut m_InOut;
};

TEST_F(NewRTDialogTest, OpensOnOneEmptyRowWithBarycentricRigidAndNoError)
{
    auto d = Open();
    // The single row is the one for a new couple; the object itself has none yet.
    EXPECT_EQ(d->vstPoints->model()->rowCount(), 1);
    EXPECT_EQ(d->vstPoints->model()->columnCount(), 12);
    EXPECT_EQ(d->cbCalcMethod->count(), 8);
    EXPECT_EQ(d->cbCalcMethod->currentIndex(), 3);
    // The selected entry is at index 3 but stands for kind 11: the list position is not the kind
    // number.
    EXPECT_EQ(d->SelectedKind(), 11);
    // There are too few couples to compute, yet a dialog just opened does not complain.
    EXPECT_TRUE(d->lblCalcError->isHidden());
    EXPECT_EQ(d->CellText(0, rtcUse), LoadLangString(211049));
    EXPECT_EQ(d->CellText(0, rtcWeight), QStringLiteral("1.000"));
    EXPECT_FALSE(d->btnDelete->isEnabled());
    EXPECT_TRUE(d->btnPickSrcPt->isEnabled());
    EXPECT_TRUE(m_Params.noFieldBookPoints);
}

TEST_F(NewRTDialogTest, WeightsAreClampedAndKeepTheUseState)
{
    auto d = Open();
    struct Case {
        const char* typed;
        bool usedBefore;
        double stored;
    };
    // The sign of a weight carries the use state and its size the weight proper. 5000 is cut to
    // 1000 and 0 raised to 0.001; -7 typed on a used couple becomes 7, while -2 on an unused one
    // stays -2. Text and 1e39 are refused, leaving the 1 typed before.
    for (const Case c : {Case{"5000", true, 1000}, Case{"-2", false, -2}, Case{"0", true, 0.001},
                         Case{"abc", true, 1.0}, Case{"1e39", true, 1.0}, Case{"-7", true, 7}}) {
        d->AcceptText(0, rtcWeight, QStringLiteral("1")); // the new-couple row makes couple 0 once
        // The use state is set before the tested weight, because a typed weight follows the state
        // it finds.
        d->AcceptUse(0, c.usedBefore);
        d->AcceptText(0, rtcWeight, QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(m_Object.GetCouple(0).weight, c.stored) << c.typed;
    }
    // The first pass creates the couple and the later ones edit it, so there is still one.
    EXPECT_EQ(m_Object.GetCoupleCount(), 1);
    // A weight of 0 from a file counts as used.
    m_Object.GetCouple(0).weight = 0;
    EXPECT_EQ(d->CellText(0, rtcUse), LoadLangString(211049));
    d->AcceptUse(0, true); // choosing the current state changes nothing
    EXPECT_EQ(m_Object.GetCouple(0).weight, 0);
}

TEST_F(NewRTDialogTest, PicksFillCouplesAndMoveOnAfterBothEnds)
{
    auto d = Open();
    CEntityPoint* p = NewPoint(10, 20, 0, QStringLiteral("7"));
    // One scripted point for two picks: the second finds none left and counts as cancelled.
    m_InOut.Points = {{10, 20, 0, p->GetEUID()}};
    d->FocusRow(0);
    // True picks the source end, false the destination.
    d->PickPoint(true);
    ASSERT_EQ(m_Object.GetCoupleCount(), 1);
    const SRotoTraslaCouple& c = m_Object.GetCouple(0);
    EXPECT_EQ(c.srcEUID, p->GetEUID());
    EXPECT_EQ(c.srcX, 10);
    EXPECT_FALSE(IsUsableReal(c.dstX)); // the other end stays undefined, not (0, 0)
    EXPECT_EQ(d->CellText(0, rtcDstE), QString());
    // The message counts rows from 1, so row 0 is announced as 1.
    EXPECT_EQ(m_InOut.Messages.last(), LoadLangString(211046).replace(QStringLiteral("%d"), QStringLiteral("1")));

    // A cancelled pick leaves the row as it was.
    d->FocusRow(0);
    d->PickPoint(false);
    EXPECT_FALSE(IsUsableReal(m_Object.GetCouple(0).dstX));

    // A picked non-point keeps the position unbound; both ends picked: on to the new row.
    CEntityPLine* l = NewPLine({{0, 0}, {1, 1}});
    m_InOut.Points = {{30, 40, 0, l->GetEUID()}};
    d->FocusRow(0);
    d->PickPoint(false);
    // Identifier 0 means bound to no entity: the line's own identifier must not end up in a
    // couple, which refers to points.
    EXPECT_EQ(m_Object.GetCouple(0).dstEUID, 0u);
    EXPECT_EQ(m_Object.GetCouple(0).dstX, 30);
    EXPECT_EQ(d->FocusedRow(), 1);
}

TEST_F(NewRTDialogTest, DeletingTheLastCoupleFocusesTheNewRow)
{
    auto d = Open();
    d->AcceptText(0, rtcSrcE, QStringLiteral("1"));
    // Row 1 was the new-couple row until this text turned it into the second couple.
    d->AcceptText(1, rtcSrcE, QStringLiteral("2"));
    d->FocusRow(1);
    EXPECT_TRUE(d->btnDelete->isEnabled());
    d->DeleteRow();
    EXPECT_EQ(m_Object.GetCoupleCount(), 1);
    // Row 1 is the new-couple row again, where there is nothing to delete, hence the disabled
    // button.
    EXPECT_EQ(d->FocusedRow(), 1);
    EXPECT_FALSE(d->btnDelete->isEnabled());
}

TEST_F(NewRTDialogTest, FourCouplesByCodeSolveConfirmAndHandBackTheOptions)
{
    auto d = Open();
    FourCouplesByCode(*d);
    ASSERT_EQ(m_Object.GetCoupleCount(), 4);
    EXPECT_TRUE(d->Recalculate());
    EXPECT_TRUE(d->lblCalcError->isHidden());
    EXPECT_FALSE(d->CellText(0, rtcResidual).isEmpty());
    // The destinations are an exact turn and shift of the sources, so a rigid fit leaves nothing
    // but rounding.
    EXPECT_LT(std::fabs(m_Object.GetCouple(2).residual), 1e-6);
    // Typed as s1, shown as S1: the cell takes the code of the point it found.
    EXPECT_EQ(d->CellText(0, rtcSrcCode), QStringLiteral("S1"));

    TBoxes boxes;
    QStringList opened;
    // Runs in place of the options dialog. Pressing its own OK button lets the dialog write its
    // options back before the result is returned; returning Accepted alone would skip that.
    TRunner runner([&](QDialog& dlg) {
        opened << dlg.objectName();
        dlg.findChild<QCheckBox*>(QStringLiteral("cbAngTesto"))->setChecked(true);
        dlg.findChild<QCheckBox*>(QStringLiteral("cbSpessoreLinea"))->setChecked(true);
        dlg.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        return dlg.result();
    });
    d->Confirm();
    EXPECT_EQ(opened, QStringList{QStringLiteral("NewRTOptionsDialog")});
    EXPECT_TRUE(boxes.texts.isEmpty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The two boxes checked in the callback come back as one bit in each of the two words.
    EXPECT_EQ(m_Params.applyOptions.Word(0), 0x100u);
    EXPECT_EQ(m_Params.applyOptions.Word(1), 0x10000u);
    EXPECT_TRUE(m_Params.models.empty());
}

TEST_F(NewRTDialogTest, AUsedCoupleMissingAnEndBlocksConfirmation)
{
    auto d = Open();
    FourCouplesByCode(*d);
    // The four couples take rows 0 to 3, so row 4 is the one for a new couple.
    d->AcceptText(4, rtcSrcE, QStringLiteral("5")); // a fifth couple with its source only
    EXPECT_TRUE(d->Recalculate()); // left out of the calculation
    TBoxes boxes;
    int runs = 0;
    TRunner runner([&](QDialog&) {
        ++runs;
        return int(QDialog::Accepted);
    });
    d->Confirm();
    // The calculation can do without the incomplete couple, but confirming cannot: one message is
    // shown, and the options dialog is not reached.
    EXPECT_EQ(boxes.texts, QStringList{LoadLangString(211045)});
    EXPECT_EQ(runs, 0);
    EXPECT_NE(d->result(), QDialog::Accepted);
    // Not used, it no longer blocks.
    d->AcceptUse(4, false);
    d->Confirm();
    // The callback accepts without touching the options, and the count shows that confirming now
    // gets that far.
    EXPECT_EQ(runs, 1);
}

TEST_F(NewRTDialogTest, TooFewCouplesShowTheErrorLabel)
{
    auto d = Open();
    // A single couple with one end typed gives the solver nothing to work with.
    d->AcceptText(0, rtcSrcE, QStringLiteral("1"));
    EXPECT_FALSE(d->Recalculate());
    EXPECT_FALSE(d->lblCalcError->isHidden());
    EXPECT_EQ(d->lblCalcError->text(), QStringLiteral(" -->> ") + LoadLangString(211045));
}

TEST_F(NewRTDialogTest, TheLayoutFileMovesAndSizesColumnsAndSkipsBadEntries)
{
    QDir().mkpath(QFileInfo(NewRTLayoutPath()).absolutePath());
    // The layout goes to disk before the dialog is opened, as opening is what reads it.
    ASSERT_TRUE(IniWriteString(NewRTLayoutPath(), QStringLiteral("PtList"), QStringLiteral("version"),
                               QStringLiteral("HDRVER0100")));
    // An entry is column id, visible flag and width, under its position as key. The first puts
    // column 52, the residual, in front at 120; the second names an unknown id, 99; the third
    // hides column 20 and asks for a width of 3.
    IniWriteString(NewRTLayoutPath(), QStringLiteral("PtList"), QStringLiteral("0"), QStringLiteral("52,1,120"));
    IniWriteString(NewRTLayoutPath(), QStringLiteral("PtList"), QStringLiteral("1"), QStringLiteral("99,1,50"));
    IniWriteString(NewRTLayoutPath(), QStringLiteral("PtList"), QStringLiteral("2"), QStringLiteral("20,0,3"));
    auto d = Open();
    EXPECT_EQ(d->ColumnIdAt(0), rtcResidual);
    // The header may need more than 120 for the caption under the current style, so the larger of
    // the two is expected.
    EXPECT_EQ(d->vstPoints->header()->sectionSize(0), std::max(120, d->vstPoints->header()->sectionSizeHint(0)));
    EXPECT_EQ(d->vstPoints->model()->columnCount(), 11); // the weight is hidden
    // The hidden column keeps its place in the header table, with the stored 3 raised to the
    // minimum.
    EXPECT_EQ(d->Headers()[2].Width, 8);                 // at least 8
}

TEST_F(NewRTDialogTest, AtTheDefaultSizeEveryCaptionFitsKeptWidthsWinAndTheLastColumnStretches)
{
    // Widths as a layout file keeps them: none, all narrower than their captions with the last
    // column's stretch of a larger window, and one wider than its caption.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> kept; // position, width
        // The column whose kept width must survive and that width; -1 when the case has none.
        int wideColumn, wideWidth;
    };
    const Case cases[] = {
        {"no layout file", {}, -1, 0},
        {"narrow columns and a large stretch kept", {{3, 8}, {6, 20}, {8, 30}, {10, 8}, {11, 400}}, -1, 0},
        {"a wide column kept", {{3, 180}, {11, 400}}, rtcSrcCode, 180},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The previous case may have left its file behind, and the first case needs there to be
        // none.
        QFile::remove(NewRTLayoutPath());
        if (!k.kept.empty()) {
            QDir().mkpath(QFileInfo(NewRTLayoutPath()).absolutePath());
            IniWriteString(NewRTLayoutPath(), QStringLiteral("PtList"), QStringLiteral("version"),
                           QStringLiteral("HDRVER0100"));
            const TNewRTHeaderTable defaults = DefaultNewRTHeaders();
            // Ids come from the default table, so the entries change widths and leave the columns
            // in their usual order. Position 3 with width 180, for example, is written as that
            // column's id followed by 1 and 180.
            for (const auto& [position, width] : k.kept)
                IniWriteString(NewRTLayoutPath(), QStringLiteral("PtList"), QString::number(position),
                               QStringLiteral("%1,1,%2").arg(defaults[size_t(position)].Id).arg(width));
        }
        auto d = Open();
        d->show();
        // Column widths are settled once the window is laid out, so pending events have to run
        // before measuring.
        QApplication::processEvents();
        QHeaderView* header = d->vstPoints->header();
        // The style's margin counts once on each side of the caption.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int c = 0; c < header->count(); ++c) {
            const QString caption = d->vstPoints->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption) + margins)
                << caption.toStdString();
            if (d->ColumnIdAt(c) == k.wideColumn) {
                EXPECT_EQ(header->sectionSize(c), k.wideWidth);
            }
        }
        // All in view, and no empty strip after the last column.
        EXPECT_EQ(header->length(), d->vstPoints->viewport()->width());
        d->reject();
    }
}

TEST_F(NewRTDialogTest, UsingAFieldBookPointClearsTheFlag)
{
    auto d = Open();
    CEntityPoint* p = NewPoint(1, 1, 0, QStringLiteral("FB"));
    // A non-zero field book identifier is what makes this an ordinary point's exception: using it
    // in a couple turns the flag off.
    p->SetFieldBookUID(42);
    d->AcceptText(0, rtcSrcCode, QStringLiteral("FB"));
    EXPECT_FALSE(m_Params.noFieldBookPoints);
    // The couple keeps its point, but once it is not used the point no longer counts and the flag
    // comes back.
    d->AcceptUse(0, false);
    EXPECT_TRUE(m_Params.noFieldBookPoints);
}

TEST_F(NewRTDialogTest, ALoadFailureSaysSoAndKeepsTheCouples)
{
    auto d = Open();
    d->AcceptText(0, rtcSrcE, QStringLiteral("1"));
    TBoxes boxes;
    d->LoadList(QStringLiteral("/no/such/file.rtp"));
    // The couple typed before is still there: a failed load must not empty the list first.
    EXPECT_EQ(m_Object.GetCoupleCount(), 1);
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("/no/such/file.rtp")));
    d->SaveList(QStringLiteral("/no/such/folder/file.rtp"));
    // The failed save adds its own message to the one from the load.
    EXPECT_EQ(boxes.texts.size(), 2);
}

class RTOptionsTest : public DocTest {
protected:
    CEntityPointCloud* Cloud(const QString& name)
    {
        auto* c = new CEntityPointCloud(Mgr());
        c->AutoCreateEUID();
        c->SetName(name);
        return c;
    }
};

TEST_F(RTOptionsTest, NothingCheckedGivesZeroWordsAndNoModels)
{
    // The parameters bring in the document and take the answers back when OK is pressed, so they
    // have to outlive the dialog.
    TNewRTOptionsDialogParams p;
    p.document = m_Doc.get();
    TNewRTOptionsDialog d(nullptr, &p);
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(p.options.Word(0), 0u);
    EXPECT_EQ(p.options.Word(1), 0u);
    EXPECT_TRUE(p.models.empty());
}

TEST_F(RTOptionsTest, ModelsAreNumberedAndDecliningKeepsTheDialogAndTheHistory)
{
    Cloud(QStringLiteral("Uno"));
    CEntityPointCloud* locked = Cloud(QStringLiteral("Bloccata"));
    locked->SetNoChange(true);
    Cloud(QStringLiteral("   "));
    // Deleting a selected point leaves an entry in the undo list, without which the later checks
    // on the history would prove nothing.
    NewPoint(1, 1)->SetSelected(true, false);
    m_Doc->DeleteSelection(nullptr); // something to undo
    ASSERT_GT(m_Doc->GetUndoList()->GetUndoCount(), 0u);
    TNewRTOptionsDialogParams p;
    p.document = m_Doc.get();
    TNewRTOptionsDialog d(nullptr, &p);
    ASSERT_EQ(d.lbModels->count(), 2); // the locked one is left out but counted
    // The third model has a blank name and is shown by number. It is number 3 although second in
    // the list, because the locked model before it counts too.
    EXPECT_EQ(d.lbModels->item(1)->text(), LoadLangString(212019).replace(QStringLiteral("%d"), QStringLiteral("3")));
    d.btnSelAllTINs->click();
    {
        // The block keeps this answer to one click. Declining must leave the dialog open and the
        // undo history whole.
        TBoxes no(IDCANCEL);
        d.btnOk->click();
        EXPECT_EQ(no.texts.size(), 1);
    }
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_GT(m_Doc->GetUndoList()->GetUndoCount(), 0u);
    // Everything was selected, so inverting clears both models; inverting once more selects both
    // again for the final OK.
    d.btnInvSelTINs->click();
    EXPECT_EQ(d.lbModels->item(0)->checkState(), Qt::Unchecked);
    d.btnInvSelTINs->click();
    {
        TBoxes yes(IDOK);
        d.btnOk->click();
    }
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(p.models.size(), 2u);
    // Accepting with models chosen empties the undo history, which is what the question was about.
    EXPECT_EQ(m_Doc->GetUndoList()->GetUndoCount(), 0u);
}

class ByParamsTest : public DocTest {
protected:
    std::unique_ptr<TFormNewRotoTraslaByParams> Open()
    {
        auto d = std::make_unique<TFormNewRotoTraslaByParams>(nullptr, m_Doc.get());
        d->SetInOutManager(&m_InOut);
        return d;
    }
    TScriptedInOut m_InOut;
};

TEST_F(ByParamsTest, OpensOnTheNeutralValuesAndClockwise)
{
    auto d = Open();
    EXPECT_EQ(d->GetAngle(), 0);
    EXPECT_EQ(d->GetScaleX(), 1);
    EXPECT_EQ(d->GetScaleY(), 1);
    EXPECT_EQ(d->GetOriginX(), 0);
    EXPECT_EQ(d->GetTranslationY(), 0);
    EXPECT_TRUE(d->rbCW->isChecked());
    EXPECT_TRUE(d->BTN_OK->isEnabled());
    EXPECT_EQ(d->BTN_OK->text(), LoadLangString(500));
}

TEST_F(ByParamsTest, AMeasuredDistanceAndItsRealValueGiveTheScale)
{
    auto d = Open();
    // Two measures for two picks, the second too small to divide by sensibly.
    m_InOut.Distances = {50.0, 0.0005};
    TRunner runner([](QDialog& dlg) {
        // The cast takes for granted that picking a scale opens no other dialog than this one.
        static_cast<TFormFattoreDiScala&>(dlg).MisuraReale->setText(QStringLiteral("100"));
        return int(QDialog::Accepted);
    });
    // False sets the X scale, true the Y scale. The factor is real over measured: 100 / 50 = 2.
    d->PickScale(false);
    EXPECT_DOUBLE_EQ(d->GetScaleX(), 2.0);
    d->PickScale(true); // too short a measure leaves the scale
    EXPECT_DOUBLE_EQ(d->GetScaleY(), 1.0);
}

TEST_F(ByParamsTest, OkWaitsForFiniteValuesAndPositiveScales)
{
    auto d = Open();
    m_InOut.Points = {{1, 1, 0, 0}}; // the translation's second point is cancelled
    d->PickTranslation();
    // A translation given by one point is incomplete, so OK goes off until both fields hold
    // numbers again.
    EXPECT_FALSE(d->BTN_OK->isEnabled());
    d->TraslaX->setText(QStringLiteral("0"));
    d->TraslaY->setText(QStringLiteral("0"));
    d->UpdateOk();
    EXPECT_TRUE(d->BTN_OK->isEnabled());
    for (const char* scale : {"0", "-1"}) {
        d->FattoreScalaY->setText(QString::fromLatin1(scale));
        // Text set from code is followed by an explicit update here, so the button reflects the
        // new value when it is checked.
        d->UpdateOk();
        EXPECT_FALSE(d->BTN_OK->isEnabled()) << scale;
    }
}

TEST_F(ByParamsTest, EqualScalesGiveASimilarityOtherwiseKind20AndBothTurnAlike)
{
    for (const bool cw : {true, false}) {
        auto d = Open();
        // Turned by 30 about (100, 0) and then shifted by 5 along X. The point (110, 0) lies 10
        // east of the origin, so it lands near (113.66, -5) clockwise and (113.66, 5) the other
        // way.
        d->Angolo->setText(QStringLiteral("30"));
        d->OrigineX->setText(QStringLiteral("100"));
        d->TraslaX->setText(QStringLiteral("5"));
        (cw ? d->rbCW : d->rbCCW)->setChecked(true);
        d->UpdateOk();
        // Read back from the dialog because the checks pass it to cos and sin, which take radians,
        // while the field was typed in degrees.
        const double angle = d->GetAngle();
        ASSERT_GT(angle, 0);
        auto similar = d->MakeTransformation();
        ASSERT_TRUE(similar);
        // With equal scales a different class does the work, so the cast finds nothing.
        EXPECT_EQ(dynamic_cast<CStandardRotoTraslaObj*>(similar.get()), nullptr);
        // The smallest of differences is enough to change to kind 20, while the result stays close
        // enough to compare with the similarity.
        d->FattoreScalaY->setText(QStringLiteral("1.0001"));
        d->UpdateOk();
        auto kind20 = d->MakeTransformation();
        ASSERT_TRUE(kind20);
        auto* standard = dynamic_cast<CStandardRotoTraslaObj*>(kind20.get());
        ASSERT_NE(standard, nullptr);
        GfxRotoTransStreamableCoeffs params;
        ASSERT_TRUE(standard->GetSolverParams(&params));
        EXPECT_EQ(params.kind, 20u);
        // A point east of the origin goes south when turned clockwise, north otherwise.
        T_POINT2D a{}, b{};
        similar->TransformPoint(T_POINT2D{110, 0}, a);
        kind20->TransformPoint(T_POINT2D{110, 0}, b);
        EXPECT_NEAR(a.X, 105 + 10 * std::cos(angle), 1e-6);
        EXPECT_NEAR(a.Y, (cw ? -1 : 1) * 10 * std::sin(angle), 1e-6);
        // The looser margin allows for the scale: 0.0001 over a distance of 10 moves the point by
        // 0.001 at most.
        EXPECT_NEAR(b.X, a.X, 1e-3);
        EXPECT_NEAR(b.Y, a.Y, 1e-3);
    }
}

TEST_F(ByParamsTest, ConfirmingTakesTheOptionsAndTheirModels)
{
    auto d = Open();
    // Set up before the click on OK below, which opens the options dialog and would otherwise have
    // nobody to answer it.
    TRunner runner([](QDialog& dlg) {
        dlg.findChild<QCheckBox*>(QStringLiteral("ckCopiaEntita"))->setChecked(true);
        dlg.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
        return dlg.result();
    });
    d->BTN_OK->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The copy box alone is checked, giving bit 0 of the first word.
    EXPECT_EQ(d->GetApplyOptions()->Word(0), 1u);
    EXPECT_TRUE(d->GetModelsList().empty());
}
