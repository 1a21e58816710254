// The options dialog in both modes and both targets, the global CAD options and what each of them
// changes in a rendering, and the tutorial video list fed from a file: address.
#include "tests/support/PixelCount.h"
#include "app/FormFilmati.h"
#include "app/FormGlobalCADOptions.h"
#include "app/FormOptions.h"
#include "app/core/IniManager.h"
#include "app/core/LangSupport.h"
#include "dialogs/AutoLabelSettings.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/CadPainter.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/GCadView.h"
#include "platform/cadengine/Layer.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PointSymbol.h"
#include "platform/ini/IniFile.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/ui/GlobalDrawOptions.h"
#include "platform/ui/MessageBox.h"
#include "tests/app/AppTestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QUrl>

#include <memory>

namespace {
// The fixture gives each test Italian texts, no main ini file, a number manager of its own and
// default label settings. Message boxes are answered with IDOK and their texts kept in m_Boxes.
// The ini manager, number manager, box hook and label settings are shared by the program, so what
// SetUp installs, TearDown takes back before the members go.
class OptionsTest : public AppFolderTest {
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        LoadMessageFile(m_program + QStringLiteral("Lang"), 1040);
        m_IniPath = GetAppFolder(10100) + QStringLiteral("BrevantSuite.ini");
        // Tests rely on the file being absent here: its later existence shows that a dialog stored
        // something.
        QFile::remove(m_IniPath);
        GetIniManager()->SetFileName(m_IniPath);
        SetBrvNoManager(&m_Numbers);
        m_Hook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
        GetAutoLabelSettings().SetDefaults();
    }
    void TearDown() override
    {
        SetMsgBoxHook(m_Hook);
        // m_Numbers is a member of the fixture, so the program must not keep its address once the
        // test is over.
        SetBrvNoManager(nullptr);
        GetAutoLabelSettings().SetDefaults();
        AppFolderTest::TearDown();
    }
    // The main ini file with these lines under [GRAFICA].
    void WriteGrafica(const QByteArray& lines)
    {
        WriteTestFile(m_IniPath, "[GRAFICA]\n" + lines);
        // The file was written without the manager's knowledge, so it is given the name again
        // before a dialog reads through it.
        GetIniManager()->SetFileName(m_IniPath);
    }
    // Opens the file by itself and not through the shared manager, so a test checks what has
    // reached the disk.
    TIniFile Stored() const { return TIniFile(m_IniPath); }
    std::unique_ptr<CDocument> NewDocument()
    {
        auto doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        doc->CreateCadManager(nullptr);
        return doc;
    }

    QString m_IniPath;
    CBrvNoManager m_Numbers;
    QStringList m_Boxes;
    TMsgBoxHook m_Hook;
};
} // namespace

TEST_F(OptionsTest, WithoutADocumentTheDefaultsComeFromAndGoToTheMainIniFile)
{
    // The cursor type 9, the size -1 and the size nan are unusable and must be replaced by
    // defaults; 0.004 is usable and must come through, which shows that the replacement works
    // entry by entry.
    WriteGrafica("CADCursorType=9\nCADDefBrushSymSize=-1\nCADDefPtSymSize=nan\nCADDefFontSize=0.004\n");
    TOptionsViewColors colours;
    TFormOptions dlg(nullptr, TFormOptionsParams{0, nullptr}, &colours);
    EXPECT_EQ(dlg.cbGraphCursor->currentText(), QStringLiteral("Linee"));
    EXPECT_EQ(dlg.CodeArc->text(), QStringLiteral("A0"));
    EXPECT_EQ(dlg.CodeGroup->text(), QStringLiteral("GRP0"));
    EXPECT_FALSE(dlg.cbLayer->isEnabled());
    // The pages depend on the parameters: mode 0 without a document has the debug page and no
    // number page.
    EXPECT_GE(dlg.Pages->indexOf(dlg.TSDebug), 0);
    EXPECT_LT(dlg.Pages->indexOf(dlg.TSNumberOpz), 0);
    EXPECT_EQ(dlg.Pages->currentWidget(), dlg.TSGrafica);
    // Blank codes are not stored as blank. The emptied arc code becomes C0 and the group code of
    // three spaces becomes GR0, which are not the A0 and GRP0 shown when the ini file has no
    // entry.
    dlg.CodeArc->clear();
    dlg.CodeGroup->setText(QStringLiteral("   "));
    dlg.CodePoint->setText(QStringLiteral("  7 "));
    dlg.cbEnableDebugLog->setChecked(true);
    dlg.lbAutoLabel->setChecked(false);
    dlg.lbLabelTxt->setPlainText(QStringLiteral("[Codice]\n[Nome]"));
    dlg.cbGraphCursor->setCurrentIndex(3);
    dlg.btnOk->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const TIniFile ini = Stored();
    const QString g = QStringLiteral("GRAFICA");
    EXPECT_EQ(ini.ReadString(g, "CADCodeArc"), QStringLiteral("C0"));
    EXPECT_EQ(ini.ReadString(g, "CADCodeGroup"), QStringLiteral("GR0"));
    EXPECT_EQ(ini.ReadString(g, "CADCodePoint"), QStringLiteral("7"));
    EXPECT_EQ(ini.ReadInteger(g, "CADCursorType", -1), 3);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(g, "CADDefBrushSymSize", 0), 0.005); // an unusable size read as its default
    EXPECT_DOUBLE_EQ(ini.ReadFloat(g, "CADDefPtSymSize", 0), 0.002);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(g, "CADDefFontSize", 0), 0.004);
    EXPECT_EQ(ini.ReadInteger("DEBUGLOG", "Enabled", 0), 1);
    EXPECT_FALSE(GetAutoLabelSettings().Enabled);
    EXPECT_EQ(GetAutoLabelSettings().Text, QStringLiteral("[Codice]\n[Nome]"));
}

