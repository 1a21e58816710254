// The contour-line options dialog used as a user would: the values shown, a wrong number refused
// with a message while the dialog stays open, OK taking the values and the two line styles back.

#include "tests/support/ColorCompare.h"
#include "app/core/LangSupport.h"
#include "dialogs/FrameSelColor.h"
#include "dialogs/FrameSelPenSymbol.h"
#include "document/ContourStyle.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/FormLayersParams.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/ui/MessageBox.h"
#include "terrain/FormCDLOptions.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Fixture that puts a recorder in place of the message box, so a refused value leaves its text in
// boxes and the test goes on without a modal window waiting for a click.
class FormCDLOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        // The hook is global and captures this, so it must not outlive the fixture: the earlier
        // hook is kept in m_Old and TearDown puts it back.
        m_Old = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            boxes << text;
            return IDOK;
        });
    }
    void TearDown() override { SetMsgBoxHook(m_Old); }
    QStringList boxes;
    TMsgBoxHook m_Old;
};

void Type(QLineEdit* e, const QString& text)
{
    // Typing nothing over a selection leaves it: clear the field as the user's Delete would.
    e->selectAll();
    // With an empty text keyClicks sends nothing, so this key alone empties the field; the empty
    // case of WrongValuesKeepTheDialogOpen depends on it.
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}
} // namespace

// MinElevation and FillGaps are set and left alone, while MaxElevation, OrdinaryStep and DeleteOld
// are changed through the widgets, so both kinds must come back through GetValues.
TEST_F(FormCDLOptionsTest, ShowsTheValuesAndTakesThemBackOnOk)
{
    TFormCDLOptions dlg(nullptr);
    SCDLOptionValues v;
    v.MinElevation = 95.5;
    v.FillGaps = true;
    v.DeleteOld = false;
    dlg.SetValues(v);
    EXPECT_EQ(dlg.btnOk->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Curve di livello"));
    ASSERT_NE(dlg.findChild<QCheckBox*>(QStringLiteral("cbAutoPtCloudFillGaps")), nullptr);
    EXPECT_TRUE(dlg.cbAutoPtCloudFillGaps->isChecked());
    EXPECT_FALSE(dlg.ckDelOldCDL->isChecked());
    dlg.show();
    Type(dlg.QUOTA_MAX, QStringLiteral("250"));
    Type(dlg.PASSO_N, QStringLiteral("2.5"));
    QTest::mouseClick(dlg.ckDelOldCDL, Qt::LeftButton);
    QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.isEmpty());
    const SCDLOptionValues& got = dlg.GetValues();
    EXPECT_NEAR(got.MinElevation, 95.5, 1e-9);
    EXPECT_NEAR(got.MaxElevation, 250.0, 1e-9);
    EXPECT_NEAR(got.OrdinaryStep, 2.5, 1e-9);
    EXPECT_TRUE(got.DeleteOld);
    EXPECT_TRUE(got.FillGaps);
}

