/*
 * Checks how the column layout travels between the ini file, the header table and the window. A
 * layout is loaded over a table of defaults, so whatever the file lacks or gets wrong keeps its
 * default value. The window tests change columns through the header and then load the file into a
 * fresh table to see what was saved. The chooser is tested on a table of its own, and a last test
 * checks the message files for the texts these windows use.
 */
#include "tests/pointlist/PointListFixture.h"

#include "platform/ini/IniFile.h"
#include "survey/pointlist/FormModificaElencoPunti.h"
#include "tests/support/TestEnv.h"

#include <QHeaderView>
#include <QListWidget>
#include <QSet>
#include <QTest>
#include <QToolButton>

namespace {
// Reduces a table to its column ids in order, so two layouts can be compared for order alone.
std::vector<int> Ids(const TPtListHeaderTable& t)
{
    std::vector<int> v;
    for (const SPtListHeader& h : t)
        v.push_back(h.Id);
    return v;
}

// Writes a layout section: the version and the keys given.
QString WriteLayout(const QString& version, const std::vector<std::pair<int, QString>>& keys)
{
    const QString path = PtListLayoutPath();
    // Starts from no file, so keys written by an earlier case can't leak into this one.
    QFile::remove(path);
    TIniFile ini(path);
    // A null version writes no version key at all, which differs from writing an empty one.
    if (!version.isNull())
        ini.WriteString(QStringLiteral("PtList"), QStringLiteral("version"), version);
    for (const auto& [k, v] : keys)
        ini.WriteString(QStringLiteral("PtList"), QString::number(k), v);
    return path;
}
} // namespace

TEST_F(PointListTest, LayoutFileLoadsWhatItCanAndSkipsTheRest)
{
    const std::vector<int> defaults = Ids(DefaultPtListHeaders());
    // A key is a place in the table and its value is id, visible flag and width. Most cases write
    // key 2 for id 100, which already sits at place 2, so the order stays as it was and just the
    // flag or the width can differ. Rejected values leave id 100 at its defaults, visible and 100
    // wide.
    struct SCase {
        const char* what;
        QString version;
        std::vector<std::pair<int, QString>> keys;
        std::vector<int> ids; // expected order
        int checkId, visible, width;
    } cases[] = {
        {"no file", QString(), {}, defaults, 0, 1, 70},
        {"another version", "HDRVER0099", {{5, "0,1,70"}, {0, "100,0,3"}}, defaults, 100, 1, 100},
        {"width 3 raised to 8", "HDRVER0100", {{2, "100,1,3"}}, defaults, 100, 1, 8},
        {"width 99999 kept", "HDRVER0100", {{2, "100,1,99999"}}, defaults, 100, 1, 99999},
        {"short value", "HDRVER0100", {{2, "100,0"}}, defaults, 100, 1, 100},
        {"not a number", "HDRVER0100", {{2, "100,x,40"}, {3, "-200,1,40"}}, defaults, 100, 1, 100},
        {"unknown id", "HDRVER0100", {{2, "777,0,40"}}, defaults, 100, 1, 100},
        {"hidden", "HDRVER0100", {{2, "100,0,60"}}, defaults, 100, 0, 60},
    };
    for (const SCase& c : cases) {
        if (c.version.isNull())
            QFile::remove(PtListLayoutPath());
        else
            WriteLayout(c.version, c.keys);
        TPtListHeaderTable t = DefaultPtListHeaders();
        LoadPtListLayout(t, PtListLayoutPath());
        EXPECT_EQ(Ids(t), c.ids) << c.what;
        // Looks the column up by id, since its place is one of the things a layout may change.
        const SPtListHeader& h = t[size_t(FindPtListHeader(t, c.checkId))];
        EXPECT_EQ(h.Visible, c.visible) << c.what;
        EXPECT_EQ(h.Width, c.width) << c.what;
        // Whatever the file held, Position must run 0, 1, 2 and so on without gaps or repeats.
        for (int i = 0; i < PtListColumnCount; ++i)
            EXPECT_EQ(t[size_t(i)].Position, i) << c.what;
    }
}

