// Points imported into a drawing that has points already: only the codes the drawing held before
// the import clash, each choice of the duplicate dialog acts on those alone, and the information
// line says how many points were loaded, took a free code, were left out or replaced others.

#include "tests/mainwindow/MainWindowFixture.h"

#include "app/core/LangSupport.h"
#include "dialogs/FormImportaLibretto.h"
#include "document/Document.h"
#include "mainwindow/DocDriverNames.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPoint.h"
#include "transform/rototransl/ModalRunner.h"

#include <QDialog>
#include <QFile>

#include <functional>

namespace {

class ImportDuplicatesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The join's roto-translation dialog is cancelled: the new points stay.
        SetRotoTraslaModalRunner([this](QDialog& d) {
            RotoTranslations << d.objectName();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        SetImportaLibrettoHook({});
        SetRotoTraslaModalRunner({});
        MainWindowTest::TearDown();
    }
    QStringList RotoTranslations;
    // A job whose drawing holds the points 1, 2 and 3.
    CDocument* OpenJob()
    {
        const QString file = MakeProjectFile(QStringLiteral("job.gpf"), 3);
        TMainForm& w = Window();
        EXPECT_TRUE(w.OpenProjectFile(file, false, true));
        w.SetActiveChild(&m_child);
        return w.GetActiveDocument();
    }
    bool Import(CDocument* d, const QByteArray& csv, const QString& name = QStringLiteral("points.csv"))
    {
        const QString path = Path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(csv);
        f.close();
        return Window().ImportFile(d, DocDriverNames::Selector(DocDriverNames::TableData), true, path);
    }
    static QStringList Codes(CDocument* d)
    {
        QStringList codes;
        for (CCadEntity* e = d->GetCadManager()->FirstEntityObj(); e; e = e->NextInOrder())
            if (e->GetObjectID() == ECadObjType::Point)
                codes << e->GetCode();
        return codes;
    }
    // The report lines of the import, without the information line's own lead.
    QStringList Report()
    {
        QStringList out;
        for (QString line : Window().UiStateInfoLines())
            out << line.remove(QStringLiteral("   >"));
        return out;
    }
    QWidget m_child;
};

// The file has two codes the drawing had (1, 2), one it repeats (5) and others that are free
// (4, 9): 4 and 9 must never move, whatever is chosen.
const QByteArray kFile = "1,100,100\n4,104,104\n2,102,102\n5,105,105\n5,155,155\n9,109,109\n";

} // namespace

