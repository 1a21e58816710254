// The colour picker frame: which palette colours it lists, selecting and reading colours, the
// "other colour" entry and the fonts dialog's name rules.
#include "app/core/LangSupport.h"
#include "dialogs/FormEditFont.h"
#include "dialogs/FrameSelColor.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/ui/BrvComboBox.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// The picker is shared by all frames, so each test keeps the one it found and puts it back; a
// lambda left behind would refer to locals of a finished test. The manager is declared before the
// frame and is therefore destroyed after it.
struct FrameFixture : ::testing::Test {
    CCadManager mgr;
    TFrameSelColor frame;
    TFrameSelColor::TPicker saved = TFrameSelColor::Picker();
    void TearDown() override { TFrameSelColor::Picker() = saved; }
    int Rows() const { return frame.cbCOLOR->count(); }
    // Searches by the object stored with each row, so the result does not depend on the displayed
    // texts.
    bool Listed(int obj) const
    {
        for (int i = 0; i < frame.cbCOLOR->count(); ++i)
            if (frame.ItemObject(i) == obj)
                return true;
        return false;
    }
};
} // namespace

TEST_F(FrameFixture, ListsClassicAndUsedColoursWithTheSpecialEntries)
{
    // The first flag asks for the by-layer item and the second for the kObjSecond item.
    frame.Init(&mgr, true, false);
    EXPECT_EQ(frame.ItemObject(0), TFrameSelColor::kObjByLayer);
    EXPECT_EQ(frame.ItemObject(Rows() - 1), TFrameSelColor::kObjOther);
    EXPECT_TRUE(Listed(1));
    EXPECT_TRUE(Listed(15));
    EXPECT_FALSE(Listed(TFrameSelColor::kObjSecond));
    EXPECT_FALSE(Listed(100));
    // The usage rule: above 245 is listed.
    EXPECT_GT(mgr.GetPalette().GetUsedCount(3), 245);
    // Index 100 stays within the limit, which is why it was not listed above.
    EXPECT_LE(mgr.GetPalette().GetUsedCount(100), 245);
}

TEST_F(FrameFixture, SetColorListsANewIndexAndReadsBack)
{
    frame.Init(&mgr, true, false);
    const int rows = Rows();
    frame.SetColor(tagCOLORSTRUCT::Palette(100));
    // Index 100 had no row yet, so selecting it has to add exactly one.
    EXPECT_EQ(Rows(), rows + 1);
    // Starts with nines in each byte, so a byte that GetColor leaves alone can be recognised
    // afterwards.
    tagCOLORSTRUCT c = tagCOLORSTRUCT::Rgb(9, 9, 9);
    frame.GetColor(c);
    EXPECT_EQ(c.kind, gcCOLOR_PALETTE);
    EXPECT_EQ(c.value[0], 100);
    EXPECT_EQ(c.value[1], 9) << "bytes the kind does not use stay";
    // It stays listed on later rebuilds.
    frame.Init(nullptr, true, false);
    EXPECT_TRUE(Listed(100));
    // An RGB colour selects the nearest palette colour.
    frame.SetColor(tagCOLORSTRUCT::Rgb(250, 0, 0));
    frame.GetColor(c);
    EXPECT_EQ(c.kind, gcCOLOR_PALETTE);
    // Index 1 is pure red in the default palette, the closest match to (250, 0, 0).
    EXPECT_EQ(c.value[0], 1);
    // By layer without the by-layer item: nothing is selected and the colour reads by layer.
    TFrameSelColor other;
    other.Init(&mgr, false, false);
    other.SetColor(tagCOLORSTRUCT::Kind(254));
    EXPECT_EQ(other.cbCOLOR->currentIndex(), -1);
    other.GetColor(c);
    EXPECT_EQ(c.kind, 254);
}

