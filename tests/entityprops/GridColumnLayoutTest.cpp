// The list grids' column layouts: the fixed-order and ordered forms read what they can of a file
// and write it back, the list dialogs keep their standalone and embedded layouts apart, and a
// layout that cannot be written does not persist.
#include "dialogs/GridColumnLayout.h"
#include "dialogs/entityprops/DlgEditEntityAttributes.h"
#include "dialogs/entityprops/FormEditPLineVertex.h"
#include "dialogs/entityprops/FormProperty.h"
#include "platform/cadengine/AttributesDB.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/VirtualTreeView.h"
#include "tests/document/DocTestFixture.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>

#include <vector>

namespace {
// The section of the standalone list. The list embedded in the property dialog uses
// EmbeddedAttribList in the same file.
const QString kSection = QStringLiteral("AttribList");

// The attribute list's columns.
std::vector<SGridHeaderDef> FixedTable()
{
    // The first three arguments are the column's id, its caption id and its default width. In the
    // file the key is the column's position and the value is "id,width", so the second column at
    // its default is 1=100,144.
    return {MakeGridHeader(0, 209801, 22, 'L'), MakeGridHeader(100, 209802, 144, 'L'),
            MakeGridHeader(200, 209803, 104, 'L'), MakeGridHeader(201, 209804, 318, 'L')};
}

std::vector<int> Widths(const std::vector<SGridHeaderDef>& t)
{
    std::vector<int> w;
    for (const SGridHeaderDef& h : t)
        w.push_back(h.Width);
    return w;
}

QString FreshFile(const QString& name)
{
    const QString path = TestHome() + QLatin1Char('/') + name;
    QFile::remove(path);
    return path;
}

// Adds to the file or overwrites in it: sections and keys not named here stay. Tests that need a
// clean start call FreshFile first. A failing ASSERT in here ends this helper, not the test that
// called it.
void WriteSection(const QString& path, const QString& section, const QString& version,
                  const std::vector<std::pair<int, QString>>& keys)
{
    TIniFile ini(path);
    ini.BeginUpdate();
    // A null string leaves the version key out altogether, which is how the "no version" case is
    // made.
    if (!version.isNull())
        ini.WriteString(section, QStringLiteral("version"), version);
    for (const auto& [k, v] : keys)
        ini.WriteString(section, QString::number(k), v);
    ASSERT_TRUE(ini.EndUpdate());
}
} // namespace

// In the fixed-order form a key applies only if its id is the one of the column at that position.
// Each key is judged alone, so a bad one costs only its own column.
TEST(GridColumnLayout, FixedOrderReadsWhatItCanAndKeepsDefaultsForTheRest)
{
    const std::vector<int> defaults = {22, 144, 104, 318};
    struct SCase {
        const char* what;
        QString version;
        std::vector<std::pair<int, QString>> keys;
        // The widths expected after loading, in column order.
        std::vector<int> widths;
    };
    const QString v = QStringLiteral("HDRVER0100");
    // Some cases traced: "0,3" gives 8, the minimum; key 2 with id 201 is dropped because position
    // 2 belongs to id 200; "200,1e2" is not read as 100. Key 4 lies past the four columns and is
    // ignored although its id 0 exists, so column 0 gets 40 from key 0.
    const std::vector<SCase> cases = {
        {"all keys", v, {{0, "0,30"}, {1, "100,150"}, {2, "200,90"}, {3, "201,400"}}, {30, 150, 90, 400}},
        {"width below 8 raised", v, {{0, "0,3"}}, {8, 144, 104, 318}},
        {"id of another column", v, {{2, "201,120"}}, defaults},
        {"third number ignored", v, {{1, "100,150,9"}}, {22, 150, 104, 318}},
        {"other version", QStringLiteral("HDRVER0101"), {{1, "100,150"}}, defaults},
        {"no version", QString(), {{1, "100,150"}}, defaults},
        {"one part", v, {{1, "100"}}, defaults},
        {"not numbers", v, {{1, "abc,150"}, {2, "200,1e2"}, {3, "201,"}}, defaults},
        {"negative", v, {{1, "-100,150"}, {2, "200,-5"}}, defaults},
        {"huge number", v, {{1, "100,99999999999999"}}, defaults},
        {"blanks around", v, {{1, " 100 , 77 "}}, {22, 77, 104, 318}},
        {"key beyond the columns", v, {{4, "0,50"}, {0, "0,40"}}, {40, 144, 104, 318}},
    };
    for (const SCase& c : cases) {
        // The cases share one file name, and WriteSection keeps old keys, so without a fresh file
        // one case would leak into the next.
        const QString path = FreshFile(QStringLiteral("fixed.ini"));
        WriteSection(path, kSection, c.version, c.keys);
        auto t = FixedTable();
        for (SGridHeaderDef& h : t)
            h.Width = 999; // what a previous read left: every read starts from the defaults
        LoadGridLayout(t.data(), int(t.size()), path, kSection);
        EXPECT_EQ(Widths(t), c.widths) << c.what;
    }
}

