// The 3D roto-translation as the user drives it: the two grids (new, delete, typed codes and
// coordinates, picks), the point file on disk (round trip, backup, refused and damaged files),
// the computation with its refusals, and the results dialog with its report.

#include "tests/document/DocTestFixture.h"

#include "app/core/LangSupport.h"
#include "document/DocumentAsk.h"
#include "document/CommandList.h"
#include "platform/numbers/RealValue.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/ScriptedInOut.h"
#include "transform/rototransl/ModalRunner.h"
#include "transform/rototransl3d/DlgRototraslazione3D.h"
#include "transform/rototransl3d/GeoRef3DResultAccess.h"
#include "transform/rototransl3d/Rototraslazione3DResDlg.h"
#include "transform/rototransl3d/dmRepRototraslazione3DRes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPdfWriter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {
// Alias for the undefined marker. The tests compare against it with exact equality, as the marker
// is stored as it stands and not computed.
constexpr double U = UNDEFINED_REAL;

// Catches message boxes for as long as the object lives, so that a test neither stops at a box nor
// misses one. Objects may be nested if they are destroyed in reverse order, since each puts back
// the hook it found. The hook holds a pointer to this object, so the object must stay where it was
// built.
class TBoxes {
public:
    explicit TBoxes(int answer = IDOK)
    {
        // The lambda reads m_Answer when a box is raised, not when the hook is set, so assigning
        // it below is in time.
        m_Prev = SetMsgBoxHook([this](const QString& text, const QString& caption, unsigned) {
            texts << text;
            captions << caption;
            // Queued answers are used up from the front; once the queue is empty, the
            // constructor's fixed answer serves for the boxes that follow.
            return answers.isEmpty() ? m_Answer : answers.takeFirst();
        });
        m_Answer = answer;
    }
    ~TBoxes() { SetMsgBoxHook(m_Prev); }
    QStringList texts, captions;
    QList<int> answers;

private:
    TMsgBoxHook m_Prev;
    int m_Answer;
};

// Replaces the function that runs modal dialogs. The given function receives the dialog and its
// return value stands for the modal result, so a test can inspect or press buttons without an
// event loop. Like TBoxes it restores the former runner, so nested objects must end in reverse
// order.
class TRunner {
public:
    explicit TRunner(std::function<int(QDialog&)> f) { m_Prev = SetRotoTraslaModalRunner(std::move(f)); }
    ~TRunner() { SetRotoTraslaModalRunner(m_Prev); }

private:
    TRotoTraslaModalRunner m_Prev;
};

// Opening with WriteOnly truncates, so one name can be rewritten case after case. The bytes are
// flushed and the file closed when f goes out of scope, before the caller reads it. A failed
// ASSERT leaves this helper but not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives an empty array, the same as an empty file; tests that care
// compare with known content.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A point file of n couples with the given values.
QByteArray PointFile(int n, const QString& type = QStringLiteral("BrvSWCAD3DRototranslationPoints"),
                     const QString& version = QStringLiteral("1.00"), const QString& count = {})
{
    // A non-empty count replaces the written PtCount but not the number of lines below, so the
    // header can disagree with the body or hold text that is no number.
    QByteArray out = "[Header]\nFileType=" + type.toUtf8() + "\nVersion=" + version.toUtf8() + "\nPtCount=" +
                     (count.isEmpty() ? QByteArray::number(n) : count.toUtf8()) + "\n[SourcePoints]\n";
    // The index goes into X of the source and Z of the destination, so a swapped or lost row shows
    // up. For i = 199 the lines are P199=*,199.5,2,3 and P199=*,4,5,199. The star stands where a
    // code would be and means no linked point.
    for (int i = 0; i < n; ++i)
        out += "P" + QByteArray::number(i) + "=*," + QByteArray::number(i) + ".5,2,3\n";
    out += "[DestinationPoints]\n";
    for (int i = 0; i < n; ++i)
        out += "P" + QByteArray::number(i) + "=*,4,5," + QByteArray::number(i) + "\n";
    return out;
}
} // namespace

