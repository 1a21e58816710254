// The transparency dialog: the track bars' arithmetic, the colour list's refusals, the preview
// and what OK and Cancel leave on the image.

#include "transform/images/DlgEditImageTransparency.h"

#include "app/core/LangSupport.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

namespace {
// Each test works on one image entity that belongs to no document. Message boxes and the colour
// picker are replaced by hooks, so nothing waits for a user: Boxes collects the texts in the order
// shown, and Colours supplies the picks. A test compares dlg.Working(), the settings being edited,
// with OnImage(), the settings the entity really carries.
class DlgEditImageTransparencyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040);
        m_Image = new CEntityImage(&m_Mgr);
        m_Image->AutoCreateEUID();
        m_OldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            Boxes << text;
            return IDOK;
        });
        // An empty queue answers false and leaves the colour untouched, so a test must queue one
        // colour for each pick it expects.
        m_OldAsker = TDlgEditImageTransparency::SetColorAsker([this](QWidget*, QRgb& c) {
            if (Colours.empty())
                return false;
            c = Colours.front();
            Colours.pop_front();
            return true;
        });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so the previous ones must be back before it is
        // destroyed, or a later box would write into a dead object.
        SetMsgBoxHook(m_OldBox);
        TDlgEditImageTransparency::SetColorAsker(m_OldAsker);
    }
    STranspSettings OnImage() const { return STranspSettings::FromBytes(m_Image->GetTransparency()); }

    CCadManager m_Mgr;
    CEntityImage* m_Image = nullptr;
    QStringList Boxes;
    std::deque<QRgb> Colours;

private:
    TMsgBoxHook m_OldBox;
    TDlgEditImageTransparency::TColorAsker m_OldAsker;
};
} // namespace

TEST_F(DlgEditImageTransparencyTest, TheGlobalTrackBarShowsPercentOfTransparency)
{
    struct Case {
        int level, position;
    };
    // The stored level is opacity and the bar shows its complement in percent: level 127 gives
    // (255 - 127) * 100 / 255 = 50.2, shown as 50.
    for (const Case& c : {Case{255, 0}, Case{0, 100}, Case{127, 50}}) {
        STranspSettings s;
        s.Mode = STranspSettings::ModeGlobal;
        s.GlobalLevel = uint8_t(c.level);
        m_Image->SetTransparency(s.ToBytes());
        TDlgEditImageTransparency dlg(nullptr, m_Image);
        dlg.show();
        EXPECT_EQ(dlg.tbGlobal->value(), c.position) << c.level;
        dlg.reject();
    }
    TDlgEditImageTransparency dlg(nullptr, m_Image);
    dlg.show();
    dlg.tbGlobal->setValue(50);
    EXPECT_EQ(dlg.Working().GlobalLevel, 127);
    EXPECT_EQ(OnImage().GlobalLevel, 127); // previewed at once
    dlg.reject();
}

// The bars keep minimum <= maximum by moving the other end: with the maximum at 100, a minimum of
// 150 raises it to 150, and a maximum of 20 then pulls the minimum down to 20. The pushed end must
// reach the working settings too, not just the bar.
TEST_F(DlgEditImageTransparencyTest, TheLuminosityEndsPushEachOther)
{
    TDlgEditImageTransparency dlg(nullptr, m_Image);
    dlg.show();
    dlg.cbMode->setCurrentIndex(3);
    dlg.tbLumMax->setValue(100);
    dlg.tbLumMin->setValue(150);
    EXPECT_EQ(dlg.tbLumMax->value(), 150);
    EXPECT_EQ(dlg.Working().LumMax, 150);
    dlg.tbLumMax->setValue(20);
    EXPECT_EQ(dlg.tbLumMin->value(), 20);
    EXPECT_EQ(dlg.Working().LumMin, 20);
    dlg.reject();
}

TEST_F(DlgEditImageTransparencyTest, TheColourListRefusesDoublesAndAnEmptyListOnOk)
{
    TDlgEditImageTransparency dlg(nullptr, m_Image);
    dlg.show();
    dlg.cbMode->setCurrentIndex(2);
    // Both delete buttons answer an empty list with a message, each with its own text.
    dlg.btnDelCurrColor->click();
    dlg.btnDelAllColors->click();
    EXPECT_EQ(Boxes, QStringList({LoadLangString(21002), LoadLangString(21004)}));
    Boxes.clear();
    // The second white is refused with a message and adds nothing, so three picks leave two
    // colours.
    Colours = {qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i)
        dlg.btnAddColor->click();
    EXPECT_EQ(Boxes, QStringList({LoadLangString(21001)}));
    ASSERT_EQ(uint32_t(dlg.Working().ColorCount), 2u); // packed: compared by value
    // qRgb holds blue as 0xFF0000FF; the stored form drops the alpha and swaps red with blue.
    EXPECT_EQ(uint32_t(dlg.Working().Colors[1]), 0x00FF0000u); // blue as 0x00BBGGRR (packed: a copy)
    EXPECT_EQ(dlg.lbColorList->currentRow(), 1);
    // Switching to another mode and back keeps the list.
    dlg.cbMode->setCurrentIndex(1);
    dlg.cbMode->setCurrentIndex(2);
    EXPECT_EQ(dlg.lbColorList->count(), 2);
    dlg.btnDelAllColors->click();
    Boxes.clear();
    // OK with no colour: says so, and the image keeps its initial look.
    QTimer::singleShot(0, &dlg, [&] { dlg.btnOk->click(); });
    // exec() blocks in its own event loop, so the click is queued beforehand with a zero timer;
    // without it the call would not return. The message about the empty list does not keep the
    // dialog open.
    EXPECT_EQ(dlg.exec(), TDlgEditImageTransparency::ResultOk);
    EXPECT_EQ(Boxes, QStringList({LoadLangString(21005)}));
    EXPECT_TRUE(m_Image->GetTransparency().isEmpty());
}

TEST_F(DlgEditImageTransparencyTest, PreviewAndCancelPutTheInitialLookBack)
{
    STranspSettings initial;
    initial.Mode = STranspSettings::ModeAlpha;
    m_Image->SetTransparency(initial.ToBytes());
    int changes = 0;
    TDlgEditImageTransparency dlg(nullptr, m_Image, [&] { ++changes; });
    dlg.show();
    dlg.cbMode->setCurrentIndex(1);
    dlg.tbGlobal->setValue(80);
    EXPECT_EQ(OnImage().Mode, uint32_t(STranspSettings::ModeGlobal));
    dlg.cbPreview->setChecked(false);
    // Switching the preview off restores the image only; the edits stay in the dialog and return
    // when it is switched on again.
    EXPECT_TRUE(OnImage() == initial);
    dlg.cbPreview->setChecked(true);
    // Position 80 is 80% of 255 = 204 of transparency, which leaves a level of 51.
    EXPECT_EQ(OnImage().GlobalLevel, 255 - 204);
    dlg.reject();
    EXPECT_EQ(m_Image->GetTransparency(), initial.ToBytes());
    EXPECT_GT(changes, 0);

    // OK keeps what was edited.
    TDlgEditImageTransparency again(nullptr, m_Image);
    again.show();
    again.cbMode->setCurrentIndex(4);
    again.cbInvertAlphaChannel->setChecked(true);
    QTimer::singleShot(0, &again, [&] { again.btnOk->click(); });
    EXPECT_EQ(again.exec(), TDlgEditImageTransparency::ResultOk);
    EXPECT_EQ(OnImage().InvertAlpha, 1);
}