// The reader must get through damaged bytes without inventing widths: each column ends at its
// default or at 150, the one other width the readable lines contain.
TEST(GridColumnLayout, GarbageFilesLeaveTheDefaults)
{
    // The first array needs its length of 40, since its text starts with a zero byte and would
    // otherwise be taken as empty. In the second, the cut at 55 bytes keeps the first section
    // whole and ends just after the second [AttribList] header, so a reader may rightly find 150
    // there.
    const QByteArray garbage[] = {
        QByteArray("\0\1\2\xff\xfe[AttribList\nversion=HDRVER0100\n0=0,", 40),
        QByteArray("[AttribList]\nversion=HDRVER0100\n1=100,150\n[AttribList]\nversion=X\n").repeated(3).left(55),
        QByteArray(5000, '\xff'),
        QByteArray("[AttribList]\r\nversion==HDRVER0100\r\n1=100,,150\r\n2=,200,90\r\n"),
    };
    for (const QByteArray& bytes : garbage) {
        const QString path = WriteHomeFile(QStringLiteral("garbage.ini"), bytes);
        auto t = FixedTable();
        LoadGridLayout(t.data(), int(t.size()), path, kSection);
        for (const SGridHeaderDef& h : t)
            EXPECT_TRUE(h.Width == h.DefaultWidth || h.Width == 150) << bytes.toHex().left(40).constData();
    }
}

// Saving rewrites the version and the keys of the four columns and nothing else. The file is
// prepared with another section, a foreign version and a key 7 past the columns, to see which of
// them survive.
TEST(GridColumnLayout, FixedOrderRoundTripKeepsTheRestOfTheFile)
{
    const QString path = FreshFile(QStringLiteral("roundtrip.ini"));
    WriteSection(path, QStringLiteral("Other"), QStringLiteral("keep"), {{0, QStringLiteral("stay")}});
    WriteSection(path, kSection, QStringLiteral("HDRVER0101"), {{7, QStringLiteral("extra")}});
    auto t = FixedTable();
    t[1].Width = 3; // narrowed below the minimum: written as held, read back as 8
    t[3].Width = 500;
    ASSERT_TRUE(SaveGridLayout(t.data(), int(t.size()), path, kSection));

    // Opened only after the save, so it reads what is really on disk.
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("version")), QStringLiteral("HDRVER0100"));
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("0")), QStringLiteral("0,22"));
    // The minimum of 8 is applied when reading, not when writing, so the narrow width is stored as
    // it is.
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("1")), QStringLiteral("100,3"));
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("3")), QStringLiteral("201,500"));
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("7")), QStringLiteral("extra"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Other"), QStringLiteral("0")), QStringLiteral("stay"));

    auto back = FixedTable();
    LoadGridLayout(back.data(), int(back.size()), path, kSection);
    EXPECT_EQ(Widths(back), (std::vector<int>{22, 8, 104, 500}));
}

