// The hatch pattern chooser, the brush symbol frame's "..." button and the hatch dialog on a real
// document: boundary rules, validation, the undo step, editing.
#include "app/core/LangSupport.h"
#include "dialogs/FrameSelBrushSymbol.h"
#include "dialogs/hatch/HatchEntityEditDlg.h"
#include "dialogs/hatch/HatchSetupDlg.h"
#include "document/Document.h"
#include "document/CommandList.h"
#include "document/DocumentAsk.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/BrushSymbolBrevant.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/cadengine/EntityGroup.h"
#include "platform/cadengine/EntityHatch.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityText.h"
#include "platform/cadengine/HatchRegistry.h"
#include "platform/cadengine/PenSymbol.h"
#include "platform/cadengine/PickerPainter.h"
#include "platform/numbers/NumConvert.h"
#include "platform/ui/BrvComboBox.h"
#include "platform/storage/Stream.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ScriptedInOut.h"

#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QTabWidget>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Drives the hatch dialogs without a user. The fixture writes two small pattern files, points the
// pattern folder at them and opens a fresh document; tests then set widgets, call the button
// handlers directly and inspect the entities, the undo list and the collected message boxes. A
// pattern travels from the chooser through the static THatchSetupDlg::Choice() into the brush
// frame, which turns it into a brush symbol that Apply puts on the hatch. That choice, the chooser
// function, the message hook and the folders outlive a single test, so the fixture resets or
// restores them.
constexpr double kDeg = M_PI / 180.0;

// Tests create entities straight in the document's manager through the helpers here, and read
// results back by walking that manager rather than by keeping pointers, since an edit replaces the
// hatch entity.
class Hatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(m_Dir.path() + QStringLiteral("/P"));
        QFile f(m_Dir.path() + QStringLiteral("/P/g.pat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // ZETA, ALFA and BETA are deliberately out of alphabetical order, and SOLID is present in
        // this category only, so that sorting and the special place of SOLID can be told apart
        // from file order.
        f.write(";category: Generali\n*SOLID, Pieno\n*ZETA, Zeta lines\n0,0,0,0,1\n*ALFA, Alfa lines\n45,0,0,0,1\n"
                "*BETA, Beta\n90,0,0,0,1\n");
        f.close();
        QFile g(m_Dir.path() + QStringLiteral("/P/t.pat"));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(";category: Terreni\n*PRATO, Prato\n90,0,0,0.5,0.5,0.15,-0.85\n*SOLIDO2, Altro\n0,0,0,0,2\n");
        g.close();
        gcSetFolder(2, m_Dir.path() + QStringLiteral("/P"));
        gcSetFolder(3, QString());
        // The choice is static and would otherwise carry the pattern, fill mode and view of the
        // previous test into this one.
        THatchSetupDlg::Choice() = THatchSetupChoice();
        m_Doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
        // Answers each box with OK and keeps its text, so no modal box blocks the run. Tests read
        // m_Boxes to see what the user would have been told.
        SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            m_Boxes << text;
            return IDOK;
        });
        // ChoosePattern overwrites this function, so the original is kept for TearDown to put
        // back.
        m_SavedChooser = TFrameSelBrushSymbol::Chooser();
    }
    void TearDown() override
    {
        TFrameSelBrushSymbol::Chooser() = m_SavedChooser;
        // The hook captures this fixture, so it has to go before the fixture does.
        SetMsgBoxHook(nullptr);
        m_Doc.reset();
        gcSetFolder(2, QString());
    }
    CCadManager* Mgr() const { return m_Doc->GetCadManager(); }
    // Builds a polyline in the document's manager. It is closed unless told otherwise, even with
    // two vertices, which the boundary checks use to get a closed line that encloses nothing.
    CEntityPLine* PLine(std::initializer_list<std::pair<double, double>> pts, bool closed = true)
    {
        auto* p = new CEntityPLine(Mgr());
        for (auto [x, y] : pts)
            p->AddVertex(gcVERTEXPOS_LAST, x, y, 0);
        p->SetClosed(closed);
        // The scripted picks name entities by this id, so the helpers assign it at once.
        p->AutoCreateEUID();
        return p;
    }
    CEntityPLine* Square(double x, double y, double side = 10) { return PLine({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}); }
    // A circle here is an arc swept over the full 2π around the origin; the radius is what the
    // boundary check looks at for very small ones.
    CEntityArc* Circle(double r)
    {
        auto* a = new CEntityArc(Mgr());
        SVertex c;
        c.X = 0;
        c.Y = 0;
        c.Z = 0;
        EXPECT_TRUE(a->MakeBy_Angle(c, r, 0, 2 * M_PI, false, true));
        a->AutoCreateEUID();
        return a;
    }
    // Walks all entities in drawing order and collects the hatches. The pointers hold only until
    // the next Apply, Undo or Redo, which may free or replace them.
    std::vector<CEntityHatch*> Hatches() const
    {
        std::vector<CEntityHatch*> out;
        for (CCadEntity* e = Mgr()->FirstEntityObj(); e; e = Mgr()->NextEntityObj(e))
            if (e->GetObjectID() == ECadObjType::Hatch)
                out.push_back(static_cast<CEntityHatch*>(e));
        return out;
    }
    // A pattern brush made through the frame's button, as the user makes it.
    CBrushSymbolBrevant* ChoosePattern(TFrameSelBrushSymbol* frame, const QString& name)
    {
        // Stands in for the modal chooser: it writes the static choice and returns true, as an
        // accepted dialog would. The name is captured by value because the function stays
        // installed after this call ends.
        TFrameSelBrushSymbol::Chooser() = [name](QWidget*, bool) {
            THatchRegistryRef reg;
            THatchSetupDlg::Choice().Pattern = reg->FindPattern(name, nullptr);
            return true;
        };
        // The click runs the chooser and makes or finds the symbol before it returns, so GetSymbol
        // can be read right after it.
        frame->btnOpenHatchesDlgClick();
        return frame->GetSymbol();
    }
    static QString Msg(int id) { return LoadLangString(id); }

    QTemporaryDir m_Dir;
    std::unique_ptr<CDocument> m_Doc;
    QStringList m_Boxes;
    TFrameSelBrushSymbol::TChooser m_SavedChooser;
};
} // namespace