// Fixture for the dialog tests. It supplies a temporary folder, the parameters tied to the test
// document and a scripted source of picks; the dialogs are driven directly and their couples read
// back through the solver.
class RotoTransl3DTest : public DocTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because m_Doc is read below. If an ASSERT fails here,
        // the test body is not run.
        DocTest::SetUp();
        ASSERT_TRUE(m_Dir.isValid());
        params.Document = m_Doc.get();
    }
    QString Path(const char* name) const { return m_Dir.filePath(QString::fromLatin1(name)); }
    // Dialogs made in one test share params and io, so a second dialog starts with no couples of
    // its own but works on the same document and result. Both are fixture members and outlive the
    // dialogs that point to them.
    std::unique_ptr<TDlgRototraslazione3D> Dialog()
    {
        auto d = std::make_unique<TDlgRototraslazione3D>(nullptr, &params);
        d->SetInOutManager(&io);
        return d;
    }
    static int Count(TDlgRototraslazione3D& d) { return d.Solver()->GetCoupleCount(); }
    // Returns a snapshot: after an edit, call it again to see the new values. The index must be
    // that of an existing couple, as the outcome of GetCouple is not checked.
    static SGeoRef3DCouple Couple(TDlgRototraslazione3D& d, int i)
    {
        SGeoRef3DCouple c;
        d.Solver()->GetCouple(i, &c);
        return c;
    }
    // Couples of an exact similarity: scale s, a turn about Z by angle, a shift.
    static void AddExact(TDlgRototraslazione3D& d, std::initializer_list<std::array<double, 3>> sources, double s,
                         double angle, std::array<double, 3> shift)
    {
        // The turn and the scale come first and the shift last, so the shift is not scaled. With s
        // = 1.5, angle = 0.3 and shift = (100, 200, 50), the source (0, 0, 10) goes to (100, 200,
        // 65), since 1.5 * 10 + 50 = 65.
        for (const auto& p : sources) {
            SGeoRef3DCouple c;
            std::copy(p.begin(), p.end(), c.src);
            c.dst[0] = s * (std::cos(angle) * p[0] - std::sin(angle) * p[1]) + shift[0];
            c.dst[1] = s * (std::sin(angle) * p[0] + std::cos(angle) * p[1]) + shift[1];
            c.dst[2] = s * p[2] + shift[2];
            // The couple goes straight to the solver without passing through the grids. Calls add
            // up: couples already there stay, and the new ones follow them.
            d.Solver()->AddCouple(&c);
        }
    }

    // The folder and whatever the test wrote in it are removed when the fixture is destroyed.
    QTemporaryDir m_Dir;
    TDlgRototraslazione3DParams params;
    TScriptedInOut io;
};

// The limit is tested from both sides: 199 couples leave the button enabled, the 200th disables
// it.
TEST_F(RotoTransl3DTest, TheTwoHundredthCoupleDisablesNew)
{
    auto d = Dialog();
    EXPECT_EQ(d->windowTitle(), LoadLangString(209000));
    for (int i = 0; i < 199; ++i)
        d->btnNewCouple->click();
    EXPECT_TRUE(d->btnNewCouple->isEnabled());
    EXPECT_EQ(d->SelectedRows(), QList<int>{198}); // the new row is the one selected
    d->btnNewCouple->click();
    EXPECT_EQ(Count(*d), 200);
    EXPECT_FALSE(d->btnNewCouple->isEnabled());
    // A disabled button ignores click(), so the method is called directly to show that it holds
    // the limit by itself.
    d->NewCouple();
    EXPECT_EQ(Count(*d), 200);
    EXPECT_EQ(d->grdSrc->model()->rowCount(), 200);
    EXPECT_EQ(d->grdDst->model()->rowCount(), 200);
    // A fresh couple is unlinked and undefined on both sides, with weight 1. Undefined rather than
    // zero matters, because zero would be a valid coordinate and would pass into the computation.
    const SGeoRef3DCouple c = Couple(*d, 0);
    EXPECT_EQ(c.srcEUID, 0u);
    EXPECT_EQ(c.src[0], U);
    EXPECT_EQ(c.dst[2], U);
    EXPECT_EQ(c.weight, 1.0);
}

// The file limit equals the grid limit. One couple too many refuses the file as a whole instead of
// loading its first 200.
TEST_F(RotoTransl3DTest, APointFileOfTwoHundredLoadsAndOneOfMoreLoadsNothing)
{
    TBoxes boxes;
    auto d = Dialog();
    WriteFile(Path("200.rt3d"), PointFile(200));
    ASSERT_TRUE(d->LoadFromFile(Path("200.rt3d")));
    EXPECT_EQ(Count(*d), 200);
    EXPECT_EQ(d->grdSrc->model()->rowCount(), 200);
    EXPECT_FALSE(d->btnNewCouple->isEnabled());
    EXPECT_DOUBLE_EQ(Couple(*d, 199).src[0], 199.5);
    EXPECT_DOUBLE_EQ(Couple(*d, 199).dst[2], 199);
    // The list must still be empty here, because the check at the end expects a single message,
    // the one for the file of 201.
    EXPECT_TRUE(boxes.texts.isEmpty());
    WriteFile(Path("201.rt3d"), PointFile(201));
    EXPECT_FALSE(d->LoadFromFile(Path("201.rt3d")));
    EXPECT_EQ(Count(*d), 200);
    EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209032)});
}

// A refused file must leave the present couples alone, so the header has to be judged before
// anything is replaced.
TEST_F(RotoTransl3DTest, RefusedFilesKeepTheCouplesAndSaySo)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    // The first five cases carry three good couples, so the header field named in the case is the
    // sole reason for refusal. Type and version must match exactly, including upper and lower
    // case.
    const Case cases[] = {
        {"another type", PointFile(3, QStringLiteral("BrvGeoRefPtList_v0100"))},
        {"type in another case", PointFile(3, QStringLiteral("brvswcad3drototranslationpoints"))},
        {"another version", PointFile(3, QStringLiteral("BrvSWCAD3DRototranslationPoints"), QStringLiteral("1.01"))},
        {"count -1", PointFile(3, QStringLiteral("BrvSWCAD3DRototranslationPoints"), QStringLiteral("1.00"),
                               QStringLiteral("-1"))},
        {"count not a number", PointFile(3, QStringLiteral("BrvSWCAD3DRototranslationPoints"),
                                         QStringLiteral("1.00"), QStringLiteral("tre"))},
        {"no header", "[SourcePoints]\nP0=*,1,2,3\n"},
        {"empty file", ""},
    };
    // Two couples are there beforehand; a count still at 2 after a refusal shows that the list was
    // neither cleared nor filled with the three from the file.
    auto d = Dialog();
    d->NewCouple();
    d->NewCouple();
    // A new TBoxes for each case starts with an empty list, so the comparison below proves exactly
    // one message per refusal.
    for (const Case& c : cases) {
        TBoxes boxes;
        WriteFile(Path("bad.rt3d"), c.bytes);
        EXPECT_FALSE(d->LoadFromFile(Path("bad.rt3d"))) << c.what;
        EXPECT_EQ(Count(*d), 2) << c.what;
        EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209032)}) << c.what;
    }
    // A file that cannot be opened has its own message, 209030, apart from 209032 for one that was
    // read and refused.
    TBoxes boxes;
    EXPECT_FALSE(d->LoadFromFile(Path("missing.rt3d")));
    EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209030)});
    EXPECT_EQ(Count(*d), 2);
}

