// The symbol picker frames and the palette editor on a real CAD manager.
#include "dialogs/FormEditPaletta.h"
#include "dialogs/FrameSelBrushSymbol.h"
#include "dialogs/FrameSelPenSymbol.h"
#include "dialogs/FrameSelPointSymbol.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/HatchRegistry.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/ui/ColorBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Whether the item's preview box (the first third of the item) has a pixel of the colour.
bool PreviewHas(TBrvComboBox* box, int index, QRgb colour)
{
    QImage img(300, TFrameSelSymbolBase::kItemHeight, QImage::Format_ARGB32);
    // The white ground makes a symbol's pixels distinguishable. The painter's block then ends
    // before the image is read, so drawing is finished by that time.
    img.fill(Qt::white);
    {
        QPainter p(&img);
        box->OnDrawItem(p, index, img.rect(), false);
    }
    // Only the red, green and blue bits are compared; alpha is masked out on both sides.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 100; ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu))
                return true;
    return false;
}
} // namespace

TEST(Pickers, PointAndPenFramesSelectAndReadBackByTheSymbol)
{
    // Declared before the frames so that it is destroyed after them; they look up their symbols in
    // it.
    CCadManager m;
    TFrameSelPenSymbol pen;
    TFrameSelPointSymbol point;
    EXPECT_EQ(pen.GetSymbol(), nullptr); // no manager
    pen.SetCadManager(&m);
    point.SetCadManager(&m);
    EXPECT_EQ(pen.cbSelPenSymbol->count(), m.GetObjectCount(EObjectList::PenSymbols));
    // Filling the list chooses nothing, so a frame shows no symbol until SetSymbol() is called.
    EXPECT_EQ(pen.cbSelPenSymbol->currentIndex(), -1);
    EXPECT_EQ(pen.cbSelPenSymbol->GetItemHeight(), 22);
    EXPECT_EQ(point.cbSelPointSymbol->maxVisibleItems(), 16);
    for (int i = 0; i < m.GetObjectCount(EObjectList::PenSymbols); ++i) {
        auto* s = static_cast<CPenSymbol*>(m.GetObjectPtr(EObjectList::PenSymbols, i));
        pen.SetSymbol(s);
        EXPECT_EQ(pen.GetSymbol(), s);
    }
    point.SetSymbol(m.GetPointSymbolSelected());
    EXPECT_EQ(point.GetSymbol(), m.GetPointSymbolSelected());
    // A symbol deleted after the list was filled reads as none, and no other symbol.
    auto* extra = new CPenSymbol(nullptr, &m);
    extra->SetName(QStringLiteral("Extra"));
    extra->AutoCreateEUID();
    // Setting the manager again refills the list, which was built before "Extra" existed; without
    // this the symbol could not be selected.
    pen.SetCadManager(&m);
    pen.SetSymbol(extra);
    delete extra;
    // The list still has a selected row for the deleted symbol, so GetSymbol() has to check that
    // the symbol still exists before handing it out.
    EXPECT_EQ(pen.GetSymbol(), nullptr);
    pen.SetSymbol(nullptr);
    EXPECT_EQ(pen.cbSelPenSymbol->currentIndex(), -1);
    // Previews in black.
    EXPECT_TRUE(PreviewHas(point.cbSelPointSymbol, 0, qRgb(0, 0, 0)));
    EXPECT_TRUE(PreviewHas(pen.cbSelPenSymbol, 0, qRgb(0, 0, 0)));
}

TEST(Pickers, BrushPreviewDrawsThePatternAndSolidAsAFill)
{
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/p.pat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In the PAT format a line reads angle, origin x and y, then offset x and y, so RIGHE is
    // horizontal lines one unit apart. SOLID has a header and no lines, which is why its preview
    // needs a fill of its own.
    f.write("*SOLID, s\n*RIGHE, r\n0,0,0,0,1\n");
    f.close();
    gcSetFolder(2, dir.path());
    CCadManager m;
    m.ICreateACADBrushSymbol(QStringLiteral("RIGHE"));
    m.ICreateACADBrushSymbol(QStringLiteral("SOLID"));
    TFrameSelBrushSymbol frame;
    // Set before SetCadManager(), which fills the list; the filter has to be known by then.
    frame.HatchPatternsOnly = true;
    frame.SetCadManager(&m);
    ASSERT_EQ(frame.cbSelBrushSymbol->count(), 2);
    // Lines 3.2 pixels apart: rows of black with white between; SOLID fills the box.
    auto rows = [&](int index) {
        QImage img(300, 22, QImage::Format_ARGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            frame.cbSelBrushSymbol->OnDrawItem(p, index, img.rect(), false);
        }
        int black = 0;
        // Reads one pixel column inside the preview box over 12 rows, y from 5 to 16. At 3.2
        // pixels apart that is about 3 or 4 lines, and the bounds of 2 and 6 leave room for
        // rounding; a solid fill gives all 12.
        for (int y = 5; y < 17; ++y)
            black += (img.pixel(50, y) & 0xFFFFFFu) == 0;
        return black;
    };
    const int lines = rows(0);
    EXPECT_GE(lines, 2);
    EXPECT_LE(lines, 6);
    EXPECT_EQ(rows(1), 12);
    gcSetFolder(2, QString());
}