// In the ordered form the value is "id,visible,width" and the key is the place where that column
// should stand, so the file can reorder the columns as well as size them.
TEST(GridColumnLayout, OrderedFormMovesColumnsByIdAndRoundTrips)
{
    auto table = [] {
        std::vector<SOrderedGridHeaderDef> t;
        for (int i = 0; i < 6; ++i) {
            SOrderedGridHeaderDef h;
            // Only the common part is filled in. Visible keeps its own default, which is 1, as the
            // saved "10,1,3" further down shows.
            static_cast<SGridHeaderDef&>(h) = MakeGridHeader(i * 10, 800 + i, 50 + i, 'R');
            t.push_back(h);
        }
        return t;
    };
    auto ids = [](const std::vector<SOrderedGridHeaderDef>& t) {
        std::vector<int> v;
        for (const auto& h : t)
            v.push_back(h.Id);
        return v;
    };
    const QString path = FreshFile(QStringLiteral("ordered.ini"));
    const QString section = QStringLiteral("PtList");

    // Key 0 with id 50, visible, 60 wide: that column first; an id no column has changes nothing.
    WriteSection(path, section, QStringLiteral("HDRVER0100"), {{0, QStringLiteral("50,1,60")}, {1, QStringLiteral("77,0,40")}});
    auto t = table();
    LoadOrderedGridLayout(t.data(), int(t.size()), path, section);
    // The column is swapped into place, not inserted: id 50 goes to position 0 and id 0 takes the
    // position 5 it left, while those between stay put.
    EXPECT_EQ(ids(t), (std::vector<int>{50, 10, 20, 30, 40, 0}));
    EXPECT_EQ(t[0].Width, 60);
    EXPECT_EQ(t[0].Visible, 1);
    EXPECT_EQ(t[0].CaptionId, 805) << "the whole record moves";
    // Key 1 named the unknown id 77, so position 1 keeps its default of 51.
    EXPECT_EQ(t[1].Width, 51);

    // A layout of the user's: order, visibility and widths come back as they were.
    auto mine = table();
    // The ids now run 50, 40, 30, 20, 10, 0. The hidden column is therefore id 30, and the one
    // narrowed to 3 is id 10.
    std::reverse(mine.begin(), mine.end());
    mine[2].Visible = 0;
    mine[4].Width = 3;
    ASSERT_TRUE(SaveOrderedGridLayout(mine.data(), int(mine.size()), path, section));
    EXPECT_EQ(TIniFile(path).ReadString(section, QStringLiteral("4")), QStringLiteral("10,1,3"));
    auto back = table();
    LoadOrderedGridLayout(back.data(), int(back.size()), path, section);
    EXPECT_EQ(ids(back), ids(mine));
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].Visible, mine[i].Visible) << i;
        // As in the fixed form, the 3 is stored unchanged and comes back as 8.
        EXPECT_EQ(back[i].Width, std::max(mine[i].Width, 8)) << i;
    }

    // Garbage in some keys: the others still apply.
    WriteSection(path, section, QStringLiteral("HDRVER0100"),
                 {{0, QStringLiteral("10,1")}, {1, QStringLiteral("x,1,5")}, {2, QStringLiteral("0,1,-4")},
                  {3, QStringLiteral("0,0,44")}, {4, QString()}, {5, QStringLiteral("40,1,33")}});
    auto partial = table();
    LoadOrderedGridLayout(partial.data(), int(partial.size()), path, section);
    // Keys 0, 1, 2 and 4 are skipped for a missing part, a bad id, a negative width and no value.
    // Key 3 swaps id 0 with id 30, giving 30, 10, 20, 0, 40, 50, and key 5 then swaps id 40 with
    // id 50.
    EXPECT_EQ(ids(partial), (std::vector<int>{30, 10, 20, 0, 50, 40}));
    EXPECT_EQ(partial[3].Visible, 0);
    EXPECT_EQ(partial[3].Width, 44);
    EXPECT_EQ(partial[5].Width, 33);
}

// A failed save must be reported and leave nothing behind: the load that follows gives the default
// 144 and not the 222 that was held in memory.
TEST(GridColumnLayout, AnUnwritableLayoutIsNotKept)
{
    // A folder where the file should be, and a file where its folder should be: neither can be
    // written whoever runs the test.
    const QString asFolder = FreshFile(QStringLiteral("folder.ini"));
    ASSERT_TRUE(QDir().mkpath(asFolder));
    const QString blocker = WriteHomeFile(QStringLiteral("blocker"), "not a folder");
    // This path runs through a plain file, so its folder can neither exist nor be created.
    const QString underFile = blocker + QStringLiteral("/layout.ini");
    for (const QString& path : {asFolder, underFile}) {
        auto t = FixedTable();
        t[1].Width = 222;
        EXPECT_FALSE(SaveGridLayout(t.data(), int(t.size()), path, kSection)) << path.toStdString();
        auto back = FixedTable();
        LoadGridLayout(back.data(), int(back.size()), path, kSection);
        EXPECT_EQ(back[1].Width, 144) << path.toStdString();
    }
    // The failed save must not have replaced or emptied the file that stood in the way.
    EXPECT_EQ(ReadWholeFile(blocker), QByteArray("not a folder"));
    // The QFile::remove in FreshFile is for files, so the folder has to be cleared here.
    QDir(asFolder).removeRecursively();
}

