// The cut and join dialogs on a real document: what they list and select, which controls they
// enable, the picks through a scripted input, and the values they hand to the command.
#include "app/core/LangSupport.h"
#include "dialogs/FormTagliaFigure.h"
#include "dialogs/FormUnisciPLine.h"
#include "platform/cadengine/EntityArc.h"
#include "platform/ui/MessageBox.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/ScriptedInOut.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

// Shared ground for both dialogs: a real document, helpers that read the list and the selection as
// plain vectors, and message boxes that are recorded and answered with IDOK, so that no test waits
// for a user.
class CutJoinDialogsTest : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // The hook captures this fixture, so the previous one is kept and put back in TearDown;
        // otherwise a later message box would call into a destroyed object.
        m_OldHook = SetMsgBoxHook([this](const QString& text, const QString&, unsigned) {
            boxes << text;
            return IDOK;
        });
    }
    void TearDown() override { SetMsgBoxHook(m_OldHook); }
    // A half circle of radius 5 about the origin, through (5, 0), (0, 5) and (-5, 0).
    CEntityArc* Arc()
    {
        auto* arc = new CEntityArc(Mgr());
        SVertex a, b, c;
        a.X = 5, a.Y = 0;
        b.X = 0, b.Y = 5;
        c.X = -5, c.Y = 0;
        arc->MakeBy_3Point(a, b, c, false, false);
        arc->AutoCreateEUID();
        return arc;
    }
    std::vector<CCadEntity*> Selected() const
    {
        std::vector<CCadEntity*> out;
        for (CCadEntity* e = Mgr()->FirstSelectEntityObj(); e; e = Mgr()->NextSelectEntityObj(e))
            out.push_back(e);
        return out;
    }
    // Reads the list by row, so comparing it with a vector checks the order as well as the
    // content.
    std::vector<CCadEntity*> Listed(const TFormTagliaFigure& d) const
    {
        std::vector<CCadEntity*> out;
        for (int i = 0; i < d.ListedCount(); ++i)
            out.push_back(d.ListedEntity(i));
        return out;
    }
    QStringList boxes;
    TMsgBoxHook m_OldHook;
};

TEST_F(CutJoinDialogsTest, CutListHoldsOnlyTheSelectedLinesAndArcsAndIsTheSelection)
{
    CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
    CEntityPoint* pt = NewPoint(1, 1);
    CEntityArc* arc = Arc();
    CEntityPLine* ring = NewPLine({{0, 0}, {1, 0}, {1, 1}}, true);
    for (CCadEntity* e : std::vector<CCadEntity*>{pt, a, arc, ring})
        e->SetSelected(true, false);
    TFormTagliaFigure d;
    // Handing over the manager fills the list from the selection and also unselects what the list
    // does not take, here the point.
    d.SetCadManager(Mgr());
    const std::vector<CCadEntity*> want{a, arc, ring};
    EXPECT_EQ(Listed(d), want);
    EXPECT_EQ(Selected(), want);
    EXPECT_FALSE(pt->ISSelected());
    // Each row's text starts with its kind: 483 for the open polyline, 485 for the arc, 482 for
    // the closed one. The closed one's text ends with its number of vertices, 3.
    EXPECT_TRUE(d.ListaFigure->item(0)->text().startsWith(LoadLangString(483)));
    EXPECT_TRUE(d.ListaFigure->item(1)->text().startsWith(LoadLangString(485)));
    EXPECT_TRUE(d.ListaFigure->item(2)->text().startsWith(LoadLangString(482)));
    EXPECT_TRUE(d.ListaFigure->item(2)->text().endsWith(FormatLangString(488, 3)));
}