// Damage in the values, unlike damage in the header, does not refuse the file. The bad part
// becomes undefined, the rest loads without a message, and the computation is what stops the user.
TEST_F(RotoTransl3DTest, DamagedValuesLeaveTheirSideUndefined)
{
    // The point's coordinates differ from those in the P0 line, so the check for 1.5 shows that
    // the link comes from the code and the coordinates from the file.
    NewPoint(7, 8, 9, QStringLiteral("K1"));
    // The lines end in a bare carriage return, so the reader must accept that as a line end too.
    // PtCount is 6 while the sections stop at P4.
    const QByteArray file = "[Header]\rFileType=BrvSWCAD3DRototranslationPoints\rVersion=1.00\rPtCount=6\r"
                            "[SourcePoints]\r"
                            "P0=K1,1.5,2.5,3.5\r"      // linked, the file's coordinates
                            "P1=*,1,2\r"               // three parts
                            "P2=*,1,2,3,4\r"           // five parts
                            "P3=*,NAN,2,3\r"           // NAN
                            "P4=NOPE,abc,2,1e400\r"    // unknown code, unreadable, out of range
                            "[DestinationPoints]\r"
                            "P0=*,10,20,30\r"
                            "P1=*,1,1,1\r"
                            "P2=*,1,1,1\r"
                            "P3=*,1,1,1\r"
                            "P4=*,1,1,1\r";            // P5 missing on both sides
    WriteFile(Path("cr.rt3d"), file);
    TBoxes boxes;
    auto d = Dialog();
    ASSERT_TRUE(d->LoadFromFile(Path("cr.rt3d")));
    ASSERT_EQ(Count(*d), 6);
    const SGeoRef3DCouple c0 = Couple(*d, 0);
    EXPECT_NE(c0.srcEUID, 0u);
    EXPECT_EQ(d->CellText(true, 0, 1), QStringLiteral("K1"));
    EXPECT_DOUBLE_EQ(c0.src[0], 1.5);
    EXPECT_DOUBLE_EQ(c0.dst[2], 30);
    // With too few or too many parts it is unclear which value belongs where, so the whole source
    // side is dropped. The destination of the same couple is read on its own and stays.
    for (int i : {1, 2}) {
        const SGeoRef3DCouple c = Couple(*d, i);
        EXPECT_EQ(c.srcEUID, 0u) << i;
        EXPECT_EQ(c.src[0], U) << i;
        EXPECT_EQ(c.src[2], U) << i;
        EXPECT_DOUBLE_EQ(c.dst[0], 1) << i;
    }
    // With the right number of parts, each value stands alone: NAN makes X undefined and Y keeps
    // its 2.
    EXPECT_EQ(Couple(*d, 3).src[0], U);
    EXPECT_DOUBLE_EQ(Couple(*d, 3).src[1], 2);
    // An unknown code leaves the side unlinked without spoiling its coordinates. Here abc is
    // unreadable and 1e400 exceeds the largest double, about 1.8e308, so X and Z are undefined
    // while Y stays 2.
    const SGeoRef3DCouple c4 = Couple(*d, 4);
    EXPECT_EQ(c4.srcEUID, 0u);
    EXPECT_EQ(c4.src[0], U);
    EXPECT_DOUBLE_EQ(c4.src[1], 2);
    EXPECT_EQ(c4.src[2], U);
    // PtCount decides how many couples there are; a line missing from both sections still yields a
    // couple, undefined on both sides.
    EXPECT_EQ(Couple(*d, 5).src[0], U);
    EXPECT_EQ(Couple(*d, 5).dst[0], U);
    EXPECT_TRUE(boxes.texts.isEmpty());
    // the computation refuses the undefined side
    d->Compute(true);
    EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209025)});
}

