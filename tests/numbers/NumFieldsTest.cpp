/*
 * Drives number fields that tie a variable to an edit box, through a chain that transfers them
 * together in either direction. Loading writes the variables into the boxes as text, and reading
 * back parses a box the user changed but returns the loaded value for one left alone. A box that
 * cannot be read makes the transfer report failure while the other fields still go through.
 * Selecting the form starts listening for user edits and unselecting stops it, without disturbing
 * the dialog's own connections. Units and decimals come from the installed manager, so the tests
 * set it up before they transfer.
 */
#include "platform/numbers/CBrvAngle.h"
#include "platform/numbers/CBrvArea.h"
#include "platform/numbers/CBrvDist.h"
#include "platform/numbers/CBrvInteger.h"
#include "platform/numbers/CBrvLineThick.h"
#include "platform/numbers/CBrvNoManager.h"
#include "platform/numbers/CBrvReal.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

namespace {

// Compares the bytes because == fails both ways here: a NaN never equals itself, and -0.0 equals
// 0.0 although the sign bit differs.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A dialog with edit boxes and a chain of fields over them, under a fresh number manager.
class NumFields : public ::testing::Test {
protected:
    void SetUp() override { SetBrvNoManager(&m_Manager); }
    void TearDown() override
    {
        // The chain may be gone already, as one test deletes it. The test's local variables have
        // ended by now while the fields were built on their addresses, so nothing here may
        // transfer.
        if (m_Chain)
            m_Chain->UnselectForm();
        m_Chain.reset();
        SetBrvNoManager(nullptr);
    }
    QLineEdit* Edit(const char* name)
    {
        // The form owns the box as its Qt parent, so no test deletes one.
        auto* e = new QLineEdit(&m_Form);
        e->setObjectName(name);
        return e;
    }
    CBrvNoManager m_Manager;
    QDialog m_Form;
    std::unique_ptr<CBrvNoBaseObj> m_Chain = std::make_unique<CBrvNoBaseObj>();
};

} // namespace

TEST_F(NumFields, UntouchedBoxesGiveBackTheLoadedValuesBitExact)
{
    // These values hold more than their boxes show: 1234.567890123456 appears as 1234.568, so
    // parsing the text again would lose digits.
    double east = 1234.567890123456, north = UNDEFINED_REAL, elev = DIFFERING_REAL, angle = 1.2345678901234;
    double scale = 1.0 / 3, thick = 0.00025000000000000001, area = 1234.56789,
           nan = std::numeric_limits<double>::quiet_NaN();
    double size = -0.0;
    int count = 42;
    // Copied before the variables are overwritten; back[] below must keep the same order, as the
    // two are compared by index.
    const double loaded[] = {east, north, elev, angle, scale, thick, area, nan, size};
    m_Chain->Add(new CBrvDist(Edit("ptEST"), &east, NUM_KIND_EAST));
    m_Chain->Add(new CBrvDist(Edit("ptNORD"), &north, 7, NUM_KIND_NORTH));
    m_Chain->Add(new CBrvDist(Edit("ptQUOTA"), &elev, NUM_KIND_ELEVATION));
    m_Chain->Add(new CBrvAngle(Edit("ptSymAng"), &angle));
    m_Chain->Add(new CBrvReal(Edit("scale"), &scale, 7));
    m_Chain->Add(new CBrvLineThick(Edit("LineThick"), &thick));
    m_Chain->Add(new CBrvArea(Edit("area"), &area));
    m_Chain->Add(new CBrvReal(Edit("nan"), &nan));
    m_Chain->Add(new CBrvDist(Edit("size"), &size, NUM_KIND_SIZE));
    m_Chain->Add(new CBrvInteger(Edit("count"), &count));
    ASSERT_TRUE(m_Chain->SelectForm(&m_Form));
    m_Chain->Transfer(NUMOBJ_TO_CONTROLS);

    EXPECT_EQ(m_Form.findChild<QLineEdit*>("ptEST")->text(), "1234.568");
    // The undefined, differing and NaN values have no number text to parse, so their exact bits
    // can return only from what the field kept at loading.
    EXPECT_EQ(m_Form.findChild<QLineEdit*>("ptNORD")->text(), "---");
    EXPECT_EQ(m_Form.findChild<QLineEdit*>("scale")->text(), "0.3333333");
    EXPECT_EQ(m_Form.findChild<QLineEdit*>("LineThick")->text(), "0.250");

    // the program writes other values meanwhile; the boxes were not touched
    east = north = elev = angle = scale = thick = area = nan = size = 0.5;
    count = 0;
    ASSERT_TRUE(m_Chain->Transfer(NUMOBJ_FROM_CONTROLS));
    const double back[] = {east, north, elev, angle, scale, thick, area, nan, size};
    for (size_t i = 0; i < std::size(loaded); ++i)
        EXPECT_TRUE(SameBits(back[i], loaded[i])) << "field " << i;
    EXPECT_EQ(count, 42);
}