TEST_F(Hatch, ChooserListsSolidOnTopOfCategoryOneOnlyAndRemembersTheChoice)
{
    {
        // With false as its second argument the dialog hides its second tab, yet the mode buttons
        // still work and their state is still stored.
        THatchSetupDlg dlg(nullptr, false);
        EXPECT_FALSE(dlg.PageControl->isTabVisible(1));
        ASSERT_EQ(dlg.CategoryComboBox->count(), 2);
        EXPECT_EQ(dlg.CategoryComboBox->currentText(), QStringLiteral("Generali"));
        QStringList texts;
        for (int i = 0; i < dlg.HatchesListBox->count(); ++i)
            texts << dlg.HatchesListBox->item(i)->text();
        EXPECT_EQ(texts, (QStringList{QStringLiteral("Pieno"), QStringLiteral("Alfa lines"), QStringLiteral("Beta"),
                                      QStringLiteral("Zeta lines")}));
        dlg.CategoryComboBox->setCurrentIndex(1);
        ASSERT_EQ(dlg.HatchesListBox->count(), 2);
        EXPECT_EQ(dlg.HatchesListBox->item(0)->text(), QStringLiteral("Altro")); // sorted, no SOLID
        // Row 1 is Prato, since Altro sorts before it. PRATO comes first in the file, so a list in
        // file order would select the wrong pattern here.
        dlg.HatchesListBox->setCurrentRow(1);
        dlg.ModeButtons[3]->click();
        // Switching the view refills the list, which would lose the current row if the dialog did
        // not restore it.
        dlg.CompactViewCB->setChecked(true);
        EXPECT_EQ(dlg.HatchesListBox->currentRow(), 1); // kept through the refill
        dlg.btnOkClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    THatchRegistryRef reg;
    EXPECT_EQ(THatchSetupDlg::Choice().Pattern, reg->FindPattern(QStringLiteral("PRATO"), nullptr));
    EXPECT_EQ(THatchSetupDlg::Choice().FillMode, 3);
    // A second dialog reads everything from the static choice: category, row, mode and view must
    // all come back.
    THatchSetupDlg again(nullptr, true);
    EXPECT_EQ(again.CategoryComboBox->currentText(), QStringLiteral("Terreni"));
    EXPECT_EQ(again.HatchesListBox->currentItem()->text(), QStringLiteral("Prato"));
    EXPECT_TRUE(again.ModeButtons[3]->isChecked());
    EXPECT_TRUE(again.CompactViewCB->isChecked());
}

TEST_F(Hatch, ChooserOkWithoutAPatternOrModeStaysOpen)
{
    THatchRegistryRef reg;
    const HHATCHPATTERN first = reg->GetFirstPattern(0); // what an opening without a choice shows
    THatchSetupDlg dlg(nullptr, true);
    // Merely opening the dialog without an earlier choice stores the first pattern as the choice.
    EXPECT_EQ(THatchSetupDlg::Choice().Pattern, first);
    dlg.HatchesListBox->setCurrentRow(2);
    // Clearing the list leaves no current row, so OK has no pattern to accept and the dialog must
    // not close.
    dlg.HatchesListBox->clear();
    dlg.btnOkClick();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.CompactViewCB->setChecked(true);
    dlg.btnCancelClick();
    EXPECT_TRUE(THatchSetupDlg::Choice().Compact); // Cancel keeps the view only
    // Row 2 was selected before the list was cleared, but selecting alone does not reach the
    // stored choice.
    EXPECT_EQ(THatchSetupDlg::Choice().Pattern, first);
}

TEST_F(Hatch, PreviewScalesFollowTheirRules)
{
    THatchRegistryRef reg;
    // Lines 1 apart: the chooser wants more than 5 pixels (6.4 from 0.05 doubled), the pickers 3.
    const HHATCHPATTERN zeta = reg->FindPattern(QStringLiteral("ZETA"), nullptr);
    // Doubling from 0.05 passes 3.2, which is more than 3 but not more than 5, so the pickers stop
    // there and the chooser takes one more step to 6.4.
    EXPECT_DOUBLE_EQ(CPickerPainter::FitPatternScale(*reg.get(), zeta, CPickerPainter::EFitRule::Chooser), 6.4);
    EXPECT_DOUBLE_EQ(CPickerPainter::FitPatternScale(*reg.get(), zeta, CPickerPainter::EFitRule::BrushPicker), 3.2);
    // Unmeasurable: the chooser falls back to the default scale, the pickers to 1.
    const HHATCHPATTERN solid = reg->FindPattern(QStringLiteral("SOLID"), nullptr);
    EXPECT_EQ(CPickerPainter::FitPatternScale(*reg.get(), solid, CPickerPainter::EFitRule::Chooser), 0.0);
    EXPECT_EQ(CPickerPainter::FitPatternScale(*reg.get(), solid, CPickerPainter::EFitRule::BrushPicker), 1.0);
}

TEST_F(Hatch, BrushFrameMakesAPatternSymbolOnceAndListsPatternsOnly)
{
    TFrameSelBrushSymbol frame;
    frame.HatchPatternsOnly = true;
    int created = 0, changes = 0;
    frame.OnSymbolCreated = [&](CBrushSymbolBrevant*) { ++created; };
    frame.OnChange = [&] { ++changes; };
    frame.SetCadManager(Mgr());
    // The filter is set before the manager is, so the first filling of the list already leaves the
    // plain symbols out.
    EXPECT_EQ(frame.cbSelBrushSymbol->count(), 0); // the two plain brush symbols are not listed
    frame.SetSymbol(Mgr()->GetBrushSymbolSelected());
    // The manager's selected symbol is a plain one and not in the list, so setting it selects
    // nothing.
    EXPECT_EQ(frame.GetSymbol(), nullptr);
    CBrushSymbolBrevant* alfa = ChoosePattern(&frame, QStringLiteral("ALFA"));
    ASSERT_NE(alfa, nullptr);
    EXPECT_EQ(alfa->GetHatchPatternName(), QStringLiteral("ALFA"));
    // Lower case finds the symbol made a moment ago instead of creating another, so the creation
    // callback has run just once.
    EXPECT_EQ(ChoosePattern(&frame, QStringLiteral("alfa")), alfa);
    EXPECT_EQ(created, 1);
    EXPECT_GE(changes, 3);
    // The same name twice (ignoring case): the first is selected.
    CBrushSymbolBrevant* other = Mgr()->ICreateACADBrushSymbol(QStringLiteral("Alfa"));
    frame.FillList(QStringLiteral("ALFA"));
    EXPECT_EQ(frame.GetSymbol(), alfa);
    // A symbol gone reads as none.
    frame.SetSymbol(other);
    EXPECT_EQ(frame.GetSymbol(), other);
    // Deleted behind the frame's back: GetSymbol has to notice that the symbol is gone rather than
    // return the old pointer.
    delete other;
    EXPECT_EQ(frame.GetSymbol(), nullptr);
}

TEST_F(Hatch, BoundaryEntitiesAreCheckedAsTheyAreAdded)
{
    THatchEntityEditDlg dlg(nullptr, false, m_Doc.get());
    auto* triangle = PLine({{0, 0}, {5, 0}, {0, 5}});
    auto* open = PLine({{0, 0}, {5, 0}, {0, 5}}, false);
    // Closed, but two vertices enclose no area, so it gets the same answer as an open polyline.
    auto* two = PLine({{0, 0}, {5, 0}});
    auto* invalid = PLine({{0, 0}, {5, 0}, {0, 5}});
    SVertex v;
    invalid->FirstVertex(v);
    // Spoils a coordinate in place through the vertex handle; the polyline is still closed and has
    // three vertices, so only the check of its values can reject it.
    v.hVertex->X = UNDEFINED_REAL;
    auto* text = new CEntityText(Mgr());
    text->AutoCreateEUID();
    struct Case {
        CCadEntity* e;
        int result;
    } cases[] = {
        {triangle, THatchEntityEditDlg::kAdded},       {triangle, THatchEntityEditDlg::kAlreadyListed},
        {open, THatchEntityEditDlg::kPLineOpen},       {two, THatchEntityEditDlg::kPLineOpen},
        {invalid, THatchEntityEditDlg::kPLineInvalid}, {Circle(0.00005), THatchEntityEditDlg::kArcNotCircle},
        {Circle(0.0001), THatchEntityEditDlg::kAdded}, {text, THatchEntityEditDlg::kNotPLineOrArc},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg.AddEntity(c.e), c.result) << int(&c - cases);
    // Only the first triangle and the larger circle went in; a refused entity leaves no entry
    // behind.
    EXPECT_EQ(dlg.lbBoundaryEntities->count(), 2);
    EXPECT_EQ(dlg.EntryText(0), FormatLangString(205018, triangle->GetCode(), 3));
    // 2 entries plus 48 squares reach the limit of 50, so the next square is refused although it
    // is a valid boundary.
    for (int i = 0; i < 48; ++i)
        EXPECT_EQ(dlg.AddEntity(Square(20 * i, 100)), THatchEntityEditDlg::kAdded);
    EXPECT_EQ(dlg.AddEntity(Square(0, 500)), THatchEntityEditDlg::kListFull);
    EXPECT_EQ(dlg.lbBoundaryEntities->count(), 50);

    // Picks: each result's text on the information line, until the user cancels.
    dlg.btnClearClick();
    TScriptedInOut io;
    io.Entities = {triangle->GetEUID(), triangle->GetEUID(), text->GetEUID()};
    dlg.SetInOutManager(&io);
    dlg.btnAddClick();
    // Each message joins the text for the result with a second text. The first two picks share
    // that second text; the refused text entity gets a different one.
    EXPECT_EQ(io.Messages, (QStringList{Msg(205022) + u' ' + Msg(205023), Msg(205025) + u' ' + Msg(205023),
                                        Msg(205027) + u' ' + Msg(205028)}));
    EXPECT_EQ(dlg.lbBoundaryEntities->count(), 1);
}

TEST_F(Hatch, ApplyReportsBadValuesInOneBox)
{
    THatchEntityEditDlg dlg(nullptr, false, m_Doc.get());
    // Nothing listed and no pattern: only the pattern is asked for.
    EXPECT_FALSE(dlg.Apply());
    ASSERT_EQ(m_Boxes.size(), 1);
    EXPECT_EQ(m_Boxes.takeFirst(), Msg(205032));
    ChoosePattern(dlg.frmSelBrushSymbol, QStringLiteral("ZETA"));
    EXPECT_FALSE(dlg.Apply());
    EXPECT_EQ(m_Boxes.takeFirst(), Msg(205030) + u'\n' + Msg(205031));
    dlg.AddEntity(Square(0, 0));
    const QString maxText = _Double2StrW(0.05, NUM_KIND_THICK);
    struct Case {
        QString scale, rotation, thickness, box;
    } cases[] = {
        {"0", "0", "", Msg(205033) + u'\n' + Msg(205034)},
        {"-2", "0", "", Msg(205033) + u'\n' + Msg(205034)},
        {"abc", "0", "", Msg(205033)},
        {"1e39", "0", "", Msg(205033)},
        {"1", "abc", "", Msg(205035)},
        {"1", "0", _Double2StrW(0.06, NUM_KIND_THICK), Msg(205036) + u'\n' + FormatLangString(205037, maxText)},
        {"1", "0", _Double2StrW(-0.01, NUM_KIND_THICK), Msg(205036) + u'\n' + FormatLangString(205037, maxText)},
        {"1", "0", "zz", Msg(205036)},
    };
    for (const Case& c : cases) {
        dlg.edScalingFactor->setText(c.scale);
        dlg.edRotation->setText(c.rotation);
        if (c.thickness.isEmpty())
            dlg.cbThickness->setCurrentIndex(0);
        else
            dlg.cbThickness->setEditText(c.thickness);
        EXPECT_FALSE(dlg.Apply()) << c.scale.toStdString();
        ASSERT_EQ(m_Boxes.size(), 1) << c.scale.toStdString();
        // takeFirst also empties the list, so the size check above it proves one box per failed
        // Apply.
        EXPECT_EQ(m_Boxes.takeFirst(), c.box) << c.scale.toStdString() << " " << c.thickness.toStdString();
    }
    // A refused Apply must leave no trace: neither a hatch nor an undo step after all the failures
    // above.
    EXPECT_TRUE(Hatches().empty());
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
}

TEST_F(Hatch, CreatesOneUndoableHatchWithTheValuesOfThePage)
{
    auto* square = Square(0, 0);
    Mgr()->SelectOneEntity(square);
    THatchEntityEditDlg dlg(nullptr, false, m_Doc.get());
    EXPECT_EQ(dlg.lbBoundaryEntities->count(), 1); // the selection starts the list
    CBrushSymbolBrevant* brush = ChoosePattern(dlg.frmSelBrushSymbol, QStringLiteral("ZETA"));
    EXPECT_TRUE(m_Doc->IsModified()); // the new brush symbol is kept with the drawing
    dlg.edScalingFactor->setText(QStringLiteral("2"));
    // A rotation beyond a full turn is reduced: 400 degrees is stored as 40.
    dlg.edRotation->setText(AngleToText(true, 400 * kDeg));
    dlg.cbThickness->setEditText(_Double2StrW(0.05, NUM_KIND_THICK));
    // The next code is derived from the last one used, so H7 here makes the new hatch H8.
    Mgr()->SetLastCode(ECodeKind::Hatch, QStringLiteral("H7"));
    ASSERT_TRUE(dlg.Apply()) << m_Boxes.join(u'|').toStdString();
    ASSERT_EQ(Hatches().size(), 1u);
    CEntityHatch* h = Hatches().front();
    EXPECT_EQ(h->GetCode(), QStringLiteral("H8"));
    EXPECT_EQ(h->GetBrushSymbol(), brush);
    EXPECT_DOUBLE_EQ(h->GetACADBrushSymbolScaling(), 2.0);
    EXPECT_NEAR(h->GetBrushSymbolRotation(), 40 * kDeg, 1e-5); // as the angle text reads back
    // The page's 0.05 is stored multiplied by a million, as 50000.
    EXPECT_FLOAT_EQ(h->GetBrushThick(), 50000.0f);
    // The selection moves from the boundary to the new hatch, which later tests use to find it.
    EXPECT_TRUE(h->ISSelected());
    EXPECT_FALSE(square->ISSelected());
    // Its outline is the square's, kept with the hatch.
    ASSERT_EQ(h->GetPathCount(), 1);
    EXPECT_EQ(h->GetPathVertexCount(0), 4);
    EXPECT_TRUE(m_Doc->GetUndoCaption().contains(Msg(205039))) << m_Doc->GetUndoCaption().toStdString();
    // One Undo has to remove the whole hatch, so creating it may not take more than one step.
    m_Doc->Undo();
    EXPECT_TRUE(Hatches().empty());
}

TEST_F(Hatch, ANegativeRotationKeepsItsSign)
{
    THatchEntityEditDlg dlg(nullptr, false, m_Doc.get());
    dlg.AddEntity(Circle(3));
    ChoosePattern(dlg.frmSelBrushSymbol, QStringLiteral("BETA"));
    dlg.edRotation->setText(AngleToText(true, -30 * kDeg));
    ASSERT_TRUE(dlg.Apply());
    // Unlike 400 degrees, a negative angle within one turn is not normalised: it stays at -30 and
    // does not become 330.
    EXPECT_NEAR(Hatches().front()->GetBrushSymbolRotation(), -30 * kDeg, 1e-5);
}

TEST_F(Hatch, BoundaryGoneIsRefusedNotAnEmptyHatch)
{
    THatchEntityEditDlg dlg(nullptr, false, m_Doc.get());
    CEntityPLine* square = Square(0, 0);
    dlg.AddEntity(square);
    ChoosePattern(dlg.frmSelBrushSymbol, QStringLiteral("ZETA"));
    // The entry stays in the list after its entity is gone, so the dialog must look the entity up
    // again and not follow a stored pointer.
    delete square;
    EXPECT_EQ(dlg.EntryText(0), Msg(205021));
    EXPECT_FALSE(dlg.Apply());
    ASSERT_EQ(m_Boxes.size(), 1);
    // The same message as for an empty list: a boundary that no longer exists counts as none.
    EXPECT_EQ(m_Boxes.front(), Msg(205030) + u'\n' + Msg(205031));
    EXPECT_TRUE(Hatches().empty());
}

TEST_F(Hatch, EmbeddedEditKeepsCodeNameAndAttributesAndChangesOnlyWhatDiffers)
{
    auto* square = Square(0, 0);
    Mgr()->SelectOneEntity(square);
    {
        // Scoped so that the creating dialog is gone before the editing one opens on its result.
        THatchEntityEditDlg make(nullptr, false, m_Doc.get());
        ChoosePattern(make.frmSelBrushSymbol, QStringLiteral("ZETA"));
        ASSERT_TRUE(make.Apply());
    }
    CEntityHatch* h = Hatches().front();
    h->SetName(QStringLiteral("Corte"));
    CAttributesDB* db = h->GetAttributesDB(true);
    db->AddTextAttribute(gcEAC_ATTRIBUTES, QStringLiteral("Uso"), QStringLiteral("orto"));
    // GetAttributesDB hands out a counted reference that the caller releases, here and again after
    // the edit.
    db->__Release();
    const QString code = h->GetCode();
    // Kept by value, because the edit replaces the entity and h may then point to freed memory.
    // The id is what shows after Undo that the original hatch is back.
    const gcUNIQUEID uid = h->GetGCADUniqueID();
    const int steps = m_Doc->GetUndoCount();
    Mgr()->UnselectAllEntity();
    Mgr()->SelectOneEntity(h);

    // True opens the dialog on the selected hatch. Its own boundary fills the list, so the square
    // need not be selected.
    THatchEntityEditDlg edit(nullptr, true, m_Doc.get());
    EXPECT_FALSE(edit.gbProperties->isVisibleTo(&edit));
    EXPECT_EQ(edit.lbBoundaryEntities->count(), 1);
    ASSERT_TRUE(edit.Apply()); // nothing differs: nothing changes
    // An Apply without changes succeeds but adds no undo step and leaves the same hatch object in
    // place.
    EXPECT_EQ(m_Doc->GetUndoCount(), steps);
    EXPECT_EQ(Hatches().front(), h);
    // The first value that differs from the hatch, so this Apply does rebuild it and record a
    // step.
    edit.edScalingFactor->setText(QStringLiteral("3"));
    ASSERT_TRUE(edit.Apply());
    ASSERT_EQ(Hatches().size(), 1u);
    CEntityHatch* now = Hatches().front();
    EXPECT_EQ(now->GetCode(), code);
    EXPECT_EQ(now->GetName(), QStringLiteral("Corte"));
    EXPECT_DOUBLE_EQ(now->GetACADBrushSymbolScaling(), 3.0);
    CAttributesDB* kept = now->GetAttributesDB(false);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(kept->Find(gcEAC_ATTRIBUTES, QStringLiteral("Uso")), nullptr);
    kept->__Release();
    EXPECT_TRUE(m_Doc->GetUndoCaption().contains(Msg(205038))) << m_Doc->GetUndoCaption().toStdString();
    m_Doc->Undo();
    ASSERT_EQ(Hatches().size(), 1u);
    EXPECT_EQ(Hatches().front()->GetGCADUniqueID(), uid);
    EXPECT_DOUBLE_EQ(Hatches().front()->GetACADBrushSymbolScaling(), 1.0);
}

// What the page does not show (fill mode, pen thickness, symbol and size, brush symbol size) stays
// as the hatch had it when the page changes something else, and undo gives back the hatch.
TEST_F(Hatch, EditKeepsTheFillModeAndPenValuesThePageDoesNotShow)
{
    // One pen symbol shared by the hatches of all five rounds; its pointer is compared after each
    // edit.
    auto* pen = new CPenSymbol(nullptr, Mgr());
    pen->AutoCreateEUID();
    for (int mode = 1; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        // Each round has its own square, 100 apart, so the hatches of earlier rounds do not
        // overlap it.
        auto* square = Square(100 * mode, 0);
        Mgr()->UnselectAllEntity();
        Mgr()->SelectOneEntity(square);
        {
            THatchEntityEditDlg make(nullptr, false, m_Doc.get());
            ChoosePattern(make.frmSelBrushSymbol, QStringLiteral("ZETA"));
            ASSERT_TRUE(make.Apply());
        }
        // Apply leaves only the new hatch selected, so the first selected entity is that hatch and
        // not one from an earlier round.
        CEntityHatch* h = static_cast<CEntityHatch*>(Mgr()->FirstSelectEntityObj());
        ASSERT_NE(h, nullptr);
        h->SetHatchFillMode(mode);
        // Adding the mode gives each round its own values, and the different bases would reveal
        // two fields swapped during the copy. Such small whole numbers are exact in a float, so
        // they can be compared with ==.
        h->SetPenThick(250.0f + mode);
        h->SetPenSymbol(pen);
        h->SetPenSymbolSize(3000.0f + mode);
        h->SetBrushSymbolSize(7000.0f + mode);
        const gcUNIQUEID uid = h->GetGCADUniqueID();
        Mgr()->UnselectAllEntity();
        Mgr()->SelectOneEntity(h);
        THatchEntityEditDlg edit(nullptr, true, m_Doc.get());
        edit.edScalingFactor->setText(QStringLiteral("3"));
        ASSERT_TRUE(edit.Apply());
        auto* now = dynamic_cast<CEntityHatch*>(Mgr()->FirstSelectEntityObj());
        ASSERT_NE(now, nullptr);
        EXPECT_DOUBLE_EQ(now->GetACADBrushSymbolScaling(), 3.0);
        EXPECT_EQ(now->GetHatchFillMode(), mode);
        EXPECT_EQ(now->GetPenThick(), 250.0f + mode);
        EXPECT_EQ(now->GetPenSymbol(), pen);
        EXPECT_EQ(now->GetPenSymbolSize(), 3000.0f + mode);
        EXPECT_EQ(now->GetBrushSymbolSize(), 7000.0f + mode);
        m_Doc->Undo();
        // Looked up by id because other rounds leave hatches in the document as well; it also
        // shows that Undo restores the original identity.
        auto* back = static_cast<CEntityHatch*>(Mgr()->FindEntityByUniqueID(uid));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetHatchFillMode(), mode);
        EXPECT_DOUBLE_EQ(back->GetACADBrushSymbolScaling(), 1.0);
    }
}

