// The triangulation options and triangle colour dialogs offscreen on a real document: the
// generation boxes, the name rules of new mode, properties mode applying the graphic attributes
// at once and marking the document changed.

#include "tests/support/ColorCompare.h"
#include "dialogs/FrameSelColor.h"
#include "document/Document.h"
#include "document/DocumentHooks.h"
#include "document/FormLayersParams.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/Layer.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "terrain/models/FormTRGOptions.h"
#include "terrain/models/FormTrgColorByPLine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Opens the triangulation options dialog on a new document, drives it with clicks and typed text,
// and checks its widgets, its result and the entities behind it. Tin and Layer add entities to the
// document's manager, and Open then builds the dialog with the names and layers its caller would
// supply. Layers must therefore exist before Open runs, because it copies those present at that
// moment into the combo. After OK the tests read the TIN and the document's modified and undo
// state to see what was applied.
class TrgOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_doc->CreateCadManager(nullptr);
        // Tests that read IsModified need it to start false, whatever creating the manager did to
        // it.
        m_doc->ClearModified();
    }
    CCadManager* Mgr() const { return m_doc->GetCadManager(); }
    // The TIN has a name but no triangles, which is enough because the dialog tests look only at
    // its name and graphic attributes.
    CEntityTriangles* Tin(const QString& name)
    {
        auto* t = new CEntityTriangles(Mgr(), 7);
        t->AutoCreateEUID();
        t->SetName(name);
        return t;
    }
    CLayer* Layer(const QString& name)
    {
        auto* l = new CLayer(Mgr(), 5);
        l->AutoCreateEUID();
        l->SetName(name);
        return l;
    }
    // What the opener puts in: the sorted names, every layer, the thickness text.
    std::unique_ptr<TFormTRGOptions> Open(const QStringList& names, bool newMode, bool properties)
    {
        auto d = std::make_unique<TFormTRGOptions>(nullptr, m_doc.get());
        // The constructor does not receive the modes, so whatever depends on them has to happen
        // later, on showing or when a field changes.
        d->m_NewMode = newMode;
        d->m_PropertiesMode = properties;
        d->cbTRGName->addItems(names);
        // Each item carries its layer pointer as data and is usable only while that layer lives.
        // Null entries are skipped, so a combo row need not equal the layer's index in the
        // manager.
        for (int i = 0; i < Mgr()->GetObjectCount(EObjectList::Layers); ++i)
            if (auto* l = static_cast<CLayer*>(Mgr()->GetObjectPtr(EObjectList::Layers, i)))
                d->cbLayer->addItem(l->GetName(), QVariant::fromValue(static_cast<void*>(l)));
        // ckText is left out and keeps the dialog's own state; a test that needs one of these four
        // clear has to clear it itself.
        for (QCheckBox* c : {d->ckPoints, d->ckVertex, d->ckConstrain, d->ckCDL})
            c->setChecked(true);
        return d;
    }
    // As a fixture member it outlives the dialogs local to a test body, which hold a plain pointer
    // to it.
    std::unique_ptr<CDocument> m_doc;
};
} // namespace

TEST_F(TrgOptionsTest, BreakLinesAndContourLinesBringTheVerticesAlong)
{
    auto d = Open({}, true, false);
    d->show();
    for (QCheckBox* box : {d->ckConstrain, d->ckCDL}) {
        box->setChecked(false);
        // Cleared after the box, so a checked ckVertex further down can only come from the click.
        d->ckVertex->setChecked(false);
        // A click also sends clicked(), which setChecked does not, so handlers tied to either
        // signal run.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(d->ckVertex->isChecked());
        // Unchecking leaves the vertices as they are.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(box->isChecked());
        EXPECT_TRUE(d->ckVertex->isChecked());
    }
}

TEST_F(TrgOptionsTest, TheLongTriangleOptionsFollowTheirBoxAndPropertiesModeLocksGeneration)
{
    Tin(QStringLiteral("Rilievo"));
    struct Case {
        bool properties;
        bool removeLong;
        bool optionsOn;
    };
    // The options are on only with the box checked outside properties mode; the last row shows
    // that the mode wins over a checked box.
    for (const Case c : {Case{false, false, false}, Case{false, true, true}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.properties << c.removeLong);
        auto d = Open({QStringLiteral("Rilievo")}, false, c.properties);
        d->ckEliminaTriangoliLunghi->setChecked(c.removeLong);
        d->show();
        EXPECT_EQ(d->edMaxEdgeLength->isEnabled(), c.optionsOn);
        EXPECT_EQ(d->MaxEdgeLenLbl->isEnabled(), c.optionsOn);
        EXPECT_EQ(d->ckRemoveOnlyOuterLongTrgs->isEnabled(), c.optionsOn);
        // The element type is spelled out because combo and check box pointers differ and a bare
        // braced list could not deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{d->cbTRGName, d->ckPoints, d->ckVertex, d->ckConstrain,
                                                          d->ckText, d->ckCDL, d->ckEliminaTriangoliLunghi})
            EXPECT_EQ(w->isEnabled(), !c.properties) << w->objectName().toStdString();
    }
}

