// The main window's command vocabulary: rows, controls, shortcuts, tags and their texts.

#include "tests/mainwindow/MainWindowFixture.h"

#include "mainwindow/MainCommandTable.h"
#include "app/core/LangSupport.h"
#include "tests/support/TestEnv.h"

#include <QAction>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

#include <map>

namespace {

// Checks the main window's command table against the live window and the language files. The rows
// from MainCommandRows are looked up by name in the window built by the fixture, and the control
// named by a row must exist there as an object. Further tests sample shortcuts, tags and checkable
// states, then compare texts on actions with the loaded language strings. MessageIds collects the
// ids of a message file, so that the ids used by rows can be looked for in both languages.
QSet<int> MessageIds(const QString& file)
{
    QFile f(file);
    QSet<int> ids;
    // An unreadable file gives an empty set, the same result as a file without ids, so the caller
    // has to test for emptiness.
    if (!f.open(QIODevice::ReadOnly))
        return ids;
    // The id must start the line and end at a tab: "20159", a tab and a text give 20159, while a
    // line of another shape is skipped.
    const QRegularExpression line(QStringLiteral("^(\\d+)\\t"));
    while (!f.atEnd()) {
        const auto m = line.match(QString::fromUtf8(f.readLine()));
        if (m.hasMatch())
            ids.insert(m.captured(1).toInt());
    }
    return ids;
}

} // namespace

TEST_F(MainWindowTest, TheTableHoldsTheDesignedRowsAndEveryControlExists)
{
    const auto rows = MainCommandRows();
    // The fixed indexes used further down rely on this size, so a mismatch ends the test here.
    ASSERT_EQ(rows.size(), 260u);
    TMainForm& w = Window();
    // the field-book module's command comes on top when the module is beside the program
    EXPECT_EQ(w.RegistrationCount(), 260 + (w.GetCommandId("xmq.fldbk.datarec.load") > 0 ? 1 : 0));
    // One name per id and one id per name, though an id may bind more than one control.
    std::map<std::string, int32_t> ids;
    std::map<int32_t, std::string> names;
    for (const TMainCommandRow& r : rows) {
        SCOPED_TRACE(r.Name);
        // emplace keeps the entry already there, so a repeated name is compared with the id of its
        // first row.
        auto [i, newName] = ids.emplace(r.Name, r.Id);
        EXPECT_EQ(i->second, r.Id);
        auto [n, newId] = names.emplace(r.Id, r.Name);
        EXPECT_EQ(n->second, r.Name);
        EXPECT_EQ(w.GetCommandId(QString::fromLatin1(r.Name)), r.Id);
        // A row may have an empty control name; then only its name and id are checked.
        const QString control = QString::fromLatin1(r.Control);
        if (!control.isEmpty())
            EXPECT_NE(w.findChild<QObject*>(control), nullptr) << control.toStdString();
    }
    // 260 rows less the three repeats leave 257 distinct names.
    EXPECT_EQ(ids.size(), 257u); // three ids come back as the project pane's second bindings
    EXPECT_EQ(QString::fromLatin1(rows.front().Name), QStringLiteral("file.new"));
    // The index counts from zero, so this is the 57th row; a row added or moved before it breaks
    // the check.
    EXPECT_EQ(rows[56].Id, 2042); // registered first in the edit group
}