TEST_F(FrameFixture, OtherColourAsksThePickerAndCancelTakesTheFirstItem)
{
    frame.Init(&mgr, true, false);
    // Both variables are captured by reference, so changing them later alters the picker's next
    // answer without installing it again.
    int answer = 77;
    bool ok = true;
    TFrameSelColor::Picker() = [&](QWidget*, CGCadPalette*, int& index) {
        index = answer;
        return ok;
    };
    frame.cbCOLOR->setCurrentIndex(Rows() - 1);
    // The handler is called directly after the last row, the "other colour" entry, is made
    // current.
    frame.cbCOLORClick();
    tagCOLORSTRUCT c;
    frame.GetColor(c);
    EXPECT_EQ(c.kind, gcCOLOR_PALETTE);
    EXPECT_EQ(c.value[0], 77);
    // The row count is asked again because taking 77 may have added a row.
    frame.cbCOLOR->setCurrentIndex(Rows() - 1);
    // The picker still writes 77 into the index, so the frame must go by the returned false and
    // ignore the number.
    ok = false;
    frame.cbCOLORClick();
    EXPECT_EQ(frame.cbCOLOR->currentIndex(), 0);
    // Index 0 from the picker is by layer.
    ok = true;
    answer = 0;
    frame.cbCOLOR->setCurrentIndex(Rows() - 1);
    frame.cbCOLORClick();
    frame.GetColor(c);
    EXPECT_EQ(c.kind, 254);
}

TEST(FrameSelColorAlone, WithoutManagerItOwnsADefaultPaletteAndWithoutInitNothingBreaks)
{
    TFrameSelColor bare;
    tagCOLORSTRUCT c = tagCOLORSTRUCT::Palette(5);
    bare.SetColor(c);
    bare.GetColor(c);
    // Before Init there is nothing to select from, so the palette colour passed in is lost and by
    // layer is read back.
    EXPECT_EQ(c.kind, 254);
    // With no palette yet, white stands in for any palette index asked here.
    EXPECT_EQ(bare.GetScreenColor(tagCOLORSTRUCT::Palette(1)), 0xFFFFFF);
    bare.Init(nullptr, false, true);
    ASSERT_NE(bare.GetPalette(), nullptr);
    EXPECT_EQ(bare.ItemObject(0), TFrameSelColor::kObjSecond);
    EXPECT_EQ(bare.GetScreenColor(tagCOLORSTRUCT::Palette(1)), 0x0000FF) << "red in the low byte";
    // Red 1 is the lowest byte, green 2 the middle one and blue 3 the highest, giving 0x030201.
    EXPECT_EQ(bare.GetScreenColor(tagCOLORSTRUCT::Rgb(1, 2, 3)), 0x030201);
}

TEST(FormEditFont, NameRulesAndAdding)
{
    TFormEditFont dlg;
    SFontDlgItem arial;
    arial.Face = QStringLiteral("Arial");
    dlg.AddItem(QStringLiteral("Titoli"), &arial);
    dlg.lbFonts->setCurrentRow(0);
    struct Case {
        QString name;
        bool enabled;
    } cases[] = {{QStringLiteral("titoli"), false},
                 {QStringLiteral("%%%"), false},
                 {QString(), false},
                 {QStringLiteral("Quote"), true}};
    // "titoli" is refused because it differs from the listed "Titoli" only in case; "Quote" is new
    // and usable.
    for (const Case& c : cases) {
        dlg.FontName->setText(c.name);
        EXPECT_EQ(dlg.btnAdd->isEnabled(), c.enabled) << "[" << c.name.toStdString() << "]";
    }
    dlg.ScalaRef->setText(QStringLiteral("2"));
    dlg.btnAdd->click();
    ASSERT_EQ(dlg.lbFonts->count(), 2);
    EXPECT_EQ(dlg.lbFonts->currentItem()->text(), QStringLiteral("Quote"));
    // The name still in the field now belongs to the list, so adding it a second time is blocked.
    EXPECT_FALSE(dlg.btnAdd->isEnabled());
    SFontDlgItem* added = TFormEditFont::ItemOf(dlg.lbFonts, dlg.lbFonts->currentRow());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Font, nullptr);
    EXPECT_DOUBLE_EQ(added->Scale, 2.0);
    // The added item was allocated by the dialog and is not released by it, so the test deletes
    // it; the first item lives on the stack.
    delete added;
}