// Follows a list to disk and back, then loads the same file again after the point has moved and
// after its code has changed.
TEST_F(RotoTransl3DTest, ASavedListReloadsToNineDecimalsLinkedAgainByCode)
{
    CEntityPoint* a = NewPoint(1000.123456789, 2000.987654321, 12.000000001, QStringLiteral("A"));
    auto d = Dialog();
    d->NewCouple();
    // The first argument picks the grid, true for the source. Column 1 is the code and columns 2
    // to 4 are X, Y and Z, so column 2 writes element 0 of the coordinates.
    d->EditCell(true, 0, 1, QStringLiteral("A"));
    d->EditCell(false, 0, 2, QStringLiteral("5"));
    d->NewCouple(); // an empty couple saves as undefined
    EXPECT_EQ(d->CellText(true, 0, 1), QStringLiteral("A"));
    const QString path = Path("list.rt3d");
    ASSERT_TRUE(d->SaveToFile(path));
    const QByteArray text = ReadFile(path);
    // The values need all nine decimals: with eight, 12.000000001 would be saved as 12.00000000
    // and the reload below would fail.
    EXPECT_TRUE(text.contains("P0=A,1000.123456789,2000.987654321,12.000000001")) << text.constData();
    EXPECT_TRUE(text.contains("P1=*,NAN,NAN,NAN")) << text.constData();
    EXPECT_TRUE(text.contains("PtCount=2"));
    EXPECT_LT(text.indexOf("FileType"), text.indexOf("Version"));
    a->SetXYZ(1, 2, 3); // the point moves: the file's coordinates win
    auto e = Dialog();
    ASSERT_TRUE(e->LoadFromFile(path));
    ASSERT_EQ(Count(*e), 2);
    const SGeoRef3DCouple c = Couple(*e, 0);
    // The file holds the code, not the EUID; the link is found again by looking up A in the
    // document.
    EXPECT_EQ(c.srcEUID, a->GetEUID());
    EXPECT_DOUBLE_EQ(c.src[0], 1000.123456789);
    EXPECT_DOUBLE_EQ(c.src[1], 2000.987654321);
    EXPECT_DOUBLE_EQ(c.src[2], 12.000000001);
    EXPECT_DOUBLE_EQ(c.dst[0], 5);
    // Only X was typed on the destination side, so Y went to disk as NAN and returns as undefined.
    EXPECT_EQ(c.dst[1], U);
    // a code that no longer exists: unlinked, the file's coordinates kept
    a->SetCode(QStringLiteral("Z"));
    auto f = Dialog();
    ASSERT_TRUE(f->LoadFromFile(path));
    EXPECT_EQ(Couple(*f, 0).srcEUID, 0u);
    EXPECT_DOUBLE_EQ(Couple(*f, 0).src[0], 1000.123456789);
}

// Saving replaces the file rather than merging into it, so the former content survives only in the
// backup.
TEST_F(RotoTransl3DTest, SavingOverAFileKeepsACopyOfTheOldOne)
{
    const QString path = Path("list.rt3d");
    // The old file has a foreign section. It must appear in the backup and be gone from the new
    // file, which a writer that updates keys in place would not achieve.
    WriteFile(path, "old content\n[Other]\nKey=1\n");
    auto d = Dialog();
    d->NewCouple();
    ASSERT_TRUE(d->SaveToFile(path));
    EXPECT_EQ(ReadFile(Path("list.bak")), QByteArray("old content\n[Other]\nKey=1\n"));
    const QByteArray now = ReadFile(path);
    EXPECT_TRUE(now.startsWith("[Header]")) << now.constData();
    EXPECT_FALSE(now.contains("Other"));
    // a file without extension backs up beside itself, not over itself
    const QString bare = Path("noext");
    WriteFile(bare, "x\n");
    ASSERT_TRUE(d->SaveToFile(bare));
    EXPECT_EQ(ReadFile(Path("noext.bak")), QByteArray("x\n"));
    EXPECT_TRUE(QFile::exists(bare));
    TBoxes boxes;
    // a name that is a folder cannot be written
    ASSERT_TRUE(QDir(m_Dir.path()).mkdir(QStringLiteral("folder.rt3d")));
    EXPECT_FALSE(d->SaveToFile(Path("folder.rt3d")));
    // value(0) gives an empty string when no box was raised, so a missing message fails the check
    // instead of reading past the end of the list.
    EXPECT_EQ(boxes.texts.value(0), LoadLangString(209031));
}