TEST_F(MainWindowTest, DesignedShortcutsAndTags)
{
    TMainForm& w = Window();
    const std::pair<const char*, const char*> keys[] = {
        {"ActionNewFile", "Ctrl+N"},          {"ActionOpenFile", "Ctrl+O"},
        {"ActionSaveFile", "Ctrl+S"},         {"ActionRedo", "Ctrl+Shift+Z"},
        {"ActionDeleteSel", "Del"},           {"ActionViewParams", "F4"},
        {"CadActionTrackerView", "F12"},      {"ActionESCAPE", "Esc"},
        {"ActionTINManager", "Ctrl+Shift+T"}, {"ActionImagesManager", "Ctrl+Shift+I"},
        {"ActionSelOnlyLabels", "Shift+F1"}};
    // The text is parsed into a QKeySequence, so keys are compared and not spellings.
    for (const auto& [action, key] : keys)
        EXPECT_EQ(w.Action(QString::fromLatin1(action))->shortcut(), QKeySequence(QString::fromLatin1(key))) << action;
    EXPECT_EQ(w.Action(QStringLiteral("CadActionFitAll"))->property("tag").toInt(), 64);
    EXPECT_EQ(w.Action(QStringLiteral("ActionCQMAuto5"))->property("tag").toInt(), 128);
    EXPECT_EQ(w.Action(QStringLiteral("CadActionShowAirView"))->property("tag").toInt(), 128);
    // A missing property also converts to 0, so this passes whether the tag is zero or was not set
    // at all.
    EXPECT_EQ(w.Action(QStringLiteral("ActionNewFile"))->property("tag").toInt(), 0);
    // Toggles show their checked state; the hatch tool and snap reset do not.
    EXPECT_TRUE(w.Action(QStringLiteral("CadActionMMSel"))->isCheckable());
    EXPECT_TRUE(w.Action(QStringLiteral("ActionTRGShade"))->isCheckable());
    EXPECT_FALSE(w.Action(QStringLiteral("CadActionMMHatch"))->isCheckable());
    EXPECT_FALSE(w.Action(QStringLiteral("CadActionSnapAllOff"))->isCheckable());
}

TEST_F(MainWindowTest, EveryTextIdIsInBothMessageFiles)
{
    const QSet<int> ita = MessageIds(TestBinDir() + QStringLiteral("/Lang/BrevantSuite.ITA"));
    const QSet<int> eng = MessageIds(TestBinDir() + QStringLiteral("/Lang/BrevantSuite.ENG"));
    // Stops at once when the Italian file can't be read, instead of failing for each id below.
    ASSERT_FALSE(ita.isEmpty());
    QList<int> wanted;
    for (const TMainCommandRow& r : MainCommandRows()) {
        if (r.CaptionId > 0)
            wanted << r.CaptionId;
        if (r.HintId > 0)
            wanted << r.HintId;
    }
    // Ids listed by hand, checked in addition to those the rows carry.
    wanted << 20381 << 22400 << 22402 << 22403 << 22404 << 22406 << 22500 << 22510 << 22600 << 22651 << 20220 << 1006
           << 1012 << 1101 << 10003 << 10004 << 10005 << 22231 << 22232 << 22233 << 22900;
    // 21 numbers less the two left out add 19 ids.
    for (int id = 202000; id <= 202020; ++id)
        if (id != 202011 && id != 202012)
            wanted << id;
    for (int id : wanted) {
        EXPECT_TRUE(ita.contains(id)) << id;
        EXPECT_TRUE(eng.contains(id)) << id;
    }
}

TEST_F(MainWindowTest, LanguageTextsReplaceTheDesignedCaptions)
{
    TMainForm& w = Window();
    // The expected text comes from the language loaded at the time, so the check isn't tied to one
    // translation.
    EXPECT_EQ(w.Action(QStringLiteral("ActionNewFile"))->text(), LoadLangString(20159));
    EXPECT_EQ(w.Action(QStringLiteral("ActionNewFile"))->toolTip(), LoadLangString(20160));
    // Composed rows: a trailing "..." on the caption, the hint from the caption.
    EXPECT_EQ(w.Action(QStringLiteral("ActionTINManager"))->text(), LoadLangString(102042) + QStringLiteral("..."));
    EXPECT_EQ(w.Action(QStringLiteral("ActionTINManager"))->toolTip(),
              w.Action(QStringLiteral("ActionTINManager"))->text());
    EXPECT_EQ(w.Action(QStringLiteral("ActionTranslateTINs"))->toolTip(),
              QString(LoadLangString(20385)).remove(QStringLiteral("...")));
    // Rows without an id keep their designed caption.
    EXPECT_EQ(w.Action(QStringLiteral("ActionRototraslazione3D"))->text(), QStringLiteral("Rototraslazione 3D..."));
    EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("btnTileVertically"))->toolTip(), LoadLangString(20276));
}