TEST_F(ImportDuplicatesTest, EachChoiceActsOnlyOnTheCodesTheDrawingHad)
{
    struct TCase {
        const char* name;
        std::function<void(TFormImportaLibrettoParams&)> choose;
        bool ok;
        QStringList codes; // the drawing's points afterwards, in drawing order
        int loaded, renamed, leftOut, replaced;
    };
    const QStringList kept{"1", "2", "3", "6", "4", "7", "5", "8", "9"};
    const std::vector<TCase> cases = {
        {"cancel", [](auto&) {}, false, kept, 6, 3, 0, 0},
        {"no action", [](auto&) {}, true, kept, 6, 3, 0, 0},
        {"skip", [](auto& p) { p.SkipDuplicates = true; }, true, {"1", "2", "3", "4", "5", "8", "9"}, 4, 1, 2, 0},
        {"update", [](auto& p) { p.UpdateExisting = true; }, true, {"3", "1", "4", "2", "5", "8", "9"}, 6, 1, 0, 2},
        // the existing points give their codes to the new ones and wait, selected, for new names
        {"rename existing",
         [](auto& p) { p.RenameExisting = true; },
         true,
         {"6#", "7#", "3", "1", "4", "2", "5", "8", "9"},
         6,
         1,
         0,
         0},
        {"rename new", [](auto& p) { p.RenameNew = true; }, true, kept, 6, 3, 0, 0},
        // joins: without the roto-translation applied the new points stay
        {"join all", [](auto& p) { p.JoinAllKnown = true; }, true, kept, 6, 3, 0, 0},
        {"join known", [](auto& p) { p.JoinOnlyKnown = true; }, true, kept, 6, 3, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CDocument* doc = OpenJob();
        ASSERT_NE(doc, nullptr);
        int shown = 0;
        QString info;
        std::vector<std::pair<QString, QString>> pairs;
        SetImportaLibrettoHook([&](TFormImportaLibrettoParams& p) {
            ++shown;
            info = p.Info;
            for (int i = 0; i < p.CadManager->PDupList_GetCount(); ++i)
                pairs.emplace_back(p.CadManager->PDupList_GetExistPoint(i)->GetCode(),
                                   p.CadManager->PDupList_GetDupPoint(i)->GetCode());
            c.choose(p);
            return c.ok;
        });
        ASSERT_TRUE(Import(doc, kFile));
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(info, LoadLangMessage(HInstance, 1320, 2));
        EXPECT_EQ(pairs, (std::vector<std::pair<QString, QString>>{{"1", "6"}, {"2", "7"}}));
        EXPECT_EQ(Codes(doc), c.codes);
        QStringList report{LoadLangMessage(HInstance, 1324, QStringLiteral("points.csv"), c.loaded)};
        if (c.renamed)
            report << LoadLangMessage(HInstance, 1325, c.renamed);
        if (c.leftOut)
            report << LoadLangMessage(HInstance, 1326, c.leftOut);
        if (c.replaced)
            report << LoadLangMessage(HInstance, 1327, c.replaced);
        EXPECT_EQ(Report().mid(Report().size() - report.size()), report);
    }
}

// The first-day case: three points drawn, then 300 points coded 1 to 300. Three clash; dropping
// them keeps the other 297, and keeping them moves only those three.
TEST_F(ImportDuplicatesTest, ThreeHundredPointsOverThreeClashOnlyThree)
{
    QByteArray csv;
    for (int i = 1; i <= 300; ++i)
        csv += QByteArray::number(i) + ',' + QByteArray::number(1000 + i) + ",2000\n";
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skip" : "no action");
        TearDown();
        SetUp();
        CDocument* doc = OpenJob();
        ASSERT_NE(doc, nullptr);
        int count = -1;
        SetImportaLibrettoHook([&](TFormImportaLibrettoParams& p) {
            count = p.CadManager->PDupList_GetCount();
            p.SkipDuplicates = skip;
            return true;
        });
        ASSERT_TRUE(Import(doc, csv));
        EXPECT_EQ(count, 3);
        const QStringList codes = Codes(doc);
        ASSERT_EQ(codes.size(), skip ? 300 : 303);
        // the file's point 4 is still 4, at the file's place
        CEntityPoint* four = doc->GetCadManager()->FindPointByUniqueCode("4");
        ASSERT_NE(four, nullptr);
        EXPECT_DOUBLE_EQ(four->GetX(), 1004);
        if (!skip) {
            EXPECT_EQ(codes.mid(3, 3), (QStringList{"301", "302", "303"}));
            EXPECT_DOUBLE_EQ(doc->GetCadManager()->FindPointByUniqueCode("301")->GetX(), 1001);
        }
        EXPECT_EQ(Report().last(), skip ? LoadLangMessage(HInstance, 1326, 3) : LoadLangMessage(HInstance, 1325, 3));
    }
}

// Bad input: a file whose every code clashes. Dropping them leaves the drawing as it was and says
// that all were left out; keeping them gives every one a free code.
TEST_F(ImportDuplicatesTest, AFileWhoseEveryCodeClashes)
{
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "skip" : "no action");
        TearDown();
        SetUp();
        CDocument* doc = OpenJob();
        ASSERT_NE(doc, nullptr);
        SetImportaLibrettoHook([&](TFormImportaLibrettoParams& p) { return p.SkipDuplicates = skip, true; });
        ASSERT_TRUE(Import(doc, "3,30,30\n1,10,10\n2,20,20\n"));
        EXPECT_EQ(Codes(doc), skip ? (QStringList{"1", "2", "3"}) : (QStringList{"1", "2", "3", "4", "5", "6"}));
        EXPECT_DOUBLE_EQ(doc->GetCadManager()->FindPointByUniqueCode("1")->GetX(), 0) << "the drawing's point stays";
        const QStringList report = Report();
        ASSERT_GE(report.size(), 2);
        EXPECT_EQ(report[report.size() - 2],
                  LoadLangMessage(HInstance, 1324, QStringLiteral("points.csv"), skip ? 0 : 3));
        EXPECT_EQ(report.last(), skip ? LoadLangMessage(HInstance, 1326, 3) : LoadLangMessage(HInstance, 1325, 3));
    }
}