// A side is either linked to a point or typed by hand. These edits show which values each change
// keeps and which it clears.
TEST_F(RotoTransl3DTest, TypingACoordinateUnlinksAndACodeLinks)
{
    NewPoint(10, 20, 30, QStringLiteral("P7"));
    auto d = Dialog();
    d->NewCouple();
    // The blanks around the code are ignored when the point is looked up; the link then brings in
    // the point's coordinates, hence Y = 20.
    d->EditCell(false, 0, 1, QStringLiteral(" P7 "));
    EXPECT_NE(Couple(*d, 0).dstEUID, 0u);
    EXPECT_DOUBLE_EQ(Couple(*d, 0).dst[1], 20);
    // Typing X breaks the link, as the side no longer matches the point, but Y and Z keep the
    // values taken from it.
    d->EditCell(false, 0, 2, QStringLiteral("11"));
    EXPECT_EQ(Couple(*d, 0).dstEUID, 0u);
    EXPECT_EQ(d->CellText(false, 0, 1), QString());
    EXPECT_DOUBLE_EQ(Couple(*d, 0).dst[0], 11);
    EXPECT_DOUBLE_EQ(Couple(*d, 0).dst[1], 20);
    d->EditCell(false, 0, 4, QString());
    EXPECT_EQ(Couple(*d, 0).dst[2], U);
    // An unknown code typed in the grid wipes the coordinates as well: X goes from 11 to
    // undefined. Loading a file differs, since there the coordinates are kept.
    d->EditCell(false, 0, 1, QStringLiteral("nothing"));
    EXPECT_EQ(Couple(*d, 0).dstEUID, 0u);
    EXPECT_EQ(Couple(*d, 0).dst[0], U);
    // through the grid's model, as the in-place editor writes
    d->grdSrc->model()->setData(d->grdSrc->model()->index(0, 3), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(Couple(*d, 0).src[1], 4);
    EXPECT_EQ(d->CellText(true, 5, 2), QString()); // beyond the couples
}

// Rows that are not adjacent show whether deletion copes with shifting indices. Removing 1 and
// then 3 without allowing for the shift would leave 0, 2, 3 instead of 0, 2, 4.
TEST_F(RotoTransl3DTest, DeletingRowsOneAndThreeOfFive)
{
    auto d = Dialog();
    for (int i = 0; i < 5; ++i) {
        d->NewCouple();
        // The source X holds the row number, so the couples left after the deletion can be told
        // apart.
        d->EditCell(true, i, 2, QString::number(i));
    }
    d->SelectRows({1, 3});
    EXPECT_EQ(d->grdDst->selectionModel()->selectedRows().size(), 2); // mirrored
    EXPECT_TRUE(d->btnDelCouple->isEnabled());
    // A pick fills one couple, so with two rows selected there is no clear target and the button
    // is off.
    EXPECT_FALSE(d->btnPickSrcPtFromCAD->isEnabled());
    {
        // The inner scope removes this hook before the next TBoxes is set, which answers OK. The
        // selection must survive the refusal, as the second deletion relies on it.
        TBoxes cancel(IDCANCEL);
        d->DeleteCouples();
        EXPECT_EQ(Count(*d), 5);
        ASSERT_EQ(cancel.texts.size(), 1);
        EXPECT_TRUE(cancel.texts[0].startsWith(LoadLangString(209017)));
    }
    TBoxes ok;
    d->DeleteCouples();
    ASSERT_EQ(Count(*d), 3);
    EXPECT_EQ(d->grdSrc->model()->rowCount(), 3);
    EXPECT_DOUBLE_EQ(Couple(*d, 0).src[0], 0);
    EXPECT_DOUBLE_EQ(Couple(*d, 1).src[0], 2);
    EXPECT_DOUBLE_EQ(Couple(*d, 2).src[0], 4);
}

TEST_F(RotoTransl3DTest, APickLinksAPointAndEscapeChangesNothing)
{
    CEntityPoint* p = NewPoint(3, 4, 5, QStringLiteral("S1"));
    auto d = Dialog();
    d->NewCouple();
    EXPECT_TRUE(d->btnPickSrcPtFromCAD->isEnabled());
    // A scripted pick is a position followed by an EUID; an EUID of 0 means that no point was hit.
    io.Points.push_back({3, 4, 5, p->GetEUID()});
    d->PickPoint(true);
    EXPECT_EQ(Couple(*d, 0).srcEUID, p->GetEUID());
    EXPECT_EQ(d->CellText(true, 0, 1), QStringLiteral("S1"));
    // The script has no pick left, which acts as Escape. The count of 2 below proves that a pick
    // was asked for, so the unchanged couple is not due to a call that did nothing.
    d->PickPoint(false); // Escape
    EXPECT_EQ(io.Picks, 2);
    EXPECT_EQ(Couple(*d, 0).dst[0], U);
    io.Points.push_back({6, 7, 8, 0}); // a free position
    d->PickPoint(false);
    EXPECT_EQ(Couple(*d, 0).dstEUID, 0u);
    EXPECT_DOUBLE_EQ(Couple(*d, 0).dst[2], 8);
    // a point deleted meanwhile shows no code
    m_Doc->GetCadManager()->SelectOneEntity(p);
    m_Doc->DeleteSelection(nullptr);
    // The couple still holds the EUID of the deleted point. This confirms that it no longer
    // resolves, so the empty code below comes from a failed lookup and not from a cleared link.
    ASSERT_EQ(m_Doc->GetCadManager()->FindEntityByEUID(Couple(*d, 0).srcEUID), nullptr);
    EXPECT_EQ(d->CellText(true, 0, 1), QString());
}

// The blocks build on one another: the same dialog holds two couples, then three, then four, and
// each state is refused for its own reason.
TEST_F(RotoTransl3DTest, TheComputationRefusesWhatItCannotSolve)
{
    auto d = Dialog();
    int shown = 0;
    // Counts the results dialogs that are opened; the count must still be 0 at the end, since a
    // refusal comes before any result is shown.
    TRunner runner([&shown](QDialog&) {
        ++shown;
        return int(QDialog::Rejected);
    });
    {
        TBoxes boxes;
        AddExact(*d, {{0, 0, 0}, {10, 0, 0}}, 1, 0, {0, 0, 0});
        d->Compute(false);
        EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209024)});
    }
    {
        TBoxes boxes;
        // The third couple satisfies the minimum number, but points on one line leave the turn
        // about that line open. The message joins two texts with a line break.
        AddExact(*d, {{20, 0, 0}}, 1, 0, {0, 0, 0}); // three in a line
        d->Compute(false);
        EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209026) + u'\n' + LoadLangString(209027)});
    }
    {
        TBoxes boxes;
        d->NewCouple(); // undefined
        d->Compute(true);
        EXPECT_EQ(boxes.texts, QStringList{LoadLangString(209025)});
        // Row 3 is the couple just added, after the three put in by AddExact. Its other
        // coordinates are still undefined, and a second message must follow.
        d->EditCell(true, 3, 2, QStringLiteral("1e39")); // huge
        d->Compute(true);
        EXPECT_EQ(boxes.texts.size(), 2);
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(params.Result.error, 1);
    EXPECT_EQ(Count(*d), 4);
}

