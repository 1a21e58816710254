// The regular-polygon and extended coordinate dialogs of the document's questions.
#include "tests/pointdialogs/PointDialogsFixture.h"

#include "dialogs/FormCoordEx.h"
#include "dialogs/FormRayRPoligon.h"
#include "document/DocumentAsk.h"
#include "platform/numbers/NumConvert.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {
// Types with key events because setText() does not emit textEdited, the signal sent for a user's
// edits. The box is first emptied with Delete, so the dialog's handlers see an empty field and
// then the text growing by one character at a time.
void Type(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

// Reads a length as the dialog shows it. The shown text is rounded, so checks through it allow
// 1e-3 where the record itself is held to 1e-9.
double Dist(const QLineEdit* e)
{
    return _Str2DoubleW(e->text(), 1);
}

// Builds a record with its pole at (px, py). DX and DY are derived from the two points so that the
// record starts out consistent; distance and angle are left for the dialog to work out.
TFormCoordExParams Params(CDocument* doc, double px, double py, double x, double y)
{
    TFormCoordExParams p;
    p.Document = doc;
    p.RefX = px;
    p.RefY = py;
    p.X = x;
    p.Y = y;
    p.DX = x - px;
    p.DY = y - py;
    return p;
}
} // namespace

using AskDialogs = PointDialogsTest;

TEST_F(AskDialogs, RegularPolygonKeepsSideAndRadiusTogether)
{
    TFormRayRPoligon dlg;
    dlg.SetValues(6, 10);
    // A side is 2 * radius * sin(pi / sides). For six sides the sine is one half, so side and
    // radius are equal: 10 and 10, then 5 and 5 below.
    EXPECT_NEAR(_Str2DoubleW(dlg.DimLato->text(), -1), 10, 1e-9);
    Type(dlg.DimLato, QStringLiteral("5"));
    EXPECT_NEAR(_Str2DoubleW(dlg.Raggio->text(), -1), 5, 1e-9);
    dlg.NumLati->setText(QStringLiteral("2")); // below 3: made 3
    // setText() does not send this signal, so it is emitted by hand to start the correction.
    emit dlg.NumLati->textEdited(dlg.NumLati->text());
    EXPECT_EQ(dlg.NumLati->text(), QStringLiteral("3"));
    // Changing the number of sides keeps the radius and recomputes the side: 2 * 5 * sin(60°) is
    // about 8.66.
    EXPECT_NEAR(_Str2DoubleW(dlg.DimLato->text(), -1), 2 * 5 * std::sin(std::acos(-1.0) / 3), 1e-3);
    int sides = 0;
    double radius = 0;
    ASSERT_TRUE(dlg.GetValues(sides, radius));
    EXPECT_EQ(sides, 3);
    EXPECT_NEAR(radius, 5, 1e-9);
    dlg.Raggio->setText(QStringLiteral("abc"));
    EXPECT_FALSE(dlg.GetValues(sides, radius));
}