TEST_F(TrgOptionsTest, OkNeedsANameThatNewModeHasNotUsedWhateverTheCase)
{
    // The name is both in the document and in the list given to Open, so the test does not tell
    // which of them the dialog consults.
    Tin(QStringLiteral("Rilievo"));
    struct Case {
        const char* typed;
        bool newMode;
        bool ok;
    };
    // In new mode "rilievo" and "RILIEVO" both clash with "Rilievo", while "Rilievo 2" is free.
    // Outside new mode "rilievo" is accepted, since an existing model may be named there. "@#!" is
    // refused just like empty text.
    const Case cases[] = {
        {"", true, false},         {"@#!", true, false},     {"rilievo", true, false},      {"RILIEVO", true, false},
        {"Rilievo 2", true, true}, {"rilievo", false, true}, {"Progetto(1).b", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto d = Open({QStringLiteral("Rilievo")}, c.newMode, false);
        d->show();
        d->cbTRGName->setEditText(QString::fromUtf8(c.typed));
        EXPECT_EQ(d->btnOk->isEnabled(), c.ok);
    }
    // Cleaning keeps the model name's own characters and cuts it at 99.
    auto d = Open({}, true, false);
    // The first 12 characters lose the blank and the slash and become 10; with 120 z that makes
    // 130, cut to 99.
    d->cbTRGName->setEditText(QStringLiteral("a b/c(1)_x.y") + QString(120, QLatin1Char('z')));
    EXPECT_EQ(d->GetCleanName().left(10), QStringLiteral("abc(1)_x.y"));
    EXPECT_EQ(d->GetCleanName().size(), 99);
}

TEST_F(TrgOptionsTest, ANamedTinShowsItsModeColourThicknessAndLayer)
{
    CLayer* a = Layer(QStringLiteral("Terreno"));
    // A second layer, so that the right one is not found merely by being alone.
    Layer(QStringLiteral("Altro"));
    CEntityTriangles* t = Tin(QStringLiteral("Rilievo"));
    // Open checked four boxes and left ckText alone, so this mode has to clear three of them and
    // also set ckText.
    t->SetTrgMode(1 | 8);
    t->SetColor(tagCOLORSTRUCT::Palette(3));
    t->SetPenThick(500.0f);
    t->SetLayer(a);
    auto d = Open({QStringLiteral("Rilievo")}, false, false);
    d->show();
    d->cbTRGName->setEditText(QStringLiteral("Rilievo"));
    EXPECT_TRUE(d->ckPoints->isChecked());
    EXPECT_FALSE(d->ckVertex->isChecked());
    EXPECT_FALSE(d->ckConstrain->isChecked());
    EXPECT_TRUE(d->ckText->isChecked());
    EXPECT_FALSE(d->ckCDL->isChecked());
    tagCOLORSTRUCT c;
    d->FrameSelColor->GetColor(c);
    EXPECT_EQ(c, tagCOLORSTRUCT::Palette(3));
    // 500 micrometres are 0.0005 m; comparing the parsed value leaves the text's format free.
    EXPECT_DOUBLE_EQ(_Str2DoubleW(d->LineThick->currentText(), NUM_KIND_THICK), 0.0005);
    EXPECT_EQ(d->cbLayer->currentText(), QStringLiteral("Terreno"));
    // Thickness 0 is "by layer", item 0.
    t->SetPenThick(0.0f);
    // The edit text is already "Rilievo" and setting it again would send no change signal, so the
    // handler is called directly.
    d->cbTRGNameChange();
    EXPECT_EQ(d->LineThick->currentIndex(), 0);
}

TEST_F(TrgOptionsTest, PropertiesModeAppliesTheLookAtOnceAndMarksTheDocumentChanged)
{
    CLayer* a = Layer(QStringLiteral("Terreno"));
    CEntityTriangles* t = Tin(QStringLiteral("Rilievo"));
    t->SetHideEdges(false);
    struct Case {
        const char* thick;
        float micrometres;
    };
    // The TIN is shared by the passes, so only the first starts from other attributes. 0.7 mm
    // becomes 700; the later rows must bring that back to 0. 1e300 is a readable double but too
    // large for the float thickness, and ends like unreadable text.
    for (const Case c : {Case{"0.7mm", 700.0f}, Case{"abc", 0.0f}, Case{"1e300", 0.0f}}) {
        SCOPED_TRACE(c.thick);
        m_doc->ClearModified();
        auto d = Open({QStringLiteral("Rilievo")}, false, true);
        d->show();
        d->ckOmbreggiatura->setChecked(true);
        d->ckLatiTrg->setChecked(false);
        d->ckProfiliOB->setChecked(false);
        d->ckSelect->setChecked(true);
        d->ckFastDraw->setChecked(true);
        d->cbLayer->setCurrentIndex(d->cbLayer->findText(QStringLiteral("Terreno")));
        d->FrameSelColor->SetPaletteIndex(4);
        d->LineThick->setEditText(QString::fromLatin1(c.thick));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_TRUE(t->GetShade());
        // The box shows the edges while the entity stores their hiding, so unchecked becomes true.
        EXPECT_TRUE(t->GetHideEdges());
        EXPECT_FALSE(t->GetHiliteConstraints());
        EXPECT_TRUE(t->IsCopyToCBEnabled());
        EXPECT_TRUE(t->GetFastDraw());
        EXPECT_EQ(t->GetLayer(), a);
        EXPECT_EQ(t->GetColor(), tagCOLORSTRUCT::Palette(4));
        EXPECT_FLOAT_EQ(t->GetPenThick(), c.micrometres);
        // The change is marked on the document but leaves no undo step.
        EXPECT_TRUE(m_doc->IsUndoEmpty());
        EXPECT_TRUE(m_doc->IsModified());
    }
}

TEST_F(TrgOptionsTest, OutsidePropertiesModeOkChangesNothing)
{
    CEntityTriangles* t = Tin(QStringLiteral("Rilievo"));
    auto d = Open({QStringLiteral("Rilievo")}, false, false);
    d->show();
    d->ckOmbreggiatura->setChecked(true);
    QTest::mouseClick(d->btnOk, Qt::LeftButton);
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(t->GetShade());
    // The TIN was made after SetUp cleared the flag, so neither creating it nor opening the dialog
    // may set it.
    EXPECT_FALSE(m_doc->IsModified());
}

TEST_F(TrgOptionsTest, TheLayerButtonRefillsTheLayerList)
{
    auto d = Open({}, true, false);
    // The hook is global and the lambda refers to locals of this test, so the old one is put back
    // before they go.
    auto old = DocumentHooks().ShowLayersDialog;
    QObject* openedOn = nullptr;
    DocumentHooks().ShowLayersDialog = [&](TFormLayersParams& p) {
        openedOn = p.Combo;
        EXPECT_TRUE(p.Flag);
        static_cast<QComboBox*>(p.Combo)->addItem(QStringLiteral("Nuovo"));
    };
    QTest::mouseClick(d->btnLayerEdit, Qt::LeftButton);
    DocumentHooks().ShowLayersDialog = old;
    EXPECT_EQ(openedOn, d->cbLayer);
    EXPECT_GE(d->cbLayer->findText(QStringLiteral("Nuovo")), 0);
}

TEST_F(TrgOptionsTest, TextsComeFromTheMessageFile)
{
    auto d = Open({}, true, false);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Triangolazione"));
    // The blanks around the title are part of the text and are compared too.
    EXPECT_EQ(d->gbGeneration->title(), QStringLiteral(" Generazione "));
    ASSERT_EQ(d->LineThick->count(), 9);
    EXPECT_EQ(d->LineThick->itemText(0), QStringLiteral("Da Layer"));
    EXPECT_EQ(d->LineThick->itemText(8), QStringLiteral("2mm"));
    EXPECT_EQ(d->ckRemoveOnlyOuterLongTrgs->text(), QStringLiteral("Rimuovi i soli triangoli perimetrali"));
}

TEST_F(TrgOptionsTest, TheColourFrameFollowsTheColourChoice)
{
    TFormTrgColorByPLine d(nullptr);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Imposta colore triangoli"));
    // Chosen before showing, so the frame must already be disabled when the dialog first appears.
    d.rbColorePLine->setChecked(true);
    d.show();
    EXPECT_FALSE(d.TrgColor->isEnabled());
    QTest::mouseClick(d.rbColore, Qt::LeftButton);
    EXPECT_TRUE(d.TrgColor->isEnabled());
    QTest::mouseClick(d.rbColorePLine, Qt::LeftButton);
    EXPECT_FALSE(d.TrgColor->isEnabled());
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The choice stays readable after the dialog has closed, which a caller needs.
    EXPECT_TRUE(d.rbColorePLine->isChecked());
}