// Runs the same solvable couples three times: by Calcola, by Conferma answered No, and by Conferma
// answered Yes. Only the last closes the dialog and hands over the result.
TEST_F(RotoTransl3DTest, CalcolaNeverClosesConfermaOnlyAfterApplyAndYes)
{
    auto d = Dialog();
    AddExact(*d, {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}}, 1.5, 0.3, {100, 200, 50});
    // Starts as true so that the false expected below can come only from the runner having been
    // called.
    bool applyVisible = true;
    TRunner look([&](QDialog& r) {
        // The dialog is not shown, so isVisible would be false whatever the state of the button.
        // isVisibleTo tells whether the button would appear if the dialog did.
        applyVisible = r.findChild<QPushButton*>(QStringLiteral("btnApply"))->isVisibleTo(&r);
        return int(QDialog::Rejected);
    });
    d->btnCalculate->click();
    EXPECT_FALSE(applyVisible);
    EXPECT_EQ(d->result(), 0);
    // An error of 1 in params means that no result was handed over, even though the computation
    // itself succeeded.
    EXPECT_EQ(params.Result.error, 1);
    {
        TBoxes no(IDNO);
        TRunner apply([&](QDialog& r) {
            applyVisible = r.findChild<QPushButton*>(QStringLiteral("btnApply"))->isVisibleTo(&r);
            static_cast<TRototraslazione3DResDlg&>(r).Apply();
            return r.result();
        });
        d->btnOk->click();
        EXPECT_TRUE(applyVisible);
        EXPECT_EQ(no.captions, QStringList{LoadLangString(209033)});
        EXPECT_EQ(no.texts, QStringList{LoadLangString(209034)});
        EXPECT_NE(d->result(), int(QDialog::Accepted));
        EXPECT_EQ(params.Result.error, 1);
    }
    TBoxes yes(IDYES);
    // Sits on top of the runner named look, which is still alive; going out of scope in reverse
    // order restores them correctly.
    TRunner apply([](QDialog& r) {
        static_cast<TRototraslazione3DResDlg&>(r).btnApply->click();
        return r.result();
    });
    d->btnOk->click();
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(params.Result.error, 0);
    EXPECT_EQ(params.Result.kind, 1);
    // The result must give back the scale and shift used to build the couples. The tolerances
    // leave room for rounding in the solution.
    EXPECT_NEAR(GetGeoRef3DScale(params.Result), 1.5, 1e-9);
    double t[3];
    GetGeoRef3DTranslation(params.Result, t);
    EXPECT_NEAR(t[0], 100, 1e-6);
    EXPECT_NEAR(t[2], 50, 1e-6);
}

class Results3DTest : public RotoTransl3DTest {
protected:
    // Builds a result without solving. The scale lies in values[6] for kind 1 and values[7] for
    // kind 2; for other kinds the argument is ignored, and the tests use that to pass a scale that
    // must not be shown.
    SGeoRef3DResult Kind(int kind, double scale)
    {
        SGeoRef3DResult r;
        r.kind = kind;
        r.error = 0;
        InitGeoRef3DResult(&r);
        if (kind == 1)
            r.values[6] = scale;
        if (kind == 2)
            r.values[7] = scale;
        return r;
    }
};

TEST_F(Results3DTest, TheScaleShowsItsPartsPerMillion)
{
    struct Case {
        int kind;
        double scale;
        const char* shown;
    };
    // The parts per million are (scale - 1) * 1e6: 1.000002 gives 2 and 0.999997 gives -3. Kinds 3
    // and 4 are given 7.0 and must still show 1.
    const Case cases[] = {{1, 1.0, "1.0000000 (0.000ppm)"},
                          {1, 1.000002, "1.0000020 (2.000ppm)"},
                          {2, 0.999997, "0.9999970 (-3.000ppm)"},
                          {3, 7.0, "1.0000000 (0.000ppm)"},
                          {4, 7.0, "1.0000000 (0.000ppm)"}};
    auto d = Dialog();
    for (const Case& c : cases) {
        const SGeoRef3DResult r = Kind(c.kind, c.scale);
        TRototraslazione3DResDlg res(nullptr, true, &r, d->Solver());
        EXPECT_EQ(res.lblValues[6]->text(), QLatin1String(c.shown)) << c.kind;
        TdmRepRototraslazione3DRes report(&res);
        report.MakeReport(QStringLiteral("T"), &res);
        // The report must carry the same text as the dialog, so the two cannot differ in rounding.
        EXPECT_EQ(report.ReportValue(QStringLiteral("s")), QLatin1String(c.shown)) << c.kind;
    }
}

