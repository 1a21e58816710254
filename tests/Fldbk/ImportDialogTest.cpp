// The choice of driver, model and job, as a user makes it.

#include "modules/Fldbk/FldbkImportDialog.h"
#include "modules/Fldbk/FldbkMessages.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

struct DialogParts {
    QComboBox* driver;
    QComboBox* model;
    QLineEdit* file;
    QCheckBox* download;
    QPushButton* ok;
};

DialogParts Parts(TFldbkImportDialog& d)
{
    return {d.findChild<QComboBox*>("cbDriver"), d.findChild<QComboBox*>("cbModel"), d.findChild<QLineEdit*>("edFile"),
            d.findChild<QCheckBox*>("chkDownload"), d.findChild<QPushButton*>("btnOk")};
}

// A drivers' folder with the GSI driver and the test driver.
QString DriverFolder()
{
    const QString dir = TestHome() + "/drivers";
    QDir().mkpath(dir);
    QFile::copy(TestBinDir() + "/DRD/tsdrvOrvikB.drd", dir + "/tsdrvOrvikB.drd");
    QFile::copy(QStringLiteral(TEST_PLUGIN_DIR "/testdrv.drd"), dir + "/testdrv.drd");
    return dir;
}

} // namespace

TEST(FldbkImportDialog, ListsDriversModelsAndOffersTheInstrumentOnlyWithAControlForm)
{
    FldbkSetLang(TestBinDir() + "/Lang", 1033);
    const QString ini = TestHome() + "/Config/Fldbk.ini";
    QFile::remove(ini);
    TFldbkImportDialog d(DriverFolder(), ini);
    const DialogParts p = Parts(d);
    ASSERT_TRUE(p.driver && p.model && p.file && p.download && p.ok);
    ASSERT_TRUE(d.HasDrivers());
    // by the description the driver gives, in that order; by file name when it gives none
    ASSERT_EQ(p.driver->count(), 2);
    EXPECT_EQ(p.driver->itemText(0), "Orvik GSI instruments: GSI field books and known points, GeoCOM control");
    EXPECT_EQ(p.driver->itemData(0, Qt::ToolTipRole).toString(), "tsdrvOrvikB.drd");
    EXPECT_EQ(p.driver->itemText(1), "testdrv");
    p.driver->setCurrentIndex(1);

    // the test driver: only its second model has a control form
    EXPECT_EQ(p.model->count(), 3);
    EXPECT_TRUE(p.download->isHidden());
    p.model->setCurrentIndex(1);
    EXPECT_FALSE(p.download->isHidden());
    EXPECT_FALSE(p.ok->isEnabled()) << "neither a file nor the instrument chosen";
    p.download->setChecked(true);
    EXPECT_TRUE(p.ok->isEnabled());
    EXPECT_FALSE(p.file->isEnabled());
    p.model->setCurrentIndex(2);
    EXPECT_FALSE(p.download->isChecked()) << "a model without a control form cannot download";

    // the GSI driver: its fifteen models by name, every one with a control form
    p.driver->setCurrentIndex(0);
    ASSERT_EQ(p.model->count(), 15);
    EXPECT_EQ(p.model->itemText(2), "Orvik GSI (series 3)");
    EXPECT_FALSE(p.download->isHidden());
    p.model->setCurrentIndex(2);
    p.file->setText(TestDataDir() + "/gsi/station_job.gsi");
    ASSERT_TRUE(p.ok->isEnabled());
    const TFldbkImportChoice c = d.Choice();
    EXPECT_TRUE(c.driverPath.endsWith("/tsdrvOrvikB.drd"));
    EXPECT_EQ(c.modelIndex, 2);
    EXPECT_FALSE(c.download);
    EXPECT_EQ(c.file, TestDataDir() + "/gsi/station_job.gsi");
    d.accept();

    // the last choices come back
    TIniFile saved(ini);
    EXPECT_EQ(saved.ReadString("DataRecLoad", "Driver"), "tsdrvOrvikB");
    EXPECT_EQ(saved.ReadInteger("DataRecLoad", "Model", -1), 2);
    EXPECT_EQ(saved.ReadString("DataRecLoad", "Folder"), QFileInfo(c.file).absolutePath());
    TFldbkImportDialog again(DriverFolder(), ini);
    EXPECT_TRUE(Parts(again).driver->currentData().toString().endsWith("/tsdrvOrvikB.drd"));
    EXPECT_EQ(Parts(again).model->currentIndex(), 2);
}