// A hatch read from a drawing as associative (its boundary followed, each path flagged so, its
// outline kept), with a user value, a flag, a group and a place among the others: an edit of its
// pattern's scale keeps all of them, and undo gives back the hatch as it was.
TEST_F(Hatch, EditOfAHatchLoadedAssociativeKeepsItAssociativeWithAllThePageDoesNotShow)
{
    std::vector<uint8_t> bytes;
    {
        CEntityPLine* square = Square(0, 0);
        Mgr()->SelectOneEntity(square);
        {
            THatchEntityEditDlg make(nullptr, false, m_Doc.get());
            ChoosePattern(make.frmSelBrushSymbol, QStringLiteral("ZETA"));
            ASSERT_TRUE(make.Apply());
        }
        CEntityHatch* h = Hatches().front();
        // Copied first, since RemoveAllPaths discards the vertices that GetPathVertex points to.
        std::vector<gcHATCHPATHVERTEX> outline(h->GetPathVertex(0), h->GetPathVertex(0) + h->GetPathVertexCount(0));
        h->RemoveAllPaths();
        // The path now refers to the square by its id and carries flag 1, and the saved outline is
        // added to it again, so the hatch has both a boundary to follow and its own vertices.
        h->AddPath(square->GetGCADUniqueID(), 1);
        for (const gcHATCHPATHVERTEX& v : outline)
            h->AddPathVertex(0, v);
        h->SetAssociative(true);
        h->SetTag(77);
        h->SetNoDelete(true);
        auto* group = new CEntityGroup(Mgr());
        group->AutoCreateEUID();
        auto* other = Square(50, 50);
        // The other square joins the group first, so the hatch is not at the first position and an
        // edit that put it back at the front would be noticed.
        ASSERT_TRUE(group->AddEntity(other));
        ASSERT_TRUE(group->AddEntity(h));
        Square(100, 100); // after the hatch in the drawing order
        // Moves the hatch to the very start of the drawing order, ahead of entities made before
        // it, so that it has a neighbour to be compared with after the edit.
        Mgr()->ZOBefore(h, Mgr()->FirstEntityObj());
        auto s = CreateMemoryStream();
        Mgr()->SaveToStream(TGemraFileFilter(), {}, {}, nullptr, s.Get());
        // The bytes are copied out, because the stream ends with this block.
        bytes = *MemoryStreamBytes(s.Get());
    }
    // A second document, so what the edit sees comes from the saved bytes alone and not from state
    // left in the first one.
    CDocument doc(nullptr, nullptr, nullptr, 1);
    doc.CreateCadManager(nullptr);
    CCadManager* m = doc.GetCadManager();
    {
        auto s = CreateMemoryStream(bytes);
        ASSERT_EQ(m->LoadFromStream(TGemraFileFilter(), {}, {}, nullptr, s.Get()), gcLOAD_OK);
    }
    // Finds the first hatch in drawing order. It is called again after each step, because Apply,
    // Undo and Redo can each replace the object.
    auto hatchOf = [m] {
        CCadEntity* e = m->FirstEntityObjByType(EWalkClass::Hatch);
        return e ? static_cast<CEntityHatch*>(e) : nullptr;
    };
    CEntityHatch* loaded = hatchOf();
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->IsAssociative());
    const gcUNIQUEID boundary = loaded->GetPathID(0);
    const uint32_t flags = loaded->GetPathFlags(0);
    const int vertices = loaded->GetPathVertexCount(0);
    ASSERT_EQ(flags, 1u);
    ASSERT_EQ(vertices, 4);
    CEntityGroup* group = loaded->GetEntityGroup();
    ASSERT_NE(group, nullptr);
    const int position = group->GetEntityPosition(loaded);
    // Used only for comparison: the replacement must sit directly before the same entity.
    const CCadEntity* next = loaded->NextInOrder();
    ASSERT_NE(next, nullptr);
    double x0, y0, x1, y1;
    ASSERT_TRUE(loaded->GetExtents(x0, y0, x1, y1));

    m->UnselectAllEntity();
    m->SelectOneEntity(loaded);
    THatchEntityEditDlg edit(nullptr, true, &doc);
    edit.edScalingFactor->setText(QStringLiteral("3"));
    ASSERT_TRUE(edit.Apply());
    CEntityHatch* now = hatchOf();
    ASSERT_NE(now, nullptr); // a new hatch, maybe at the freed one's address
    EXPECT_DOUBLE_EQ(now->GetACADBrushSymbolScaling(), 3.0);
    EXPECT_TRUE(now->IsAssociative());
    ASSERT_EQ(now->GetPathCount(), 1);
    EXPECT_EQ(now->GetPathID(0), boundary);
    EXPECT_EQ(now->GetPathFlags(0), flags);
    EXPECT_EQ(now->GetPathVertexCount(0), vertices); // drawn where it was
    double a0, b0, a1, b1;
    ASSERT_TRUE(now->GetExtents(a0, b0, a1, b1));
    EXPECT_DOUBLE_EQ(a0, x0);
    EXPECT_DOUBLE_EQ(b1, y1);
    EXPECT_EQ(now->GetTag(), 77);
    EXPECT_TRUE(now->IsNoDelete());
    // The group itself is not rebuilt, so its pointer stays comparable; the new hatch takes the
    // old one's place at the same position.
    EXPECT_EQ(now->GetEntityGroup(), group);
    EXPECT_EQ(group->GetEntityPosition(now), position);
    EXPECT_EQ(now->NextInOrder(), next);

    doc.Undo();
    CEntityHatch* back = hatchOf();
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsAssociative());
    EXPECT_DOUBLE_EQ(back->GetACADBrushSymbolScaling(), 1.0);
    EXPECT_EQ(back->GetPathFlags(0), flags);
    EXPECT_EQ(back->GetEntityGroup(), group);
    // Redo has to restore the links to the group and the boundary too, not just the new scale.
    doc.Redo();
    now = hatchOf();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->IsAssociative());
    EXPECT_EQ(now->GetTag(), 77);
    EXPECT_EQ(now->GetEntityGroup(), group);
}