TEST_F(Results3DTest, ExactCouplesGiveZeroResidualsAndAThreeCoupleReport)
{
    auto d = Dialog();
    // Exact couples with scale 1, so the residuals should vanish apart from rounding. The second
    // couple has source Z = 1 and destination Z = 1 + 30 = 31, the value looked for in the grid
    // below.
    AddExact(*d, {{0, 0, 0}, {10, 0, 1}, {0, 10, 2}}, 1.0, 0.5, {1000, 2000, 30});
    d->Solver()->SetMode(2);
    const SGeoRef3DResult* r = d->Solver()->Solve();
    ASSERT_EQ(r->error, 0);
    TRototraslazione3DResDlg res(nullptr, false, r, d->Solver());
    EXPECT_EQ(res.windowTitle(), LoadLangString(209700));
    ASSERT_EQ(res.Rows().size(), 3u);
    ASSERT_EQ(res.grdResults->rowCount(), 3);
    for (const auto& row : res.Rows()) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(row.Resid[k], 0, 1e-6);
        EXPECT_NEAR(row.Resid3D, 0, 1e-6);
    }
    EXPECT_EQ(res.grdResults->item(2, 0)->text(), QStringLiteral("3"));
    // GridText takes a row counted from zero and a column id, here 50 for the source X and 62 for
    // the destination Z. A row past the end or an id such as 53 gives an empty text.
    EXPECT_EQ(res.GridText(1, 50), FormatRealDecimalsEx(5, false, 10));
    EXPECT_EQ(res.GridText(1, 62), FormatRealDecimalsEx(7, false, 31));
    EXPECT_EQ(res.GridText(3, 50), QString());
    EXPECT_EQ(res.GridText(0, 53), QString());
    EXPECT_EQ(res.RotationText(2), AngleToText(true, 0.5));
    // No keeps the dialog open
    {
        TBoxes no(IDNO);
        res.Apply();
        EXPECT_NE(res.result(), int(QDialog::Accepted));
    }

    TdmRepRototraslazione3DRes report(&res);
    const TListReport list = report.MakeReport(res.windowTitle(), &res);
    EXPECT_EQ(list.TableRows().size(), 3u);
    EXPECT_EQ(report.ReportValue(QStringLiteral("Title")), LoadLangString(209700));
    // The message is a printf format that receives the number of couples.
    EXPECT_EQ(report.ReportValue(QStringLiteral("lbl_ptlist")),
              QString::asprintf(LoadLangString(209500).toUtf8().constData(), 3));
    EXPECT_EQ(report.ReportValue(QStringLiteral("lbl_rz")), LoadLangString(209507));
    EXPECT_EQ(report.ReportValue(QStringLiteral("unknown")), QString());
    EXPECT_EQ(report.CoupleValue(1, QStringLiteral("LBL_srcX")), QString()); // a label of no name
    EXPECT_EQ(report.CoupleValue(1, QStringLiteral("lbl_srcX")), LoadLangString(209512));
    // Row 1 is the second couple, and its name is the number counted from one.
    EXPECT_EQ(report.CoupleValue(1, QStringLiteral("name")), QStringLiteral("2"));
    EXPECT_EQ(report.CoupleValue(1, QStringLiteral("dstZ")), res.GridText(1, 62));
    EXPECT_EQ(report.CoupleValue(1, QStringLiteral("other")), QString());

    const QString pdf = Path("report.pdf");
    ASSERT_TRUE(list.ExportPdf(pdf));
    const QByteArray bytes = ReadFile(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    // The character after /Page is part of the search so that /Type /Pages, the node of the page
    // tree, is not counted as a page.
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    EXPECT_TRUE(bytes.contains("/Title")) << "document information";
    const QString html = Path("report.html");
    ASSERT_TRUE(list.ExportHtml(html));
    const QString page = QString::fromUtf8(ReadFile(html));
    // The page holds escaped text, so the expected strings are escaped too; otherwise a message
    // with & or < would not be found.
    EXPECT_TRUE(page.contains(LoadLangString(209521).toHtmlEscaped()));
    EXPECT_TRUE(page.contains(report.ReportValue(QStringLiteral("dx")).toHtmlEscaped()));

    // Stampa hands the dialog to the printer
    int printed = 0;
    // The printer is a static setting shared by all results dialogs. The former one is put back
    // right after the click, because the lambda refers to a local counter.
    const auto prev = TRototraslazione3DResDlg::SetPrinter([&printed](TRototraslazione3DResDlg&) { ++printed; });
    res.btnPrint->click();
    TRototraslazione3DResDlg::SetPrinter(prev);
    EXPECT_EQ(printed, 1);
}

// Each slot holds its index plus one, so the number read tells where it came from: 7 means
// values[6]. For kinds 1, 3 and 4 the shift starts at slot 0 and the rotation at slot 3; only kind
// 1 reads a scale, the others give 1.
TEST(GeoRef3DAccess, EachKindReadsItsOwnLayout)
{
    SGeoRef3DResult r;
    for (int i = 0; i < 10; ++i)
        r.values[i] = i + 1;
    double t[3], a[3];
    for (int kind : {1, 3, 4}) {
        r.kind = kind;
        GetGeoRef3DTranslation(r, t);
        GetGeoRef3DRotation(r, a);
        EXPECT_EQ(t[0], 1);
        EXPECT_EQ(t[2], 3);
        EXPECT_EQ(a[0], 4);
        EXPECT_EQ(a[2], 6);
        EXPECT_EQ(GetGeoRef3DScale(r), kind == 1 ? 7 : 1);
    }
    // Kind 2 has its fields one slot further on: shift from values[1], rotation from values[4],
    // scale in values[7].
    r.kind = 2;
    GetGeoRef3DTranslation(r, t);
    GetGeoRef3DRotation(r, a);
    EXPECT_EQ(t[0], 2);
    EXPECT_EQ(a[2], 7);
    EXPECT_EQ(GetGeoRef3DScale(r), 8);
}