TEST_F(OptionsTest, AFieldThatDoesNotScanIsRefusedByName)
{
    // Pairs the object name of a field with the id of its caption, so that the box can be checked
    // for naming the right field.
    const struct {
        const char* field;
        int caption;
    } cases[] = {{"PointSymSize", 67014}, {"lbFontSize", 67037}, {"lbDeltaX", 67038}, {"LineThick", 67019}};
    for (const auto& c : cases) {
        TFormOptions dlg(nullptr, TFormOptionsParams{0, nullptr});
        auto* edit = dlg.findChild<QLineEdit*>(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr) << c.field;
        // The text starts with a valid number, so a scan that stops at the first bad character
        // would accept it; the whole text has to be a number.
        edit->setText(QStringLiteral("12,5abc"));
        m_Boxes.clear();
        dlg.btnOk->click();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.field;
        ASSERT_EQ(m_Boxes.size(), 1) << c.field;
        EXPECT_TRUE(m_Boxes[0].contains(LoadLangString(c.caption))) << m_Boxes[0].toStdString();
        // The file was removed in SetUp, so its absence shows that the fields are checked before
        // the first value is written. One bad field leaves even the good ones unstored.
        EXPECT_FALSE(QFileInfo::exists(m_IniPath)) << "nothing is stored";
        EXPECT_DOUBLE_EQ(GetAutoLabelSettings().Size, 0.002);
    }
    // The same rule in units mode, where a refused field must leave the number manager as it was.
    TFormOptions units(nullptr, TFormOptionsParams{1, nullptr});
    units.umNDecAngoli->setText(QStringLiteral("x"));
    const int before = m_Numbers.GetAngleDecimals();
    units.btnOk->click();
    EXPECT_NE(units.result(), QDialog::Accepted);
    EXPECT_EQ(m_Numbers.GetAngleDecimals(), before);
}

