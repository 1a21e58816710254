// The choice of driver, model and job, as a user makes it.

#include "modules/Fldbk/FldbkImportDialog.h"
#include "modules/Fldbk/FldbkMessages.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