namespace {
// Runs the real dialogs against a layout file on disk. One selected point with one attribute gives
// them something to list.
class ListLayouts : public DocTest {
protected:
    void SetUp() override
    {
        DocTest::SetUp();
        // Without a folder table the layout files are the working folder's, which the test
        // programs ctest runs side by side share (other tests apply lists and write them): this
        // one works in its own program's home.
        m_PreviousFolder = QDir::currentPath();
        // This has to come before the first use of GridLayoutPath, or the remove below would hit
        // the file in the shared folder.
        QDir::setCurrent(TestHome());
        // Takes away the layout an earlier test left, so each test starts from the default widths.
        QFile::remove(GridLayoutPath(QStringLiteral("AttribListGrid.ini")));
        m_Point = NewPoint(1, 2);
        CAttributesDB* db = m_Point->GetAttributesDB(true);
        db->AddTextAttribute(gcEAC_ATTRIBUTES, QStringLiteral("Uso"), QStringLiteral("orto"));
        db->__Release();
        m_Point->SetSelected(true);
    }
    void TearDown() override
    {
        // The current folder belongs to the whole process, so it is put back for the tests that
        // follow.
        QDir::setCurrent(m_PreviousFolder);
        DocTest::TearDown();
    }
    static QString Path() { return GridLayoutPath(QStringLiteral("AttribListGrid.ini")); }
    CEntityPoint* m_Point = nullptr;
    QString m_PreviousFolder;
};
} // namespace

// Both lists use one file. The standalone list is given a layout, the embedded one is then
// resized, and neither may read or change the other's section.
TEST_F(ListLayouts, StandaloneAndEmbeddedListsKeepTheirOwnSections)
{
    WriteSection(Path(), kSection, QStringLiteral("HDRVER0100"), {{1, QStringLiteral("100,160")}});
    {
        TDlgEditEntityAttributes d(nullptr);
        ASSERT_TRUE(d.SetDocument(m_Doc.get()));
        d.show();
        EXPECT_EQ(d.Grid->header()->sectionSize(1), 160) << "the standalone layout";
        // The file has no key for this column, so it shows the default.
        EXPECT_EQ(d.Grid->header()->sectionSize(2), 104);
        EXPECT_FALSE(TIniFile(Path()).SectionExists(QStringLiteral("EmbeddedAttribList")))
            << "showing writes nothing";
    }
    {
        TFormProperty p(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
        p.show();
        TDlgEditEntityAttributes* page = p.AttributesPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Grid->header()->sectionSize(1), 144) << "the embedded layout is its own";
        // 130 differs from the default 104, so the value found in the file can only come from this
        // resize.
        page->Grid->header()->resizeSection(2, 130);
    }
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("EmbeddedAttribList"), QStringLiteral("version")), QStringLiteral("HDRVER0100"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("EmbeddedAttribList"), QStringLiteral("2")), QStringLiteral("200,130"));
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("1")), QStringLiteral("100,160"));
    // Only key 1 was ever written to this section. A missing key reads as an empty string.
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("2")), QString()) << "the standalone section kept as it was";
    {
        // A new dialog, so the width has to come from the file and not from the earlier grid.
        TFormProperty p(nullptr, TFormPropertyParams{m_Doc.get(), Mgr()});
        p.show();
        EXPECT_EQ(p.AttributesPage()->Grid->header()->sectionSize(2), 130) << "read back embedded";
    }
}

// With a foreign version the stored 160 is ignored and the column shows 144. If the resize wrote
// only the version and its own key 3, the old key 1 would become valid and 160 would appear at the
// next opening, so all four keys must be written.
TEST_F(ListLayouts, AResizeAfterAForeignVersionWritesTheWholeSection)
{
    WriteSection(Path(), kSection, QStringLiteral("HDRVER0101"), {{1, QStringLiteral("100,160")}});
    TDlgEditEntityAttributes d(nullptr);
    ASSERT_TRUE(d.SetDocument(m_Doc.get()));
    d.show();
    EXPECT_EQ(d.Grid->header()->sectionSize(1), 144);
    d.Grid->header()->resizeSection(3, 250);
    // The dialog is still open here, so the layout is written at the resize and not on closing.
    const TIniFile ini(Path());
    EXPECT_EQ(ini.ReadString(kSection, QStringLiteral("version")), QStringLiteral("HDRVER0100"));
    const QStringList want = {QStringLiteral("0,22"), QStringLiteral("100,144"), QStringLiteral("200,104"),
                              QStringLiteral("201,250")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ini.ReadString(kSection, QString::number(i)), want[i]) << i;
}