namespace {
// Dark pixels of a label's picture inside a rectangle.
int InkIn(const QLabel* label, const QRect& r)
{
    const QImage img = label->pixmap().toImage();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.valid(x, y) && qGray(img.pixel(x, y)) < 128;
    return n;
}
} // namespace

TEST_F(Hatch, ChooserPreviewFillsTheSampleAsThePressedModeSays)
{
    THatchSetupDlg dlg(nullptr, true);
    THatchRegistryRef reg;
    const HHATCHPATTERN zeta = reg->FindPattern(QStringLiteral("ZETA"), nullptr);
    // Rows follow the sorted texts, so the row is found by comparing pattern handles.
    for (int i = 0; i < dlg.HatchesListBox->count(); ++i)
        if (dlg.ItemPattern(i) == zeta)
            dlg.HatchesListBox->setCurrentRow(i);
    ASSERT_EQ(dlg.ItemPattern(dlg.HatchesListBox->currentRow()), zeta);
    // The sample's squares, A [0,100]², B [50,150]x[0,100], C [20,80]x[50,150], y up, fitted into
    // the picture: the zone of A alone and the zone all three share, inside their outlines.
    const QSize size = dlg.imgPreview->size();
    // The three squares together span 0 to 150 both ways, centred on 75; the 8 pixels leave a
    // margin of 4 on each side.
    const double f = (std::min(size.width(), size.height()) - 8) / 150.0;
    auto zone = [&](double x0, double y0, double x1, double y1) {
        auto px = [&](double x, double y) {
            return QPoint(int(size.width() / 2.0 + (x - 75) * f), int(size.height() / 2.0 - (y - 75) * f));
        };
        // y grows upwards in the sample and downwards in the picture, so the top left pixel comes
        // from x0 and y1.
        return QRect(px(x0, y1), px(x1, y0)).normalized();
    };
    // Both zones stay 5 units or more away from each square's edges, so an outline is not counted
    // as pattern ink. B starts at x 50 and C at y 50, which keeps the first zone in A alone.
    const QRect aOnly = zone(5, 5, 45, 45), allThree = zone(55, 55, 75, 95);
    const struct {
        int mode;
        bool aOnly, allThree;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, true}, {4, true, true}, {5, true, false}};
    for (const auto& c : cases) {
        dlg.ModeButtons[c.mode]->click();
        dlg.btnPreview->click();
        ASSERT_FALSE(dlg.imgPreview->pixmap().isNull());
        EXPECT_EQ(InkIn(dlg.imgPreview, aOnly) > 0, c.aOnly) << c.mode;
        EXPECT_EQ(InkIn(dlg.imgPreview, allThree) > 0, c.allThree) << c.mode;
    }
}

