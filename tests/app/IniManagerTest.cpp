/*
 * Checks the program's one ini manager against a real file in the configuration folder: the
 * defaults with the file absent, then values written and read back through the same object, then
 * an erased section.
 */
#include "tests/app/AppTestEnv.h"

#include "app/core/IniManager.h"

#include <QFileInfo>

TEST_F(AppFolderTest, OneIniManagerOnTheMainIniFileOfTheConfigurationFolder)
{
    TIniManager* ini = GetIniManager();
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(GetIniManager(), ini);
    EXPECT_EQ(ini->Name(), "IniFileManager");
    EXPECT_EQ(ini->FileName(), GetAppFolder(10100) + "BrevantSuite.ini");

    QFile::remove(ini->FileName());
    EXPECT_EQ(ini->GetIniString("SFONDO", "Nome", "def"), "def");
    EXPECT_EQ(ini->GetIniInteger("SFONDO", "Tollerance", 50), 50);
    EXPECT_TRUE(ini->GetIniBoolean("GUIDA", "FILMATI_AUTO", true));
    EXPECT_EQ(ini->GetIniNumber("GRAFICA", "Scala", -1e100), -1e100);

    EXPECT_TRUE(ini->SetIniInteger("SFONDO", "BGColor", 16777215));
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so a stored text rounded to a few digits would
    // fail the exact comparison below.
    EXPECT_TRUE(ini->SetIniNumber("GRAFICA", "Scala", 0.1 + 0.2, 6, 0, 4096));
    EXPECT_TRUE(ini->SetIniString("Export", "Folder", "/tmp/a b"));
    EXPECT_TRUE(QFileInfo::exists(ini->FileName()));
    // Written as SFONDO/BGColor and read in lower case: section and key match without regard to
    // case.
    EXPECT_EQ(ini->GetIniInteger("sfondo", "bgcolor", 0), 16777215);
    EXPECT_EQ(ini->GetIniNumber("GRAFICA", "Scala", 0), 0.1 + 0.2) << "a real must read back unchanged";
    EXPECT_TRUE(ini->EraseSection("Export"));
    EXPECT_EQ(ini->GetIniString("Export", "Folder", "none"), "none");
    QFile::remove(ini->FileName());
}