TEST_F(NumFields, EditedBoxesAreReadInTheirUnits)
{
    double east = 0, thick = 0.0001, angle = 0, area = 0;
    int level = 0;
    // Set before the first transfer, so that the boxes are filled and read in the same units.
    m_Manager.SetAngleUnit(NUM_ANGLE_GON);
    m_Manager.SetUnitSystem(NUM_SYSTEM_IMPERIAL);
    m_Manager.SetDistValue(NUM_SYSTEM_IMPERIAL, NUM_KIND_EAST, NUM_UNIT_US_SURVEY_FOOT);
    QLineEdit* edEast = Edit("east");
    QLineEdit* edThick = Edit("thick");
    QLineEdit* edAngle = Edit("angle");
    QLineEdit* edArea = Edit("area");
    QLineEdit* edLevel = Edit("level");
    m_Chain->Add(new CBrvDist(edEast, &east, NUM_KIND_EAST));
    m_Chain->Add(new CBrvLineThick(edThick, &thick));
    m_Chain->Add(new CBrvAngle(edAngle, &angle));
    m_Chain->Add(new CBrvArea(edArea, &area));
    m_Chain->Add(new CBrvInteger(edLevel, &level));
    m_Chain->SelectForm(&m_Form);
    m_Chain->Transfer(NUMOBJ_TO_CONTROLS);

    edEast->setText("3937");
    // The typed unit decides, even with the imperial system active.
    edThick->setText("0.4mm");
    edAngle->setText("50");
    // One square foot, 0.3048 * 0.3048 = 0.09290304 square metres. The survey foot chosen for east
    // does not affect the area.
    edArea->setText("1");
    // Spaces around an integer are accepted.
    edLevel->setText(" -3 ");
    ASSERT_TRUE(m_Chain->Transfer(NUMOBJ_FROM_CONTROLS));
    EXPECT_DOUBLE_EQ(east, 1200.0);
    EXPECT_DOUBLE_EQ(thick, 0.0004);
    EXPECT_DOUBLE_EQ(angle, PIGRE / 4);
    EXPECT_DOUBLE_EQ(area, 0.3048 * 0.3048);
    EXPECT_EQ(level, -3);

    edEast->setText("");
    ASSERT_TRUE(m_Chain->Transfer(NUMOBJ_FROM_CONTROLS));
    EXPECT_EQ(east, UNDEFINED_REAL) << "a blank box is the undefined real";
}

TEST_F(NumFields, BoxesThatDoNotReadAreRefusedAndKeepTheirValues)
{
    double east = 10, north = 20;
    int level = 3;
    QLineEdit* edEast = Edit("east");
    QLineEdit* edNorth = Edit("north");
    QLineEdit* edLevel = Edit("level");
    m_Chain->Add(new CBrvDist(edEast, &east, NUM_KIND_EAST));
    // Add returns the field it was given, which lets the test compare it with FirstRefused later.
    CBrvNoBaseObj* northField = m_Chain->Add(new CBrvDist(edNorth, &north, NUM_KIND_NORTH));
    CBrvNoBaseObj* levelField = m_Chain->Add(new CBrvInteger(edLevel, &level));
    m_Chain->SelectForm(&m_Form);
    m_Chain->Transfer(NUMOBJ_TO_CONTROLS);

    edEast->setText("11.5");
    // Two commas cannot form a number, and a blank integer box is refused too: an int has no
    // undefined value to stand for blank, as a real has.
    edNorth->setText("12,5,1");
    edLevel->setText("");
    EXPECT_FALSE(m_Chain->Transfer(NUMOBJ_FROM_CONTROLS));
    EXPECT_EQ(east, 11.5) << "the good box is still read";
    EXPECT_EQ(north, 20);
    EXPECT_EQ(level, 3);
    // North and level both fail; north is reported because it comes first in the chain.
    EXPECT_EQ(m_Chain->FirstRefused(), northField);

    // With north readable, the next transfer must report level instead, so the refused field is
    // worked out afresh and not kept from the last attempt.
    edNorth->setText("21");
    edLevel->setText("2.5");
    EXPECT_FALSE(m_Chain->Transfer(NUMOBJ_FROM_CONTROLS));
    EXPECT_EQ(north, 21);
    EXPECT_EQ(m_Chain->FirstRefused(), levelField);
}