TEST_F(Hatch, DialogPreviewDrawsThePatternInsideTheBoundaryOrSaysWhatIsWrong)
{
    THatchEntityEditDlg dlg(nullptr, false, m_Doc.get());
    ChoosePattern(dlg.frmSelBrushSymbol, QStringLiteral("ZETA"));
    // Without a boundary the preview fails with a box, just as Apply would, and leaves the picture
    // empty.
    dlg.btnPreview->click(); // no boundary yet
    EXPECT_EQ(m_Boxes.size(), 1);
    EXPECT_TRUE(dlg.imgPreview->pixmap().isNull());
    EXPECT_TRUE(Hatches().empty());
    dlg.AddEntity(Square(0, 0));
    dlg.edScalingFactor->setText(QStringLiteral("2"));
    dlg.btnPreview->click();
    ASSERT_FALSE(dlg.imgPreview->pixmap().isNull());
    // The square fills the picture's height, centred: lines inside, nothing beside it.
    const QSize size = dlg.imgPreview->size();
    // The same margin of 4 pixels above and below; the square's sides follow from the picture's
    // height because the picture is wider than it is high.
    const int side = size.height() - 8, left = (size.width() - side) / 2;
    // The rectangle is inset by 3 pixels to leave out the outline. A single line one pixel wide
    // gives at most side - 6 dark pixels, so more than side means that the pattern repeats.
    EXPECT_GT(InkIn(dlg.imgPreview, QRect(left + 3, 7, side - 6, side - 6)), side);
    EXPECT_EQ(InkIn(dlg.imgPreview, QRect(0, 0, left - 2, size.height())), 0);
    // The preview makes nothing.
    EXPECT_TRUE(Hatches().empty());
    // The undo list may not exist yet, which counts as no steps.
    EXPECT_EQ(m_Doc->GetUndoList() ? m_Doc->GetUndoList()->GetUndoCount() : 0u, 0u);
}

TEST_F(Hatch, PickingBoundariesFromTheRunningDialogKeepsItOpen)
{
    // Run modally as the drawing tool runs it; the picks hide it and it comes back, still modal.
    CEntityPLine* square = Square(0, 0);
    THatchEntityEditDlg dlg(nullptr, false, m_Doc.get());
    TScriptedInOut io;
    io.Entities = {square->GetEUID()};
    dlg.SetInOutManager(&io);
    bool visibleAfter = false, running = false;
    // Queued before exec, so it runs inside the modal loop, as a real click would.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.btnAddClick();
        // Queued from within the pick, so it runs only when control returns to the loop of exec.
        // Had the pick ended that loop, running would still be false at the checks below.
        QTimer::singleShot(0, &dlg, [&] {
            running = true; // the modal run did not end with the pick
            // Noted before reject, which hides the dialog and ends exec.
            visibleAfter = dlg.isVisible();
            dlg.reject();
        });
    });
    dlg.exec();
    EXPECT_TRUE(running);
    EXPECT_TRUE(visibleAfter);
    EXPECT_EQ(dlg.lbBoundaryEntities->count(), 1);
}
