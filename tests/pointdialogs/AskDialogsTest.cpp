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

namespace {
void Type(QLineEdit* e, const QString& text)
{
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
}

double Dist(const QLineEdit* e)
{
    return _Str2DoubleW(e->text(), 1);
}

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
    EXPECT_NEAR(_Str2DoubleW(dlg.DimLato->text(), -1), 10, 1e-9);
    Type(dlg.DimLato, QStringLiteral("5"));
    EXPECT_NEAR(_Str2DoubleW(dlg.Raggio->text(), -1), 5, 1e-9);
    dlg.NumLati->setText(QStringLiteral("2")); // below 3: made 3
    emit dlg.NumLati->textEdited(dlg.NumLati->text());
    EXPECT_EQ(dlg.NumLati->text(), QStringLiteral("3"));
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
    TFormCoordEx dlg(nullptr, &p);
    dlg.show();
    EXPECT_NEAR(p.Distance, std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(p.Angle, std::acos(-1.0) / 4, 1e-9);
    EXPECT_NEAR(Dist(dlg.Distanza), std::sqrt(200.0), 1e-3);
    EXPECT_TRUE(dlg.rbAngolo->isChecked());
    EXPECT_FALSE(dlg.PoloX->isEnabled());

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
    EXPECT_NEAR(p.X, 2, 1e-9);
    EXPECT_NEAR(p.Y, 10, 1e-9);
    EXPECT_NEAR(Dist(dlg.DestX), 2, 1e-3);
    EXPECT_NEAR(Dist(dlg.DeltaY), 10, 1e-3);

    // angle mode: typing the destination derives the square offset and the distance
    dlg.rbAngolo->setChecked(true);
    Type(dlg.Squadro, QStringLiteral("0"));
    Type(dlg.DestX, QStringLiteral("2"));
    Type(dlg.DestY, QStringLiteral("10"));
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
    EXPECT_EQ(p.X, -1e100);
}

TEST_F(AskDialogs, DocumentTakesTheDestinationOnlyOnOk)
{
    InstallCoordExDialog();
    for (bool ok : {false, true}) {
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
        EXPECT_NEAR(x, ok ? 4 : 1, 1e-9);
        EXPECT_EQ(y, 2);
    }
}