TEST_F(AskDialogs, CoordExOpensWithDistanceAndAngleFromThePole)
{
    TFormCoordExParams p = Params(m_Doc.get(), 0, 0, 10, 10);
    // The dialog works on the caller's record through this pointer and writes to it as fields
    // change, so the record must outlive the dialog.
    TFormCoordEx dlg(nullptr, &p);
    dlg.show();
    EXPECT_NEAR(p.Distance, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(p.Angle, std::acos(-1.0) / 4, 1e-9);
    EXPECT_NEAR(Dist(dlg.Distanza), std::sqrt(200.0), 1e-3);
    EXPECT_TRUE(dlg.rbAngolo->isChecked());
    EXPECT_FALSE(dlg.PoloX->isEnabled());

    // A coordinate of 1e50 is too large to measure from, and distance and angle come out as 0
    // instead of huge numbers.
    TFormCoordExParams far = Params(m_Doc.get(), 0, 0, 1e50, 0);
    TFormCoordEx undefinedDest(nullptr, &far);
    EXPECT_EQ(far.Distance, 0);
    EXPECT_EQ(far.Angle, 0);
}

TEST_F(AskDialogs, CoordExFieldsFollowEachOther)
{
    TFormCoordExParams p = Params(m_Doc.get(), 0, 0, 0, 0);
    TFormCoordEx dlg(nullptr, &p);
    dlg.show();
    // square mode: distance 10, angle 0, square 2 gives (2, 10)
    dlg.rbSquadro->setChecked(true);
    Type(dlg.Distanza, QStringLiteral("10"));
    Type(dlg.Squadro, QStringLiteral("2"));
    // Angle 0 points along Y: the distance of 10 goes to Y, and the square offset of 2 goes across
    // it, to X.
    EXPECT_NEAR(p.X, 2, 1e-9);
    EXPECT_NEAR(p.Y, 10, 1e-9);
    EXPECT_NEAR(Dist(dlg.DestX), 2, 1e-3);
    EXPECT_NEAR(Dist(dlg.DeltaY), 10, 1e-3);

    // angle mode: typing the destination derives the square offset and the distance
    dlg.rbAngolo->setChecked(true);
    Type(dlg.Squadro, QStringLiteral("0"));
    Type(dlg.DestX, QStringLiteral("2"));
    Type(dlg.DestY, QStringLiteral("10"));
    // The same split in reverse. The distance is the part along the base direction, 10, and not
    // the straight line to (2, 10), which would be about 10.2.
    EXPECT_NEAR(p.SquareOffset, 2, 1e-9);
    EXPECT_NEAR(p.Distance, 10, 1e-9);
    EXPECT_NEAR(Dist(dlg.Squadro), 2, 1e-3);
    EXPECT_NEAR(Dist(dlg.Distanza), 10, 1e-3);

    // a point code fills the destination and stays; a coordinate typed afterwards empties it
    NewPoint(30, 40, 5, QStringLiteral("K7"));
    Type(dlg.Codice, QStringLiteral("K7"));
    EXPECT_EQ(p.X, 30);
    EXPECT_EQ(p.Z, 5);
    EXPECT_EQ(dlg.Codice->text(), QStringLiteral("K7"));
    EXPECT_NEAR(Dist(dlg.DeltaY), 40, 1e-3);
    Type(dlg.DestX, QStringLiteral("31"));
    EXPECT_TRUE(dlg.Codice->text().isEmpty());
    Type(dlg.Codice, QStringLiteral("NONE"));
    // A code that matches no point makes the destination undefined instead of leaving the old 31
    // in place.
    EXPECT_EQ(p.X, -1e100);
}

TEST_F(AskDialogs, DocumentTakesTheDestinationOnlyOnOk)
{
    InstallCoordExDialog();
    for (bool ok : {false, true}) {
        // The handler is set before the question is asked, because AskCoordinates() doesn't return
        // until the dialog closes. Both passes type the same change, so only the way of closing
        // differs.
        WhenModal([ok](QWidget* w) {
            auto* dlg = qobject_cast<TFormCoordEx*>(w);
            ASSERT_NE(dlg, nullptr);
            Type(dlg->DeltaX, QStringLiteral("3"));
            if (ok)
                dlg->accept();
            else
                dlg->reject();
        });
        double x = 1, y = 2, z = 3;
        EXPECT_EQ(m_Doc->AskCoordinates(x, y, z, true), ok);
        // The delta counts from the coordinates passed in: 1 + 3 = 4 on OK, and the old 1 on
        // cancel.
        EXPECT_NEAR(x, ok ? 4 : 1, 1e-9);
        EXPECT_EQ(y, 2);
    }
}

// Escape during a pick (the script has no answer) leaves the field the pick was for, and its
// value, as the user had typed them; every button that picks.
TEST_F(AskDialogs, CoordExCancelledPickKeepsWhatWasTyped)
{
    struct Case {
        const char* name;
        // Pointers to members let one loop drive every field with the button handler that belongs
        // to it.
        QLineEdit* TFormCoordEx::*box;
        void (TFormCoordEx::*pick)();
        const char* typed; // null: the field is not typed into (the pole)
    };
    const Case cases[] = {
        {"pole", &TFormCoordEx::PoloX, &TFormCoordEx::PickPole, nullptr},
        {"destination", &TFormCoordEx::DestX, &TFormCoordEx::PickDestination, "7"},
        {"delta x", &TFormCoordEx::DeltaX, &TFormCoordEx::Measure, "3"},
        {"delta z", &TFormCoordEx::DeltaZ, &TFormCoordEx::Measure, "1.5"},
        {"distance", &TFormCoordEx::Distanza, &TFormCoordEx::Measure, "12"},
        {"base angle", &TFormCoordEx::AngRif, &TFormCoordEx::Measure, "30"},
        {"angle", &TFormCoordEx::Angolo, &TFormCoordEx::Measure, "45"},
        {"square", &TFormCoordEx::Squadro, &TFormCoordEx::Measure, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFormCoordExParams p = Params(m_Doc.get(), 1, 2, 10, 10);
        TFormCoordEx dlg(nullptr, &p);
        dlg.show();
        dlg.activateWindow();
        // Keyboard focus needs an active window, and the box must hold the focus when the pick
        // starts.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        if (c.name == std::string("square"))
            dlg.rbSquadro->setChecked(true);
        QLineEdit* box = dlg.*c.box;
        box->setFocus();
        if (c.typed)
            Type(box, QString::fromLatin1(c.typed));
        const QString text = box->text();
        // Copied after typing, so it already contains what the typed value changed. The pick must
        // add nothing to that.
        const TFormCoordExParams before = p;
        // With its scripted answers emptied, the next pick finds none and ends as a cancel.
        m_InOut.Points.clear();
        m_InOut.Distances.clear();
        m_InOut.Angles.clear();
        (dlg.*c.pick)();
        // The dialog coming back shows its values again: the typed value, in the field's format.
        if (c.typed)
            EXPECT_DOUBLE_EQ(_Str2DoubleW(box->text(), NUM_KIND_DEFAULT), std::atof(c.typed))
                << box->text().toStdString();
        else
            EXPECT_EQ(box->text(), text);
        EXPECT_EQ(p.RefX, before.RefX);
        EXPECT_EQ(p.X, before.X);
        EXPECT_EQ(p.DX, before.DX);
        EXPECT_EQ(p.DZ, before.DZ);
        EXPECT_EQ(p.Distance, before.Distance);
        EXPECT_EQ(p.Angle, before.Angle);
        EXPECT_EQ(p.DialogBaseAngle, before.DialogBaseAngle);
        EXPECT_EQ(p.SquareOffset, before.SquareOffset);
        EXPECT_TRUE(dlg.isVisible());
    }
}