TEST_F(OptionsTest, WithADocumentItsCadManagerTakesTheValuesAsTyped)
{
    auto doc = NewDocument();
    CCadManager* m = doc->GetCadManager();
    // The layer is made before the dialog, so that the dialog's list of label layers can offer it
    // by name below.
    auto* roads = new CLayer(m);
    roads->SetName(QStringLiteral("Strade"));
    roads->AutoCreateEUID();
    // Black background, white foreground and a tolerance of 50; the dialog gets the address and
    // writes its result back here on OK.
    TOptionsViewColors colours{0x000000, 0xFFFFFF, 50};
    TFormOptions dlg(nullptr, TFormOptionsParams{0, doc.get()}, &colours);
    EXPECT_LT(dlg.Pages->indexOf(dlg.TSDebug), 0); // no debug page with a document
    EXPECT_TRUE(dlg.cbLayer->isEnabled());
    dlg.CodePoint->setText(QStringLiteral(" 50 "));
    // Typed as 4 millimetres and held by the manager as 4000, a thousand to the millimetre. The
    // ini file keeps such sizes in metres instead, as 0.005 in the test without a document.
    dlg.PenSymSize->setText(QStringLiteral("4")); // sizes are shown in millimetres
    dlg.lbLayerLabel->setCurrentIndex(dlg.lbLayerLabel->findText(QStringLiteral("Strade")));
    dlg.btnSwap->click();
    dlg.tbFGTollerance->setValue(7);
    dlg.btnOk->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    // The blanks around the code stay, unlike in the ini file, where "  7 " was stored as "7".
    EXPECT_EQ(m->GetLastCode(ECodeKind::Point), QStringLiteral(" 50 "));
    EXPECT_FLOAT_EQ(m->Defaults.PenSymbolSize, 4000.0f);
    EXPECT_EQ(m->GetLayerToAutoLabel(), roads);
    EXPECT_EQ(colours.Background, 0xFFFFFF);
    EXPECT_EQ(colours.Foreground, 0x000000);
    // One step of the slider is worth ten, so position 7 gives 70.
    EXPECT_EQ(colours.Tolerance, 70);
    EXPECT_EQ(m->GetViewColors().Background, 0xFFFFFFFFu);
    EXPECT_FALSE(Stored().SectionExists(QStringLiteral("GRAFICA"))); // the document's, not the file's
}

TEST_F(OptionsTest, UnitsModeChangesTheNumberManagerOnly)
{
    TFormOptions dlg(nullptr, TFormOptionsParams{1, nullptr});
    EXPECT_EQ(dlg.Pages->count(), 1);
    EXPECT_EQ(dlg.Pages->currentWidget(), dlg.TSNumberOpz);
    ASSERT_EQ(dlg.umAngoli->count(), 3);
    // Entries are chosen by their data and not by their place, so the test does not depend on the
    // order of the list.
    dlg.umAngoli->setCurrentIndex(dlg.umAngoli->findData(3));
    dlg.umNDecAngoli->setText(QStringLiteral("5"));
    dlg.umNDecLatLon->setText(QStringLiteral("12")); // clamped to 8
    // The data of an entry is its value plus 1000: 997 stands for -3, which is what GetDistValue
    // returns at the end.
    dlg.umDistanza->setCurrentIndex(dlg.umDistanza->findData(1000 - 3));
    dlg.umSistema->setCurrentIndex(1);
    // The handler is called directly after the index changes and fills the distance list anew for
    // the chosen system. This drops the selection made before, so the unit is chosen again after
    // the return to system 0.
    dlg.umSistemaClick();
    EXPECT_EQ(dlg.umDistanza->count(), 16);
    dlg.umSistema->setCurrentIndex(0);
    dlg.umSistemaClick();
    dlg.umDistanza->setCurrentIndex(dlg.umDistanza->findData(1000 - 3));
    dlg.btnOk->click();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_Numbers.GetAngleUnit(), 3);
    EXPECT_EQ(m_Numbers.GetAngleDecimals(), 5);
    EXPECT_EQ(m_Numbers.GetLatLonDecimals(), 8);
    EXPECT_EQ(m_Numbers.GetDistValue(0, 1), -3);
    EXPECT_FALSE(QFileInfo::exists(m_IniPath));
}

// ---- global CAD options ------------------------------------------------------------------------