TEST_F(RotoTransl3DTest, TheFileButtonsAskForTheNameAndACancelChangesNothing)
{
    QString answer = Path("buttons.rt3d");
    QStringList titles;
    // The hook sees answer by reference, so clearing it later turns the next request into a
    // cancelled one.
    const TFileDialogHook prev = SetFileDialogHook([&](const TFileDialogParams& p) {
        titles << p.Title;
        EXPECT_EQ(p.Filter, LoadLangString(209020));
        TFileDialogResult r;
        r.Accepted = !answer.isEmpty();
        r.FileName = answer;
        return r;
    });
    auto d = Dialog();
    d->NewCouple();
    d->EditCell(true, 0, 2, QStringLiteral("12.5"));
    d->btnSaveToFile->click();
    // A second dialog does the loading, so the 12.5 checked at the end must have passed through
    // the file. The cancelled load after it must leave that couple in place.
    auto e = Dialog();
    e->btnLoadFromFile->click();
    answer.clear();
    e->btnLoadFromFile->click(); // cancelled
    // Restored before the ASSERT below, which could leave the test early while the hook still
    // refers to its locals.
    SetFileDialogHook(prev);
    EXPECT_EQ(titles, QStringList({LoadLangString(209022), LoadLangString(209019), LoadLangString(209019)}));
    ASSERT_EQ(Count(*e), 1);
    EXPECT_DOUBLE_EQ(Couple(*e, 0).src[0], 12.5);
}

TEST_F(RotoTransl3DTest, TheBackupExtensionComesFromTheMessageFileOrIsBak)
{
    struct Case {
        QByteArray text; // message 209023
        const char* backup;
    };
    // An extension without a dot gets one, as sav becomes list.sav. Empty, blank, a lone dot and a
    // text with path separators fall back to .bak, so a message cannot send the backup to another
    // folder.
    const Case cases[] = {{".old", "list.old"}, {"", "list.bak"}, {"   ", "list.bak"}, {".", "list.bak"},
                          {"/../x", "list.bak"}, {"sav", "list.sav"}};
    QTemporaryDir lang;
    ASSERT_TRUE(lang.isValid());
    // A destructor does this because a failed ASSERT returns from the middle of the loop, and the
    // message table is shared with the tests that follow.
    struct TRestore { // the build's messages again, however the test ends
        ~TRestore()
        {
            UnloadMessageFile();
            UseBuildMessageFiles();
        }
    } restore;
    auto d = Dialog();
    d->NewCouple();
    for (const Case& c : cases) {
        WriteFile(lang.filePath(QStringLiteral("BrevantSuite.ITA")), "209023\t" + c.text + "\n");
        UnloadMessageFile();
        LoadMessageFile(lang.path(), 1040);
        // Confirms that the message arrives unchanged, blanks included, so the fallback is the
        // work of SaveToFile and not of the message loader.
        ASSERT_EQ(LoadLangString(209023), QString::fromUtf8(c.text));
        // Empties the folder for each case, so that the two files counted below are the new list
        // and its backup, with nothing left from the case before.
        QDir(m_Dir.path()).removeRecursively();
        QDir().mkpath(m_Dir.path());
        WriteFile(Path("list.rt3d"), "old\n");
        EXPECT_TRUE(d->SaveToFile(Path("list.rt3d"))) << c.text.constData();
        EXPECT_EQ(ReadFile(m_Dir.filePath(QLatin1String(c.backup))), QByteArray("old\n")) << c.text.constData();
        EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files).size(), 2) << c.text.constData();
    }
}

// At the default size no column of a grid hides behind a scroll bar, nor is cut under its caption
// or its values.
TEST_F(Results3DTest, AtTheDefaultSizeEveryColumnOfTheGridsAndTheResultsIsInView)
{
    auto d = Dialog();
    // The large shift makes wide texts: the first destination is about X = 3097961.85 and Y =
    // -1999053.47, seven digits before the point and a minus sign.
    AddExact(*d, {{799.99, 2100.004, 10}, {800.005, 2150.004, 11}, {740.005, 2150.022, 12.5}}, 1.0, 1.5,
             {3100000, -2000000, 100});
    d->Solver()->SetMode(2);
    const SGeoRef3DResult* r = d->Solver()->Solve();
    ASSERT_EQ(r->error, 0);
    d->show();
    TRototraslazione3DResDlg res(nullptr, false, r, d->Solver());
    res.show();
    // Showing a window leaves layout work in the event queue; it has to run before the widths are
    // measured.
    QApplication::processEvents();
    for (QTableView* grid : {d->grdSrc, d->grdDst, static_cast<QTableView*>(res.grdResults)}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        QHeaderView* header = grid->horizontalHeader();
        // The columns together fit the visible area, so no horizontal scroll bar is needed. The
        // loop then checks that this was not reached by squeezing a column below its caption or
        // its values.
        EXPECT_LE(header->length(), grid->viewport()->width());
        for (int c = 0; c < header->count(); ++c) {
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QString text = grid->model()->index(row, c).data().toString();
                EXPECT_GT(header->sectionSize(c), grid->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            }
        }
    }
}
