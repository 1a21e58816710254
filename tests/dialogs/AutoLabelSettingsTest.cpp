/*
 * Saves label settings to an ini file, loads them back, then loads from an ini file that does not
 * hold them to get the defaults. Last, it changes the program-wide settings and asks for a label
 * through the document hook, which must be installed first and is cleared at the end because it is
 * global.
 */
#include "dialogs/AutoLabelSettings.h"
#include "document/DocumentHooks.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

TEST(AutoLabelSettings, MissingKeysGiveTheDefaultsAndTextsSurviveTheirLineBreaks)
{
    const QString path = TestHome() + QStringLiteral("/autolabel.ini");
    TAutoLabelSettings s;
    s.Text = QStringLiteral("[Codice]\n[Quota] 100%");
    s.Enabled = false;
    s.Size = 0.0035;
    s.DeltaX = 1.25;
    s.DeltaY = -2;
    s.AutoTypologies = true;
    {
        TIniFile ini(path);
        s.Save(ini);
        ASSERT_TRUE(ini.UpdateFile());
        // The line break is stored as %10 to keep the text on one ini line, while the plain
        // percent sign stays as it is.
        EXPECT_EQ(ini.ReadString(QStringLiteral("LABEL_POINT_AUTO"), QStringLiteral("TEXT")),
                  QStringLiteral("[Codice]%10[Quota] 100%"));
    }
    TAutoLabelSettings back;
    back.Load(TIniFile(path));
    EXPECT_EQ(back.Text, s.Text);
    EXPECT_FALSE(back.Enabled);
    EXPECT_DOUBLE_EQ(back.Size, 0.0035);
    EXPECT_DOUBLE_EQ(back.DeltaX, 1.25);
    EXPECT_DOUBLE_EQ(back.DeltaY, -2);
    EXPECT_TRUE(back.AutoTypologies);

    // back still holds the loaded values, so Load has to reset the keys it does not find.
    back.Load(TIniFile(TestHome() + QStringLiteral("/none.ini")));
    EXPECT_EQ(back.Text, QStringLiteral("[Codice]"));
    EXPECT_TRUE(back.Enabled);
    EXPECT_DOUBLE_EQ(back.Size, 0.002);
    EXPECT_FALSE(back.AutoTypologies);

    // The documents read the program's settings through their hook.
    InstallAutoLabelHook();
    GetAutoLabelSettings().Enabled = false;
    TAutoLabel label;
    EXPECT_FALSE(DocumentHooks().AutoLabel(label));
    GetAutoLabelSettings().SetDefaults();
    EXPECT_TRUE(DocumentHooks().AutoLabel(label));
    EXPECT_EQ(label.Text, QStringLiteral("[Codice]"));
    DocumentHooks().AutoLabel = nullptr;
}