TEST_F(OptionsTest, GlobalOptionsStoreWhenAskedAndClampTheWheel)
{
    InitGlobalCadOptions(GetAppFolder(10100));
    const QString device = GetAppFolder(10100) + QStringLiteral("brvc2.ini");
    const QString cad = GetAppFolder(10100) + QStringLiteral("brvgcad.ini");
    // The wheel setting is held between 1 and 32 when shown: 0 rises to 1, 50 falls to 32 and 12
    // stays.
    for (auto [stored, shown] : {std::pair{0, 1}, {50, 32}, {12, 12}}) {
        GetIniManager()->SetIniInteger(QStringLiteral("WheelSettings"), QStringLiteral("WheelSensivity"), stored);
        TFormGlobalCADOptions dlg(nullptr);
        EXPECT_EQ(dlg.TrackBarWheelSensivity->value(), shown);
    }
    {
        TFormGlobalCADOptions dlg(nullptr);
        EXPECT_TRUE(dlg.cbVectorsAntiAliasing->isChecked());
        dlg.cbVectorsAntiAliasing->setChecked(false);
        // The boxes for panning are indexed like the options themselves: box 7 is the one read
        // back below as brvcOnPanFirst + brvcHideTexts.
        dlg.cbOnPan[7]->setChecked(true);
        dlg.cbHideTextsIfPointIsHidden->setChecked(true);
        // Without this flag OK changes the options in memory only, which the checks after the
        // block separate from the two files.
        dlg.cbStoreAndMakeDefault->setChecked(false);
        dlg.btnOk->click();
    }
    EXPECT_FALSE(brvcOption(brvcVectorsAntiAliasing));
    EXPECT_TRUE(brvcOption(brvcOnPanFirst + int(brvcHideTexts)));
    EXPECT_TRUE(CadRenderOptions(ECadViewPhase::Still).HideTextsOfHiddenPoints);
    EXPECT_FALSE(QFileInfo::exists(device)) << "not stored without the flag";
    // The state of the box outlives its dialog, so the next one opens with it unchecked and has to
    // check it to store.
    EXPECT_FALSE(TFormGlobalCADOptions::StoreAndMakeDefault());
    {
        TFormGlobalCADOptions dlg(nullptr);
        EXPECT_FALSE(dlg.cbStoreAndMakeDefault->isChecked());
        // Nothing else is changed here: the files receive the values that the dialog before left
        // in memory, with antialiasing off.
        dlg.cbStoreAndMakeDefault->setChecked(true);
        dlg.btnOk->click();
    }
    EXPECT_TRUE(QFileInfo::exists(device));
    EXPECT_TRUE(QFileInfo::exists(cad));
    {
        // Restore then cancel: the defaults hold until the end, nothing is saved.
        TFormGlobalCADOptions dlg(nullptr);
        // Restoring acts on the options at once and Cancel does not undo it. Memory then holds
        // antialiasing on while the file still says off, and the next InitGlobalCadOptions brings
        // the stored value back.
        dlg.btnRestoreDefaults->click();
        EXPECT_TRUE(dlg.cbVectorsAntiAliasing->isChecked());
        dlg.btnCancel->click();
    }
    EXPECT_TRUE(brvcOption(brvcVectorsAntiAliasing));
    InitGlobalCadOptions(GetAppFolder(10100)); // the next start reads what was stored
    EXPECT_FALSE(brvcOption(brvcVectorsAntiAliasing));
    EXPECT_TRUE(CadRenderOptions(ECadViewPhase::Still).HideTextsOfHiddenPoints);
    WriteTestFile(device, "[GlobalOptions]\nOption0=banana\nOption1=7\n"); // damaged: defaults
    InitGlobalCadOptions(GetAppFolder(10100));
    // The option was off after the previous start, so finding it on shows that the damaged entry
    // was replaced by its default.
    EXPECT_TRUE(brvcOption(brvcVectorsAntiAliasing));
    EXPECT_TRUE(brvcOption(brvcImagesAntiAliasing));
    // The options, the store flag and the source of the render options all outlive the dialogs, so
    // they are reset for the tests that follow.
    brvcResetGlobalOptionsToDefaultValues();
    gcResetGlobalOptionsToDefault();
    TFormGlobalCADOptions::StoreAndMakeDefault() = true;
    SetCadRenderOptionsSource(nullptr);
}

namespace {
// A small drawing: a diagonal dashed line, a point with its symbol, a label of a hidden point, a
// plain text and a filled hatch.
QImage Render(CCadManager& m, const SCadRenderOptions& o)
{
    CGCadView v(&m, QStringLiteral("TEST"));
    v.SetClientSize(120, 120);
    // Dividing by 0.0254 turns dots per inch into dots per metre, about 3780 at 96 dpi, so the
    // last argument is about 756 there and follows the resolution of the view.
    v.SetFrame(50, 50, 0.2 * v.GetDpi() / 0.0254);
    QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Without the fill two renderings could differ by leftovers
    // in memory, and the comparison of options would prove nothing.
    img.fill(Qt::white);
    QPainter p(&img);
    CCadPainter cp(p, m, v.WorldToPixel(), v.GetUnitsPerPixel(), v.GetDpi());
    cp.SetRenderOptions(o);
    // Hidden entities are left out here, yet the label of a hidden point must still appear while
    // its option is off, otherwise that case could show no difference.
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        if (e->IsVisible())
            cp.Draw(e);
    // Must come before the return, so that what the painter still holds back reaches the image.
    cp.Flush();
    return img;
}

} // namespace