TEST_F(PointListTest, AKeyMovesItsColumnByExchangeAndSavingWritesItBack)
{
    // One key is enough to change two places: id 0 goes to place 5, and the column it displaces
    // must go somewhere.
    WriteLayout(QStringLiteral("HDRVER0100"), {{5, QStringLiteral("0,1,70")}});
    TPtListHeaderTable t = DefaultPtListHeaders();
    LoadPtListLayout(t, PtListLayoutPath());
    EXPECT_EQ(t[5].Id, 0);
    EXPECT_EQ(t[0].Id, 301); // the entry that was at place 5 took the row number's old place
    ASSERT_TRUE(SavePtListLayout(t, PtListLayoutPath()));
    const TIniFile ini(PtListLayoutPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("PtList"), QStringLiteral("version")), QStringLiteral("HDRVER0100"));
    // Saving writes columns the loaded file never mentioned: 301 appears with its new place as the
    // key and its default flag and width.
    EXPECT_EQ(ini.ReadString(QStringLiteral("PtList"), QStringLiteral("0")), QStringLiteral("301,1,100"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("PtList"), QStringLiteral("5")), QStringLiteral("0,1,70"));
    // Loads over fresh defaults, so the order can come from the saved file alone.
    TPtListHeaderTable back = DefaultPtListHeaders();
    LoadPtListLayout(back, PtListLayoutPath());
    EXPECT_EQ(Ids(back), Ids(t));
}

TEST_F(PointListTest, WindowColumnsFollowTheLayoutAndEveryColumnMayBeHidden)
{
    MakePoints(3);
    std::vector<std::pair<int, QString>> keys;
    // Keeps each column at its own place and turns it off, which leaves the model without columns
    // but with its three rows.
    for (int i = 0; i < PtListColumnCount; ++i)
        keys.push_back({i, QStringLiteral("%1,0,50").arg(DefaultPtListHeaders()[size_t(i)].Id)});
    WriteLayout(QStringLiteral("HDRVER0100"), keys);
    Open();
    EXPECT_EQ(m_Form->Model()->columnCount(), 0);
    EXPECT_EQ(m_Form->Model()->rowCount(), 3);
    EXPECT_EQ(m_Form->SortGlyphColumn(), -1);
    m_Form->SortByColumn(0); // no column: nothing
    EXPECT_EQ(m_Form->GetSortColumnId(), -1);

    // Both the file and the shared table go back to the defaults, so neither can keep the columns
    // hidden when they are rebuilt.
    QFile::remove(PtListLayoutPath());
    PtListHeaders() = DefaultPtListHeaders();
    m_Form->BuildColumns();
    ASSERT_EQ(m_Form->Model()->columnCount(), 17);
    EXPECT_EQ(m_Form->Grid()->header()->sectionSize(Column(pcIcons)), 112);
}

TEST_F(PointListTest, AResizedWidthIsSavedWhenTheResizeEnds)
{
    MakePoints(2);
    Open();
    // Changes the width as a drag in progress would; the file must not appear until the mouse
    // button is released over the header.
    m_Form->Grid()->header()->resizeSection(Column(pcName), 150);
    EXPECT_FALSE(QFile::exists(PtListLayoutPath())); // not at every move
    QTest::mouseRelease(m_Form->Grid()->header()->viewport(), Qt::LeftButton);
    TPtListHeaderTable t = DefaultPtListHeaders();
    LoadPtListLayout(t, PtListLayoutPath());
    EXPECT_EQ(t[size_t(FindPtListHeader(t, pcName))].Width, 150);
}

TEST_F(PointListTest, AHeaderDragOrdersTheVisibleColumnsAndKeepsTheHiddenAfterThem)
{
    MakePoints(2);
    TPtListHeaderTable& t = PtListHeaders();
    t[size_t(FindPtListHeader(t, pcFB900))].Visible = 0;
    t[size_t(FindPtListHeader(t, pcFB1000))].Visible = 0;
    // Written before the window opens, so that the file and the shared table agree on the two
    // hidden columns.
    SavePtListLayout(t, PtListLayoutPath());
    Open();
    QHeaderView* h = m_Form->Grid()->header();
    // moveSection takes visual places; the model column serves as one here because no section has
    // been moved yet.
    h->moveSection(Column(pcZ), 0); // Z to the front
    // Lets work queued by the move run before the model and the table are read.
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_Form->Model()->ColumnId(0), pcZ);
    const TPtListHeaderTable& now = PtListHeaders();
    // Fifteen columns are visible and take places 0 to 14, so the two hidden ones end at 15 and 16
    // in their former order.
    EXPECT_EQ(now[0].Id, pcZ);
    EXPECT_EQ(now[15].Id, pcFB900);
    EXPECT_EQ(now[16].Id, pcFB1000);
    TPtListHeaderTable saved = DefaultPtListHeaders();
    LoadPtListLayout(saved, PtListLayoutPath());
    EXPECT_EQ(Ids(saved), Ids(now));
}