TEST_F(CutJoinDialogsTest, ControlsFollowTheModeTheListAndTheReference)
{
    CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
    CEntityPLine* ref = NewPLine({{5, -5}, {5, 5}});
    a->SetSelected(true, false);
    TScriptedInOut io;
    TFormTagliaFigure d;
    d.SetInOut(&io);
    d.SetCadManager(Mgr());
    // The dialog opens on the intersections, where a filled list is enough for OK. Remove needs a
    // current row, while removing everything needs only a list that is not empty.
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_FALSE(d.btnPickRef->isEnabled());
    EXPECT_FALSE(d.btnRemove->isEnabled());
    EXPECT_TRUE(d.btnRemoveAll->isEnabled());
    EXPECT_FALSE(d.QuotaFissa->isEnabled());
    // Cutting by a reference makes OK wait until a reference is picked, even though the list is
    // filled.
    d.rbRiferimento->setChecked(true);
    EXPECT_FALSE(d.btnOk->isEnabled());
    EXPECT_TRUE(d.btnPickRef->isEnabled());
    // A listed entity is refused as reference (490); the other becomes it.
    io.Entities = {a->GetEUID(), ref->GetEUID()};
    d.PickReference();
    EXPECT_EQ(boxes, QStringList{LoadLangString(490)});
    EXPECT_EQ(d.GetReference(), nullptr);
    d.PickReference();
    EXPECT_EQ(d.GetReference(), ref);
    // The accepted reference is selected in the drawing along with the listed figures, so for now
    // the selection is more than the list.
    EXPECT_TRUE(ref->ISSelected());
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_TRUE(d.MemoRiferimento->toPlainText().contains(LoadLangString(483)));
    // A cancelled pick leaves it as it was.
    d.PickReference();
    // The two scripted entities are used up by now, which is what makes the third pick a cancelled
    // one.
    EXPECT_EQ(d.GetReference(), ref);
    // Back to the intersections: no cutting entity is handed on.
    d.rbIntersezioni->setChecked(true);
    d.btnOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The mode at the time of OK decides: a reference was picked earlier, yet null is handed on.
    EXPECT_EQ(d.GetCuttingEntity(), nullptr);
    EXPECT_FALSE(ref->ISSelected()); // the selection is again the list
    d.ListaFigure->setCurrentRow(0);
    EXPECT_TRUE(d.btnRemove->isEnabled());
    // Taking a row out also unselects its entity in the drawing, and the emptied list disables the
    // button that removes all.
    d.RemoveChosen();
    EXPECT_EQ(d.ListedCount(), 0);
    EXPECT_FALSE(a->ISSelected());
    EXPECT_FALSE(d.btnRemoveAll->isEnabled());
}

TEST_F(CutJoinDialogsTest, AddingAppendsNewFiguresAndWarnsForListedOnes)
{
    CEntityPLine* a = NewPLine({{0, 0}, {10, 0}});
    CEntityPLine* b = NewPLine({{0, 5}, {10, 5}});
    CEntityPoint* pt = NewPoint(3, 3);
    a->SetSelected(true, false);
    TScriptedInOut io;
    // One entity for each pick, in this order: one already listed brings warning 491, the point is
    // passed over without a box, and the new polyline is appended and selected.
    io.Entities = {a->GetEUID(), pt->GetEUID(), b->GetEUID()};
    TFormTagliaFigure d;
    d.SetInOut(&io);
    d.SetCadManager(Mgr());
    d.AddByPick();
    EXPECT_EQ(boxes, QStringList{LoadLangString(491)});
    d.AddByPick(); // a point: ignored
    d.AddByPick();
    EXPECT_EQ(Listed(d), (std::vector<CCadEntity*>{a, b}));
    EXPECT_TRUE(b->ISSelected());
    // Each attempt prompts, including the two that add nothing.
    EXPECT_EQ(io.Prompts.size(), 3);
    EXPECT_EQ(io.Prompts[0], LoadLangString(486));
    d.RemoveAll();
    EXPECT_TRUE(Selected().empty());
}

TEST_F(CutJoinDialogsTest, FixedElevationReadsAsANumberOrIsRefused)
{
    struct Case {
        QString Text;
        bool Accepted;
        double Want;
    };
    // Comma and dot both serve as the decimal sign, so "12,5" and "12.5" give 12.5. An empty text
    // counts as 0, while letters are refused with one message.
    const Case cases[] = {{QStringLiteral("12,5"), true, 12.5}, {QStringLiteral("12.5"), true, 12.5},
                          {QString(), true, 0}, {QStringLiteral("abc"), false, 0}};
    for (const Case& c : cases) {
        // The recorded messages pile up over the loop, so they are cleared for the count of one
        // below.
        boxes.clear();
        TFormTagliaFigure d;
        d.SetCadManager(Mgr());
        d.rbQuotaFissa->setChecked(true);
        EXPECT_TRUE(d.QuotaFissa->isEnabled());
        d.QuotaFissa->setText(c.Text);
        d.btnOk->click();
        // A new dialog's result is not Accepted, so a refused click on OK leaves it that way.
        EXPECT_EQ(d.result() == QDialog::Accepted, c.Accepted) << c.Text.toStdString();
        if (c.Accepted)
            EXPECT_DOUBLE_EQ(d.GetFixedElevation(), c.Want);
        else
            EXPECT_EQ(boxes.size(), 1);
    }
}

TEST_F(CutJoinDialogsTest, JoinDialogShowsItsTextsAndOptions)
{
    TFormUnisciPLine d;
    // The caller supplies this line, with the number of polylines already filled in; the test
    // looks for that 3 in the label.
    d.SetInfo(FormatLangString(550, 3));
    EXPECT_EQ(d.windowTitle(), LoadLangString(89000));
    EXPECT_EQ(d.cbChiudi->text(), LoadLangString(89003));
    EXPECT_EQ(d.cbEntitaOriginali->text(), LoadLangString(89004));
    EXPECT_EQ(d.cbSelOrder->text(), LoadLangString(89005));
    EXPECT_TRUE(d.Info->text().contains(QLatin1Char('3')));
    EXPECT_TRUE(d.btnOk->isDefault());
}