TEST_F(OptionsTest, EachRenderingOptionChangesTheDrawing)
{
    auto doc = NewDocument();
    CCadManager& m = *doc->GetCadManager();
    m.ApplyColorToAllView({0xFFFFFFFF, 0xFF000000, 0xFFFF00FF, 0});
    auto* line = new CEntityPLine(&m);
    // The middle vertex lies exactly on the line between the ends: 20 of 40 units across and 12.5
    // of 25 up. It makes no bend, so it shows only when vertices are marked.
    line->AddVertex(gcVERTEXPOS_LAST, 30.0, 35.0, 0.0);
    line->AddVertex(gcVERTEXPOS_LAST, 50.0, 47.5, 0.0); // the one vertex inside the small view
    line->AddVertex(gcVERTEXPOS_LAST, 70.0, 60.0, 0.0);
    line->AutoCreateEUID();
    if (m.GetObjectCount(EObjectList::PenSymbols) > 1)
        line->SetPenSymbol(static_cast<CPenSymbol*>(m.GetObjectPtr(EObjectList::PenSymbols, 1)));
    auto* point = new CEntityPoint(&m);
    point->SetXYZ(40, 50, 0);
    point->SetSymbolSize(4000);
    auto* symbol = new CPointSymbol(nullptr, &m);
    // Two strokes that cross at the origin, one horizontal and one vertical, both from -2 to 2.
    symbol->SetDefinition("GSYM 1\nL -2 0 2 0\nL 0 -2 0 2");
    symbol->AutoCreateEUID();
    point->SetSymbol(symbol);
    point->AutoCreateEUID();
    auto* hidden = new CEntityPoint(&m);
    hidden->SetXYZ(60, 40, 0);
    hidden->AutoCreateEUID();
    CEntityText* label = hidden->AddLabel(QStringLiteral("HIDDEN"));
    // Moves the label away from its hidden point at (60, 40) to a place near the centre of the
    // view.
    label->SetXYZ(45, 42, 0);
    label->SetFontSize(3000);
    hidden->SetHidden(true);
    auto* text = new CEntityText(&m);
    text->SetText(QStringLiteral("TEXT"));
    text->SetXYZ(40, 60, 0);
    text->SetFontSize(3000);
    text->AutoCreateEUID();
    // One explicit colour, blue, makes the entities stand out from the white image whatever
    // colours their layer or the view would give.
    for (CCadEntity* e = m.FirstEntityObj(); e; e = m.NextEntityObj(e))
        e->SetColor(tagCOLORSTRUCT::Rgb(0, 0, 255));
    // The reference has the options at their defaults. Each case switches on a single one, so a
    // difference can come from that option alone.
    const QImage plain = Render(m, {});
    const struct {
        const char* name;
        SCadRenderOptions o;
    } cases[] = {
        {"vectors antialiasing", {.VectorsAntiAliasing = true}},
        {"point symbols hidden", {.HidePointSymbols = true}},
        {"texts hidden", {.HideTexts = true}},
        {"texts of hidden points hidden", {.HideTextsOfHiddenPoints = true}},
        {"vertices marked", {.DrawVertices = true}},
    };
    for (const auto& c : cases)
        EXPECT_GT(DifferingPixels(plain, Render(m, c.o)), 0) << c.name;

    // The device's options reach the views through the program's source, by phase.
    brvcSetGlobalOption(brvcOnPanFirst + int(brvcHideTexts), 1);
    // The option was set for panning only, so zooming and the still view must not see it.
    EXPECT_TRUE(DeviceRenderOptions(int(ECadViewPhase::Pan)).HideTexts);
    EXPECT_FALSE(DeviceRenderOptions(int(ECadViewPhase::Zoom)).HideTexts);
    EXPECT_FALSE(DeviceRenderOptions(int(ECadViewPhase::Still)).HideTexts);
    brvcResetGlobalOptionsToDefaultValues();
}

// ---- tutorial video list -----------------------------------------------------------------------