TEST(Pickers, PaletteEditorCancelLeavesThePaletteAndOkWritesTheCopies)
{
    CCadManager m;
    CGCadPalette& pal = m.GetPalette();
    SGCadPaletteData before;
    // The list leaves out palette entry 0, so list row 0 and EntryCopy(0) stand for palette entry
    // 1. That is why the count is one less than GetPalCount().
    pal.GetData(1, before);
    TFormEditPalettaParams params;
    params.CadManager = &m;
    params.Palette = &pal;
    int modified = 0;
    params.MarkModified = [&] { ++modified; };
    {
        TFormEditPaletta dlg(nullptr, params);
        ASSERT_EQ(dlg.ColorList->count(), pal.GetPalCount() - 1);
        EXPECT_EQ(dlg.ColorList->currentRow(), 0);
        EXPECT_EQ(dlg.Name->text(), before.Name);
        dlg.Name->setText(QStringLiteral("Confine"));
        // In Qt setText() does not send textEdited, which is reserved for user typing, so the test
        // sends it to make the dialog take the new name.
        emit dlg.Name->textEdited(dlg.Name->text());
        dlg.ckBlackColors->setChecked(!pal.Flags[0]);
        dlg.reject();
    }
    SGCadPaletteData after;
    pal.GetData(1, after);
    EXPECT_EQ(after.Name, before.Name);
    EXPECT_EQ(pal.Flags[0], 0);
    EXPECT_EQ(modified, 0);

    // A new dialog takes fresh copies from the palette, so nothing typed in the cancelled one
    // carries over.
    TFormEditPaletta dlg(nullptr, params);
    const QString shown = dlg.ColorList->item(0)->text();
    dlg.Name->setText(QStringLiteral("Confine"));
    emit dlg.Name->textEdited(dlg.Name->text());
    // A colour chosen is written back at once (no other control touched after it).
    const TColorBox::TAsk savedAsk = TColorBox::AskColor();
    // Replaces the colour question with a fixed answer, so no modal window opens. The function is
    // shared by the colour boxes, hence the saved one is restored at the end.
    TColorBox::AskColor() = [](QWidget*, QRgb& rgb) {
        rgb = 0x123456;
        return true;
    };
    // The last item of the colour box is the one that asks for a colour.
    emit dlg.cbScreenColor->activated(dlg.cbScreenColor->count() - 1);
    EXPECT_EQ(dlg.EntryCopy(0)->ScreenRGB & 0xFFFFFFu, 0x123456u);
    // The thickness reads with a decimal comma; a text that does not read keeps it.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"0,35", 0.35}, {"0.5", 0.5}, {"abc", 0.5}, {"", 0.5}};
    // The order matters: "abc" and the empty text must keep the 0.5 left by the case before them,
    // and this 0.5 is what OK writes below.
    for (const Case& c : cases) {
        dlg.Thick->setText(QString::fromLatin1(c.text));
        emit dlg.Thick->textEdited(dlg.Thick->text());
        EXPECT_DOUBLE_EQ(dlg.EntryCopy(0)->Thickness, c.value) << c.text;
    }
    EXPECT_EQ(dlg.ColorList->item(0)->text(), shown); // the list keeps its opening text
    const uint64_t repaints = m.GetRepaintCount();
    dlg.btnOkClick();
    pal.GetData(1, after);
    EXPECT_EQ(after.Name, QStringLiteral("Confine"));
    EXPECT_EQ(after.ScreenRGB & 0xFFFFFFu, 0x123456u);
    EXPECT_DOUBLE_EQ(after.Thickness, 0.5);
    EXPECT_GT(m.GetRepaintCount(), repaints);
    // OK reports the change once, however many fields were edited; the cancelled dialog above
    // added nothing.
    EXPECT_EQ(modified, 1);
    TColorBox::AskColor() = savedAsk;
}

TEST(Pickers, SwitchingScreenConversionOffRedraws)
{
    CCadManager m;
    // Switched on before the dialog is built, so that its check box starts ticked and clearing it
    // is a real change.
    m.GetPalette().Flags[2] = 1;
    // No MarkModified is given here, so OK also has to work without one.
    TFormEditPalettaParams params{&m, &m.GetPalette(), {}};
    TFormEditPaletta dlg(nullptr, params);
    dlg.ckForceConvertAll->setChecked(false);
    const uint64_t repaints = m.GetRepaintCount();
    dlg.btnOkClick();
    EXPECT_EQ(m.GetPalette().Flags[2], 0);
    // No palette entry was edited, so the redraw must come from the flag change.
    EXPECT_GT(m.GetRepaintCount(), repaints);
}