TEST_F(PointListTest, ChooserMovesChecksAndConfirmsOrCancels)
{
    TPtListHeaderTable t = DefaultPtListHeaders();
    {
        TFormModificaElencoPunti f(nullptr, t.data(), PtListColumnCount);
        f.show();
        // nothing selected: both buttons off
        f.ckLIST->setCurrentRow(-1);
        f.UpdateButtons();
        EXPECT_FALSE(f.sbUP->isEnabled());
        EXPECT_FALSE(f.sbDOWN->isEnabled());
        // The first row has nowhere to go up and the last one, 16, nowhere to go down, so one
        // button is off at either end.
        f.ckLIST->setCurrentRow(0);
        f.UpdateButtons();
        EXPECT_FALSE(f.sbUP->isEnabled());
        EXPECT_TRUE(f.sbDOWN->isEnabled());
        f.ckLIST->setCurrentRow(16);
        f.UpdateButtons();
        EXPECT_TRUE(f.sbUP->isEnabled());
        EXPECT_FALSE(f.sbDOWN->isEnabled());
        // code (row 2) to the top, Y unchecked, then cancel: nothing changes
        f.ckLIST->setCurrentRow(2);
        // Two moves take the code column from row 2 to row 0. Just rows 0 to 2 shift, so row 5 is
        // still Y when it is unchecked.
        f.MoveUp();
        f.MoveUp();
        f.ckLIST->item(5)->setCheckState(Qt::Unchecked);
        f.reject();
    }
    EXPECT_EQ(Ids(t), Ids(DefaultPtListHeaders()));
    {
        TFormModificaElencoPunti f(nullptr, t.data(), PtListColumnCount);
        f.ckLIST->setCurrentRow(2);
        f.MoveUp();
        f.MoveUp();
        EXPECT_EQ(f.ckLIST->currentRow(), 0);
        f.ckLIST->item(5)->setCheckState(Qt::Unchecked); // Y
        f.accept();
    }
    // The new order is read from the Position values, so the table is sorted by them before places
    // 0 and 1 are checked.
    SortPtListHeadersByPosition(t);
    EXPECT_EQ(t[0].Id, pcCode);
    EXPECT_EQ(t[1].Id, pcRow);
    EXPECT_EQ(t[size_t(FindPtListHeader(t, pcY))].Visible, 0);
}

// Every text the point list, its chooser and the colour picker ask for is in both message files.
TEST(PointListTexts, EveryIdIsInBothMessageFiles)
{
    // Single ids come first; the loops below add the ranges, both ends included.
    std::vector<int> ids = {816,   1400,  1401,  3101,  98000,
                            98001, 98002, 98003, 98005, 98006,
                            98007, 98008, 98009, 98023, PtListMsgBadCoordinate,
                            PtListMsgCodeInUse, PtListMsgNoCode};
    for (int id = 821; id <= 837; ++id)
        ids.push_back(id);
    for (int id = 21807; id <= 21813; ++id)
        ids.push_back(id);
    for (int id = 63000; id <= 63003; ++id)
        ids.push_back(id);
    for (int id = 53000; id <= 53006; ++id)
        ids.push_back(id);
    for (const char* ext : {"ITA", "ENG"}) {
        const QString text =
            QString::fromUtf8(ReadWholeFile(TestBinDir() + QStringLiteral("/Lang/BrevantSuite.") + ext));
        QSet<int> present;
        // A message line is the id, a tab and the text. Lines that start with # or have no tab are
        // passed over.
        for (const QString& line : text.split(u'\n'))
            if (!line.startsWith(u'#') && line.contains(u'\t'))
                present.insert(line.section(u'\t', 0, 0).toInt());
        for (int id : ids)
            EXPECT_TRUE(present.contains(id)) << ext << " " << id;
    }
}