TEST(VideoList, LinesTable)
{
    // Two fields, one field and three ids with characters that are not allowed make the 5 skipped
    // lines. The blank line is not counted, a fourth field is ignored, and markup in a title is no
    // reason to refuse a line.
    int skipped = 0;
    const auto entries = ParseVideoList("a1;Primo;Uno\r\n\r\nb-2;;Secondo\nsolo\nc_3;T;D;extra\n"
                                        "bad/id;T;D\n<b>x</b>;T;D\n?q=1;T;D\nd4;<b>bold</b>;javascript:alert(1)",
                                        &skipped);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].title, QStringLiteral("Primo"));
    EXPECT_EQ(entries[1].id, QStringLiteral("c_3")); // "b-2;;Secondo" has two fields
    EXPECT_EQ(entries[1].description, QStringLiteral("D"));
    EXPECT_EQ(entries[2].title, QStringLiteral("<b>bold</b>")); // kept as text, shown plain
    EXPECT_EQ(skipped, 5);
    // An id is made of letters, digits, '-' and '_'; the empty text, accented letters and escapes
    // such as "%20" are refused.
    EXPECT_TRUE(IsValidVideoId(QStringLiteral("AbC-09_x")));
    for (const char* bad : {"", "a b", "a/b", "a?b", "à", "a.b", "a%20"})
        EXPECT_FALSE(IsValidVideoId(QString::fromUtf8(bad))) << bad;

    // 200 good lines give 128 entries: the list is limited in number as well as in bytes.
    QByteArray many;
    for (int i = 0; i < 200; ++i)
        many += QByteArray("v") + QByteArray::number(i) + ";t;d\n";
    EXPECT_EQ(ParseVideoList(many).size(), 128u);
    QByteArray big(16380, 'x');
    // The first line takes 6 bytes and the run of x brings the total to 16386, so the cut at 16383
    // falls inside the second id. What is left of it has no fields, and the line of z is never
    // reached.
    big = "a;b;c\n" + big + ";t;d\nz;t;d\n"; // the list is read up to 16383 bytes: a cut line goes
    EXPECT_EQ(ParseVideoList(big).size(), 1u);
}

TEST_F(OptionsTest, TheVideoListComesFromAFileAddress)
{
    const QString list = m_user + QStringLiteral("videos.txt");
    // The id of the second line contains a blank, so two of the three lines become entries.
    WriteTestFile(list, "abc;Rilievo;Come si fa un rilievo\nno id;x;y\nxyz;<i>Due</i>;<script>x</script>\n");
    GetIniManager()->SetIniString(QStringLiteral("GUIDA"), QStringLiteral("FILMATI_LISTA"),
                                  QUrl::fromLocalFile(list).toString());
    GetIniManager()->SetIniString(QStringLiteral("GUIDA"), QStringLiteral("FILMATI_PAGINA"),
                                  QStringLiteral("javascript:"));
    TFormFilmati videos(nullptr);
    // The spy is connected before the load starts, so the signal cannot be missed.
    QSignalSpy loaded(&videos, &TFormFilmati::ListLoaded);
    videos.LoadVideoList();
    // wait() counts only a signal sent after it begins, so ListLoaded has to come from the event
    // loop and not from within LoadVideoList.
    ASSERT_TRUE(loaded.wait(5000));
    ASSERT_EQ(videos.LBPlayList->count(), 2);
    // The first entry is shown without a click, as the load selects it.
    EXPECT_EQ(videos.LabelTitolo->text(), QStringLiteral("Rilievo"));
    EXPECT_TRUE(videos.VideoInfo->toPlainText().startsWith(QStringLiteral("Come si fa")));
    videos.LBPlayList->setCurrentRow(1);
    // Plain text format makes the label show the tags of a title as characters instead of
    // interpreting them.
    EXPECT_EQ(videos.LabelTitolo->textFormat(), Qt::PlainText);
    EXPECT_EQ(videos.LabelTitolo->text(), QStringLiteral("<i>Due</i>"));
    EXPECT_FALSE(videos.btnPlayClick()) << "only http(s) and file pages open";

    // No address, and an address that cannot be read: the window says so and stays usable.
    for (const QString& address : {QString(), QUrl::fromLocalFile(m_user + QStringLiteral("none.txt")).toString()}) {
        GetIniManager()->SetIniString(QStringLiteral("GUIDA"), QStringLiteral("FILMATI_LISTA"), address);
        QSignalSpy again(&videos, &TFormFilmati::ListLoaded);
        videos.LoadVideoList();
        // The signal comes after a failed load too, so whoever waits for it is not left hanging.
        ASSERT_TRUE(again.wait(5000));
        // The two entries of the earlier list must go, or a choice could refer to a list that is
        // no longer there.
        EXPECT_EQ(videos.LBPlayList->count(), 0);
        EXPECT_FALSE(videos.VideoInfo->toPlainText().isEmpty());
        EXPECT_FALSE(videos.btnPlayClick());
    }
}