TEST(FldbkImportDialog, SaysSoWithoutDrivers)
{
    const QString empty = TestHome() + "/nodrivers";
    QDir().mkpath(empty);
    TFldbkImportDialog d(empty, TestHome() + "/Config/Fldbk.ini");
    EXPECT_FALSE(d.HasDrivers());
    EXPECT_FALSE(Parts(d).ok->isEnabled());
}

TEST(FldbkImportDialog, FilePatternsBecomeTheFilter)
{
    FldbkSetLang(TestBinDir() + "/Lang", 1033);
    EXPECT_EQ(TFldbkImportDialog::PatternFilter("GSI", "*.gsi;*.GSI;*.txt"), "GSI (*.gsi *.GSI *.txt);;All files (*)");
    EXPECT_EQ(TFldbkImportDialog::PatternFilter("X", ""), "All files (*)");
}

// A model whose description wraps to a second line, chosen in the open dialog: the dialog grows
// to show all of it (a word-wrapped text does not make the layout's minimum taller), and keeps
// its width.
TEST(FldbkImportDialog, GrowsToShowAModelDescriptionOfTwoLines)
{
    FldbkSetLang(TestBinDir() + "/Lang", 1040);
    const QString ini = TestHome() + "/Config/Fldbk.ini";
    QFile::remove(ini);
    TFldbkImportDialog d(DriverFolder(), ini);
    const DialogParts p = Parts(d);
    auto* text = d.findChild<QLabel*>("lbModelText");
    ASSERT_TRUE(p.driver && p.model && p.download && text);
    const int orvik = p.driver->findText("Strumenti Orvik GSI", Qt::MatchStartsWith);
    const int test = p.driver->findText("testdrv");
    ASSERT_GE(orvik, 0);
    ASSERT_GE(test, 0);
    // opened on a driver whose models say little and have no control form
    p.driver->setCurrentIndex(test);
    d.show();
    QApplication::processEvents();
    const int width = d.width();
    ASSERT_TRUE(p.download->isHidden());

    p.driver->setCurrentIndex(orvik);
    const int series1 = p.model->findText("serie 1", Qt::MatchContains);
    ASSERT_GE(series1, 0);
    p.model->setCurrentIndex(series1);
    QApplication::processEvents();
    ASSERT_FALSE(p.download->isHidden());
    const QFontMetrics metrics(text->font());
    ASSERT_GT(text->heightForWidth(text->width()), metrics.lineSpacing()) << "the description wraps";
    EXPECT_GE(text->height(), text->heightForWidth(text->width())) << qPrintable(text->text());
    const QRect shown = QRect(text->mapTo(&d, QPoint(0, 0)), text->size());
    EXPECT_TRUE(d.rect().contains(shown)) << "the description lies inside the dialog";
    const QRect box = QRect(p.download->mapTo(&d, QPoint(0, 0)), p.download->size());
    EXPECT_TRUE(d.rect().contains(box));
    EXPECT_FALSE(shown.intersects(box)) << "the check box below it is not drawn over it";
    EXPECT_GE(d.width(), width) << "the dialog does not grow narrower";

    // back to a model of one line: the dialog does not shrink under the user
    const int height = d.height();
    p.driver->setCurrentIndex(test);
    QApplication::processEvents();
    EXPECT_EQ(d.height(), height);
    EXPECT_GE(d.width(), width);
    d.close();
    FldbkSetLang(TestBinDir() + "/Lang", 1033);
}
