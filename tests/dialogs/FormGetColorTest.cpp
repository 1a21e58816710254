/*
 * Checks the colour dialog from the inside out: first the static mappings from grid cells and
 * swatches to palette indexes, then text typed into its field, then real mouse clicks, and last a
 * dialog without a palette. The typed and clicked cases share one small palette in which two
 * entries have the same name, so a choice by name can be told from a choice by index.
 */
#include "app/core/LangSupport.h"
#include "dialogs/FormGetColor.h"
#include "platform/cadengine/GCadPalette.h"
#include "tests/support/TestEnv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// The dialog's texts come from the build's message file.
class FormGetColor : public ::testing::Test {
protected:
    void SetUp() override { LoadMessageFile(TestBinDir() + QStringLiteral("/Lang"), 1040); }
};

// A palette with a few named colours (two sharing one name).
CGCadPalette NamedPalette()
{
    CGCadPalette pal;
    for (auto [index, name] : {std::pair{5, "Giallo"}, std::pair{40, "Ocra"}, std::pair{41, "Ocra"}}) {
        // The entry is read first so that only its name changes and its other data go back as they
        // were.
        SGCadPaletteData d;
        pal.GetData(index, d);
        d.Name = QString::fromLatin1(name);
        pal.SetData(index, d);
    }
    return pal;
}
} // namespace

TEST_F(FormGetColor, GridCellsMapToThePaletteRowsAndColumns)
{
    // The valid cells fit 10 + 10 * column plus a unit set by the row: row 0 adds 8, row 4 adds 0,
    // row 5 adds 1, row 9 adds 9. Cell (0, 23) is thus 10 + 230 + 8 = 248. Rows -1 and 10 lie
    // outside and give 1.
    struct {
        int row, column, index;
    } cases[] = {{4, 3, 40}, {0, 23, 248}, {9, 0, 19}, {5, 0, 11}, {10, 0, 1}, {-1, 4, 1}};
    for (auto c : cases)
        EXPECT_EQ(TFormGetColor::GridCellIndex(c.row, c.column), c.index) << c.row << "," << c.column;
    EXPECT_EQ(TFormGetColor::QuickSwatchIndex(1), 1);
    EXPECT_EQ(TFormGetColor::QuickSwatchIndex(9), 9);
    // From 10 on the swatches jump by 240, so 10 becomes 250 and 15 becomes 255.
    EXPECT_EQ(TFormGetColor::QuickSwatchIndex(10), 250);
    EXPECT_EQ(TFormGetColor::QuickSwatchIndex(14), 254);
    EXPECT_EQ(TFormGetColor::QuickSwatchIndex(15), 255);
}

TEST_F(FormGetColor, TypedTextChoosesByNameThenByNumber)
{
    const CGCadPalette pal = NamedPalette();
    TFormGetColor f(nullptr);
    f.SetPalette(&pal);
    struct {
        const char* text;
        int index;
    } cases[] = {{"GIALLO", 5}, {"giallo", 5}, {"ocra", 40}, {"0", 0}, {"17", 17}, {"azzurro?", 0}, {"", 0}};
    for (auto c : cases) {
        f.ColorIndex->setText(QStringLiteral("x")); // a change even when the text repeats
        f.ColorIndex->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(f.GetColorIndex(), c.index) << c.text;
    }
}

TEST_F(FormGetColor, ClicksAndByLayerChooseTheirIndex)
{
    const CGCadPalette pal = NamedPalette();
    TFormGetColor f(nullptr);
    f.SetPalette(&pal);
    f.resize(600, 400);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    // The second entry named "Ocra" wins when it is clicked, though the name finds the first.
    f.ChooseIndex(41);
    EXPECT_EQ(f.ColorIndex->text(), QStringLiteral("Ocra"));
    EXPECT_EQ(f.GetColorIndex(), 41);

    QWidget* grid = reinterpret_cast<QWidget*>(f.PaintBoxPal);
    const int w = grid->width() / TFormGetColor::GridColumns, h = grid->height() / TFormGetColor::GridRows;
    // Half a cell is added so that the click lands well inside column 3, row 4.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(3 * w + w / 2, 4 * h + h / 2));
    EXPECT_EQ(f.GetColorIndex(), 40);

    // The array counts from zero, so element 11 is swatch 12, and 12 + 240 = 252.
    QTest::mouseClick(f.QuickSwatch[11], Qt::LeftButton);
    EXPECT_EQ(f.GetColorIndex(), 252);

    QTest::mouseClick(f.BTN_DaLayer, Qt::LeftButton);
    EXPECT_EQ(f.ColorIndex->text(), QStringLiteral("0"));
    EXPECT_EQ(f.GetColorIndex(), 0);
}

TEST_F(FormGetColor, WithoutAPaletteTheTextChangesNothing)
{
    TFormGetColor f(nullptr);
    f.ColorIndex->setText(QStringLiteral("12"));
    EXPECT_EQ(f.GetColorIndex(), 0);
    // A direct choice needs no palette, unlike the typed number above.
    f.ChooseIndex(7);
    EXPECT_EQ(f.GetColorIndex(), 7);
}