TEST_F(NumFields, ChangeHandlersSeeUserEditsOnly)
{
    double dist = 5;
    int calls = 0;
    QLineEdit* ed = Edit("PASSO");
    CBrvNoBaseObj* field = m_Chain->Add(new CBrvDist(ed, &dist));
    // The handler reads the box back while the user is still typing, so it also runs on unfinished
    // texts such as "7.".
    field->SetOnChange([&](CBrvNoBaseObj& f) {
        ++calls;
        f.TransferField(NUMOBJ_FROM_CONTROLS);
    });
    m_Chain->SelectForm(&m_Form);
    m_Chain->Transfer(NUMOBJ_TO_CONTROLS);
    EXPECT_EQ(ed->text(), "5.000");
    // Filling the box from the program changes its text but is not a user edit, so it must not
    // reach the handler.
    EXPECT_EQ(calls, 0);

    ed->clear();
    QTest::keyClicks(ed, "7.25");
    // One call per typed character of "7.25"; clear() before it adds none.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(dist, 7.25);
    // Qt drops this flag when setText is called, so it shows that reading the field did not write
    // the box again.
    EXPECT_TRUE(ed->isModified());

    m_Chain->UnselectForm();
    QTest::keyClicks(ed, "1");
    EXPECT_EQ(calls, 4) << "an unselected chain does not listen";
}

TEST_F(NumFields, UnselectingLeavesTheDialogsOwnHandlersConnected)
{
    double dist = 5;
    QLineEdit* ed = Edit("PASSO");
    int dialogEdits = 0, dialogChanges = 0;
    // Connected directly by the dialog, outside the chain. Unbinding that dropped every connection
    // of the box would silence these as well.
    QObject::connect(ed, &QLineEdit::textEdited, &m_Form, [&] { ++dialogEdits; });
    QObject::connect(ed, &QLineEdit::textChanged, &m_Form, [&] { ++dialogChanges; });
    m_Chain->Add(new CBrvDist(ed, &dist));
    m_Chain->SelectForm(&m_Form);
    m_Chain->SelectForm(&m_Form); // selecting again rebinds, it does not unhook the dialog
    m_Chain->UnselectForm();
    QTest::keyClicks(ed, "12");
    EXPECT_EQ(dialogEdits, 2);
    EXPECT_EQ(dialogChanges, 2);

    // Deleting the chain unbinds too.
    m_Chain.reset();
    // The dialog's handler must still count this key after the fields are gone.
    QTest::keyClicks(ed, "3");
    EXPECT_EQ(dialogEdits, 3);
}

TEST_F(NumFields, DecimalsFollowTheManagerUnlessGiven)
{
    double a = 2.0, b = 2.0;
    QLineEdit* edA = Edit("a");
    QLineEdit* edB = Edit("b");
    m_Chain->Add(new CBrvDist(edA, &a));
    // The third argument fixes this field at one decimal, whatever the manager says.
    m_Chain->Add(new CBrvDist(edB, &b, 1, NUM_KIND_DISTANCE));
    // Changed after the fields were built, so the decimals must be looked up at the transfer. No
    // form is selected here either: the transfer works on the boxes given to the constructors.
    m_Manager.SetDistDecimals(5);
    m_Chain->Transfer(NUMOBJ_TO_CONTROLS);
    EXPECT_EQ(edA->text(), "2.00000");
    EXPECT_EQ(edB->text(), "2.0");
}