// Each case puts one bad text in a fresh dialog whose other fields keep their defaults, so the
// single message can come from that text alone.
TEST_F(FormCDLOptionsTest, WrongValuesKeepTheDialogOpen)
{
    struct Case {
        const char* name;
        QLineEdit* TFormCDLOptions::*field;
        const char* text;
    };
    // The last case leaves QUOTA_MAX as the dialog sets it, so it holds while that default is
    // below 500.
    const Case cases[] = {
        {"letters", &TFormCDLOptions::edMinLength, "abc"},
        {"empty", &TFormCDLOptions::edMinArea, ""},
        {"zero step", &TFormCDLOptions::PASSO_D, "0"},
        {"minimum above maximum", &TFormCDLOptions::QUOTA_MIN, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // boxes belongs to the fixture and is shared by the cases; without this the second would
        // count two messages.
        boxes.clear();
        TFormCDLOptions dlg(nullptr);
        dlg.show();
        Type(dlg.*c.field, QString::fromLatin1(c.text));
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(boxes.size(), 1);
        // Cancel has to close the dialog with the wrong text still in the field, so it must not be
        // held up by the check that OK runs.
        QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
}

namespace {
// Adds a real document with its CAD manager, since Setup takes the layers offered in the two lists
// from it.
class CDLStylesTest : public FormCDLOptionsTest {
protected:
    void SetUp() override
    {
        FormCDLOptionsTest::SetUp();
        m_doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_doc->CreateCadManager(nullptr);
    }
    // The layer joins the manager given to its constructor, so the tests do not delete it unless
    // that is what they try out. It needs its EUID before a style can refer to it.
    CLayer* Layer(const QString& name)
    {
        auto* l = new CLayer(m_doc->GetCadManager(), 5);
        l->AutoCreateEUID();
        l->SetName(name);
        return l;
    }
    std::unique_ptr<CDocument> m_doc;
};
} // namespace

// SmoothLevel is one signed number shown in two widgets: the sign picks the type (negative 1, zero
// 0, positive 2) and the magnitude is the level. On OK the chosen type gives the sign back.
TEST_F(CDLStylesTest, SmoothingShowsAsTypeAndLevelAndComesBackSigned)
{
    struct Case {
        int32_t stored;
        int typeShown;
        const char* levelShown;
        int typeChosen; // -1 untouched
        const char* levelTyped;
        int32_t back;
    };
    // In the fifth case type 2 with a typed -5 stores 5, since the type decides the sign and the
    // typed minus is dropped. In the sixth, type 0 stores 0 although the level was shown as 2.
    const Case cases[] = {
        {-3, 1, "3", -1, nullptr, -3}, {4, 2, "4", -1, nullptr, 4}, {0, 0, "0", -1, nullptr, 0},
        {0, 0, "0", 2, "0", 0},        {-3, 1, "3", 2, "-5", 5},    {2, 2, "2", 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SContourStyle normal, index;
        normal.SmoothLevel = c.stored;
        // The index style holds a value of its own, so a widget of the normal group writing to the
        // wrong style would show.
        index.SmoothLevel = 1;
        TFormCDLOptions dlg(nullptr);
        dlg.Setup(m_doc.get(), &normal, &index);
        EXPECT_EQ(dlg.plSmoothTypeN->currentIndex(), c.typeShown);
        EXPECT_EQ(dlg.plSmoothTypeN->currentText(), dlg.plSmoothTypeN->itemText(c.typeShown));
        EXPECT_EQ(dlg.plSmoothLevelN->text(), QString::fromLatin1(c.levelShown));
        if (c.typeChosen >= 0)
            dlg.plSmoothTypeN->setCurrentIndex(c.typeChosen);
        if (c.levelTyped)
            dlg.plSmoothLevelN->setText(QString::fromLatin1(c.levelTyped));
        dlg.show();
        QTest::mouseClick(dlg.btnOk, Qt::LeftButton);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(normal.SmoothLevel, c.back);
        EXPECT_EQ(index.SmoothLevel, 1);
    }
}

TEST_F(CDLStylesTest, TheStylesLookComesBackOnOkAndStaysOnCancel)
{
    CLayer* a = Layer(QStringLiteral("Curve"));
    CLayer* b = Layer(QStringLiteral("Direttrici"));
    SContourStyle normal, index;
    normal.LayerEUID = a->GetEUID();
    index.LayerEUID = b->GetEUID();
    normal.Color = tagCOLORSTRUCT::Palette(3);
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        // Fresh copies for each pass, because OK writes into the styles given to Setup; normal and
        // index stay as the reference values.
        SContourStyle n = normal, i = index;
        TFormCDLOptions dlg(nullptr);
        dlg.Setup(m_doc.get(), &n, &i);
        EXPECT_EQ(dlg.cbLayerN->currentText(), QStringLiteral("Curve"));
        EXPECT_EQ(dlg.cbLayerD->currentText(), QStringLiteral("Direttrici"));
        tagCOLORSTRUCT c;
        dlg.ColoreNormali->GetColor(c);
        EXPECT_EQ(c, tagCOLORSTRUCT::Palette(3));
        dlg.cbLayerN->setCurrentIndex(dlg.cbLayerN->findText(QStringLiteral("Direttrici")));
        dlg.ColoreDirettrici->SetPaletteIndex(5);
        dlg.show();
        Type(dlg.LineThickD, QStringLiteral("0.7"));
        Type(dlg.PenSymSizeN, QStringLiteral("4"));
        Type(dlg.SymLineThickN, QStringLiteral("0.2"));
        QTest::mouseClick(ok ? dlg.btnOk : dlg.btnCancel, Qt::LeftButton);
        EXPECT_EQ(n.LayerEUID, ok ? b->GetEUID() : a->GetEUID());
        EXPECT_EQ(i.Color, ok ? tagCOLORSTRUCT::Palette(5) : index.Color);
        // The size fields work in thousandths of the stored unit: 0.7 typed is stored as 0.0007, 4
        // as 0.004 and 0.2 as 0.0002.
        EXPECT_NEAR(i.PenThick, ok ? 0.0007 : index.PenThick, 1e-12);
        EXPECT_NEAR(n.PenSymbolSize, ok ? 0.004 : normal.PenSymbolSize, 1e-12);
        EXPECT_NEAR(n.BrushThick, ok ? 0.0002 : normal.BrushThick, 1e-12);
    }
}

TEST_F(CDLStylesTest, ALayerDeletedThroughOneGroupLeavesTheOtherListWithoutIt)
{
    CLayer* a = Layer(QStringLiteral("Curve"));
    Layer(QStringLiteral("Altro"));
    SContourStyle normal, index;
    normal.LayerEUID = a->GetEUID();
    index.LayerEUID = a->GetEUID();
    TFormCDLOptions dlg(nullptr);
    dlg.Setup(m_doc.get(), &normal, &index);
    auto old = DocumentHooks().ShowLayersDialog;
    QObject* openedOn = nullptr;
    // Stands in for the layers dialog. It captures locals by reference, so the old hook has to be
    // back before the test returns.
    DocumentHooks().ShowLayersDialog = [&](TFormLayersParams& p) {
        openedOn = p.Combo;
        delete a; // leaves the manager and its list
        auto* combo = static_cast<QComboBox*>(p.Combo);
        // Only the list the dialog was opened on is changed here; cbLayerN can lose the name only
        // if the form refreshes it afterwards.
        combo->removeItem(combo->findText(QStringLiteral("Curve")));
    };
    QTest::mouseClick(dlg.btnLayersDir, Qt::LeftButton);
    DocumentHooks().ShowLayersDialog = old;
    EXPECT_EQ(openedOn, dlg.cbLayerD);
    EXPECT_LT(dlg.cbLayerN->findText(QStringLiteral("Curve")), 0);
    EXPECT_GE(dlg.cbLayerN->findText(QStringLiteral("Altro")), 0);
    EXPECT_EQ(dlg.cbLayerN->currentIndex(), -1);
}

TEST_F(CDLStylesTest, TheOtherListKeepsItsLayerWhenItStays)
{
    CLayer* a = Layer(QStringLiteral("Curve"));
    SContourStyle normal, index;
    index.LayerEUID = a->GetEUID();
    TFormCDLOptions dlg(nullptr);
    dlg.Setup(m_doc.get(), &normal, &index);
    auto old = DocumentHooks().ShowLayersDialog;
    // This hook touches no combo, so Nuovo can reach cbLayerD only through the form's own refresh,
    // which must also keep Curve selected.
    DocumentHooks().ShowLayersDialog = [&](TFormLayersParams&) { Layer(QStringLiteral("Nuovo")); };
    QTest::mouseClick(dlg.btnLayersNorm, Qt::LeftButton);
    DocumentHooks().ShowLayersDialog = old;
    EXPECT_EQ(dlg.cbLayerD->currentText(), QStringLiteral("Curve"));
    EXPECT_GE(dlg.cbLayerD->findText(QStringLiteral("Nuovo")), 0);
}
