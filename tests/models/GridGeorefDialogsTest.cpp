// The grid export options and the point-cloud georeference dialog offscreen on the real engine
// and document; the TIN manager's grid export written and read back.

#include "app/core/LangSupport.h"
#include "document/Document.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/EntityPLine.h"
#include "platform/cadengine/EntityPointCloud.h"
#include "platform/cadengine/EntityTriangles.h"
#include "platform/cadengine/GCadPalette.h"
#include "platform/com/SmartRef.h"
#include "platform/numbers/NumConvert.h"
#include "platform/numbers/NumUnits.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "terrain/models/DlgTINsMgr.h"
#include "terrain/models/PtCGeorefInfoDialog.h"
#include "terrain/models/TIN2ASCOptionsDlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

namespace {

// A model of a given plan size and nothing else.
struct TBoxModel : I3DModel {
    double w, h;
    TBoxModel(double width, double height) : w(width), h(height) {}
    int32_t I3DModel_GetKind() const override { return KindTin; }
    QString I3DModel_GetName() const override { return QStringLiteral("box"); }
    ITrgManager* I3DModel_GetTrgManager() const override { return nullptr; }
    CEntityTriangles* I3DModel_CastToTriangles() override { return nullptr; }
    CEntityPointCloud* I3DModel_CastToPointCloud() override { return nullptr; }
    // The corner lies away from the origin, so a size is right only as maximum minus minimum: a
    // width of 100 gives 1000 to 1100.
    bool I3DModel_GetPlanExtents(double& minX, double& minY, double& maxX, double& maxY) const override
    {
        minX = 1000, minY = 5000, maxX = 1000 + w, maxY = 5000 + h;
        return true;
    }
    // Returns false and leaves the outputs untouched, so the dialog has to manage with the plan
    // extents.
    bool I3DModel_Get3DExtents(double&, double&, double&, double&, double&, double&) const override { return false; }
    double I3DModel_GetElevation(double, double) const override { return -1e100; }
    bool I3DModel_Translate(double, double, double) override { return false; }
    void I3DModel_ResetColors() override {}
    bool I3DModel_IsLockedAgainstChange() const override { return false; }
    // No grid can be written through this model; tests using it end at the chosen path and cell
    // size.
    HRESULT I3DModel_Export(const tin::S3DModelExportRequest&, QString*) override { return E_NOTIMPL; }
};

// Puts hooks in place of message boxes and file dialogs, so that code under test gets its answer
// at once and the test can inspect what was asked. The answers and the records live in the
// fixture, next to a new document for each test.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_oldBox = SetMsgBoxHook([this](const QString& text, const QString&, unsigned flags) {
            boxes.push_back({text, flags});
            // Each box uses up one queued answer, and with none queued the reply is OK. A test
            // that expects a question therefore queues its answer before the click.
            if (answers.empty())
                return IDOK;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        m_oldFile = SetFileDialogHook([this](const TFileDialogParams& p) {
            fileDialogs.push_back(p);
            TFileDialogResult r;
            r.FileName = fileAnswer;
            // An empty fileAnswer plays the user who cancels the file dialog.
            r.Accepted = !fileAnswer.isEmpty();
            return r;
        });
        m_doc = std::make_unique<CDocument>(nullptr, nullptr, nullptr, 1);
        m_doc->CreateCadManager(nullptr);
    }
    void TearDown() override
    {
        // The document goes while the hooks are still set, so a message raised during its
        // destruction would be recorded instead of opening a window. The hooks go back afterwards
        // because they capture this fixture.
        m_doc.reset();
        SetMsgBoxHook(m_oldBox);
        SetFileDialogHook(m_oldFile);
    }
    CCadManager* Mgr() const { return m_doc->GetCadManager(); }
    CEntityPointCloud* Cloud(int n)
    {
        auto* c = new CEntityPointCloud(Mgr());
        c->AutoCreateEUID();
        c->SetName(QStringLiteral("Nuvola"));
        std::vector<tin::SCloudPoint> pts;
        // Integer division lays the points out in rows of ten: 30 points give x 0 to 9, y 0 to 2
        // and heights 100 to 102, while 2 points give just (0, 0) and (1, 0).
        for (int i = 0; i < n; ++i)
            pts.push_back({double(i % 10), double(i / 10), 100.0 + i % 3, -1});
        c->AddPoints(pts.data(), pts.size());
        return c;
    }

    struct TBox {
        QString text;
        unsigned flags;
    };
    std::vector<TBox> boxes;
    std::deque<int> answers;
    std::vector<TFileDialogParams> fileDialogs;
    QString fileAnswer;
    std::unique_ptr<CDocument> m_doc;
    TMsgBoxHook m_oldBox;
    TFileDialogHook m_oldFile;
};

} // namespace

TEST_F(DialogsTest, GridCountsFollowTheCellSizeAndStopBelow16000)
{
    struct Case {
        double w, h;
        const char* typed;
        int64_t rows, cols; // -1: refused, OK disabled
    };
    // A count is the extent divided by the cell size, plus one: 50 / 2.5 + 1 = 21 rows and 100 /
    // 2.5 + 1 = 41 columns. A width of 0 still has one column. 15998 m at 1 m gives 15999 columns
    // and passes; 15999 m gives 16000 and is refused. 1e39 would count as a single cell, so it has
    // to be refused for not fitting a float, while 1e-300 asks for far too many cells.
    const Case cases[] = {
        {100, 50, "1", 51, 101},    {0, 50, "1", 51, 1},         {15998, 10, "1", 11, 15999},
        {15999, 10, "1", -1, -1},   {100, 50, "abc", -1, -1},    {100, 50, "0", -1, -1},
        {100, 50, "-1", -1, -1},    {100, 50, "1e39", -1, -1},   {100, 50, "1e-300", -1, -1},
        {100, 50, " 2.5 ", 21, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " '" << c.typed << "'");
        TBoxModel model(c.w, c.h);
        TTIN2ASCOptionsDlgParams params;
        params.model = &model;
        // On the 100 x 50 model this first gives 11 rows and 21 columns; a bad text must replace
        // them with -1, not leave them standing.
        params.cellSize = 5;
        TTIN2ASCOptionsDlg d(nullptr, &params);
        d.edCellSize->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(d.Rows(), c.rows);
        EXPECT_EQ(d.Cols(), c.cols);
        EXPECT_EQ(d.btnOk->isEnabled(), c.rows > 0);
        if (c.rows < 0) {
            EXPECT_EQ(d.lblNRowsValue->text(), QStringLiteral("!"));
            EXPECT_EQ(d.lblNColsValue->text(), QStringLiteral("!"));
        } else {
            EXPECT_EQ(d.lblNRowsValue->text(), QString::number(c.rows));
        }
    }
}

TEST_F(DialogsTest, AStoredSizeBelowHalfAMetreShowsFiveAndOkAsksForTheFile)
{
    TBoxModel model(100, 50);
    // NaN compares false with every number, so a plain "below 0.5" check would let it through;
    // 1e39 lies above the half metre but does not fit a float.
    for (double stored : {0.3, std::nan(""), 1e39, -2.0}) {
        TTIN2ASCOptionsDlgParams params;
        params.model = &model;
        params.cellSize = stored;
        TTIN2ASCOptionsDlg d(nullptr, &params);
        EXPECT_EQ(d.edCellSize->text(), _Double2StrW(5.0, NUM_KIND_EAST));
        // 50 / 5 + 1 = 11, so the count follows the size shown, not the stored one.
        EXPECT_EQ(d.Rows(), 11);
    }
    TTIN2ASCOptionsDlgParams params;
    params.model = &model;
    params.cellSize = 2;
    TTIN2ASCOptionsDlg d(nullptr, &params);
    d.show();
    // A cancelled save dialog keeps the options open.
    fileAnswer.clear();
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_TRUE(fileDialogs[0].Save);
    EXPECT_EQ(fileDialogs[0].Title, LoadLangString(102512));
    EXPECT_EQ(fileDialogs[0].Filter, LoadLangString(102513));
    // 0 is also the value of QDialog::Rejected, so the visibility check is what proves that the
    // dialog stayed open.
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(d.isVisible());
    fileAnswer = QStringLiteral("/tmp/out.asc");
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    // The dialog hands path and size back through the caller's params.
    EXPECT_EQ(params.path, fileAnswer);
    EXPECT_DOUBLE_EQ(params.cellSize, 2.0);
}

TEST_F(DialogsTest, ScaleFieldsShowPartsPerMillionAndBadTextsSaySo)
{
    CEntityPointCloud* c = Cloud(30);
    TPtCGeorefInfoDialog d(nullptr, c, m_doc.get());
    EXPECT_EQ(d.lblModelValue->text(), QStringLiteral("Nuvola"));
    EXPECT_FALSE(d.cbGeoRefIsActive->isChecked());
    // A scale of 1 is a deviation of 0 parts per million.
    EXPECT_EQ(d.lblScaleFactorXPPM->text(), FormatLangString(208013, 0.0));
    d.show();
    struct Case {
        const char* typed;
        bool usable;
        double ppm;
    };
    // The value shown is (scale - 1) * 1000000: 1.5 gives 500000 and 0.999999 gives -1.
    for (const Case k : {Case{"1.5", true, 500000.0}, Case{"abc", false, 0}, Case{"1e39", false, 0},
                         Case{"0.999999", true, -1.0}}) {
        d.edScaleFactorY->clear();
        // Keys arrive one at a time, so the label is also worked out for unfinished texts such as
        // "1."; only the last state is compared.
        QTest::keyClicks(d.edScaleFactorY, QString::fromLatin1(k.typed));
        const QString want = k.usable ? FormatLangString(208013, k.ppm) : LoadLangString(208014);
        EXPECT_EQ(d.lblScaleFactorYPPM->text(), want) << k.typed;
    }
}

// The three parts share one cloud and build on each other: the first leaves an inactive record,
// which the later ones read to see whether anything was written.
TEST_F(DialogsTest, OkWritesTheRecordOrRefusesIt)
{
    CEntityPointCloud* c = Cloud(30);
    // Unchecked with empty fields: the identity, inactive.
    {
        TPtCGeorefInfoDialog d(nullptr, c, m_doc.get());
        for (QLineEdit* e : {d.edTranslationX, d.edRotationZ, d.edScaleFactorX})
            e->setText(QString());
        d.btnOkClick();
        EXPECT_EQ(d.result(), int(QDialog::Accepted));
        tin::gcPTCLOUD3DTRANSFORMPARAMS p;
        ASSERT_TRUE(c->Get3DTransformParams(p));
        EXPECT_EQ(p.flagValid, 1);
        EXPECT_EQ(p.flagActive, 0);
        // An empty translation counts as 0 and an empty scale as 1, so blank fields move and
        // stretch nothing.
        EXPECT_EQ(p.translation[0], 0.0);
        EXPECT_EQ(p.scale[0], 1.0);
        EXPECT_TRUE(boxes.empty());
    }
    // Active with a bad value: 208015, the dialog stays, nothing written.
    {
        TPtCGeorefInfoDialog d(nullptr, c, m_doc.get());
        d.cbGeoRefIsActive->setChecked(true);
        d.edTranslationX->setText(QStringLiteral("abc"));
        d.edScaleFactorZ->setText(QString());
        d.btnOkClick();
        // One message for the whole dialog, although one field is unreadable and another empty.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, LoadLangString(208015));
        EXPECT_NE(d.result(), int(QDialog::Accepted));
    }
    // Active with good values, an undo history: No at 3100 writes nothing; Yes writes.
    boxes.clear();
    auto* pl = new CEntityPLine(Mgr());
    pl->AddVertex(gcVERTEXPOS_LAST, 0, 0, 0);
    pl->AddVertex(gcVERTEXPOS_LAST, 1, 0, 0);
    pl->AutoCreateEUID();
    // DeleteSelection acts on selected entities, so without this there would be no undo step for
    // the question below.
    pl->SetSelected(true, false);
    m_doc->DeleteSelection(nullptr);
    ASSERT_FALSE(m_doc->IsUndoEmpty());
    // No has to come first: Yes empties the undo history, and a pass after it would start without
    // the steps the question is about.
    for (int answer : {IDNO, IDYES}) {
        TPtCGeorefInfoDialog d(nullptr, c, m_doc.get());
        d.cbGeoRefIsActive->setChecked(true);
        d.edTranslationX->setText(QStringLiteral("10"));
        d.edScaleFactorX->setText(QStringLiteral("1.5"));
        answers = {answer};
        boxes.clear();
        d.btnOkClick();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, LoadLangString(3100));
        tin::gcPTCLOUD3DTRANSFORMPARAMS p;
        ASSERT_TRUE(c->Get3DTransformParams(p));
        if (answer == IDNO) {
            EXPECT_NE(d.result(), int(QDialog::Accepted));
            // Still the value from the first part: neither the refused record nor the No has
            // reached the cloud.
            EXPECT_EQ(p.flagActive, 0);
        } else {
            EXPECT_EQ(d.result(), int(QDialog::Accepted));
            EXPECT_EQ(p.flagActive, 1);
            EXPECT_EQ(p.flagValid, 1);
            // Handed over with the third byte cleared; the engine computes its matrices again.
            EXPECT_EQ(d.Record().matricesComputed, 0);
            EXPECT_EQ(p.matricesComputed, 1);
            EXPECT_DOUBLE_EQ(p.translation[0], 10.0);
            EXPECT_DOUBLE_EQ(p.scale[0], 1.5);
            EXPECT_TRUE(m_doc->IsUndoEmpty());
            EXPECT_TRUE(m_doc->IsModified());
        }
    }
}

TEST_F(DialogsTest, TheManagerWritesTheGridWithTheRememberedCellSize)
{
    QTemporaryDir dir;
    // A 20 x 10 m TIN.
    auto* t = new CEntityTriangles(Mgr(), 7);
    t->AutoCreateEUID();
    t->SetName(QStringLiteral("Rilievo"));
    TSmartRef<ITrgManager> mgr;
    GetTDIObject(mgr.Put());
    // 5 x 3 vertices, x from 500 to 520 and y from 800 to 810, with heights climbing from 10 to
    // 14.
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 2; ++j) {
            STrgInputVertex v;
            v.x = 500 + i * 5, v.y = 800 + j * 5, v.z = 10 + i;
            mgr->AddVertex(&v);
        }
    ASSERT_EQ(mgr->Triangulate(nullptr, nullptr), S_OK);
    t->SetTRGManagerObject(mgr.Get());
    auto* empty = new CEntityTriangles(Mgr(), 7);
    empty->AutoCreateEUID();
    empty->SetName(QStringLiteral("Vuoto"));
    Cloud(2);

    // Set before the manager window opens, so its table is filled with this colour.
    t->SetColor(tagCOLORSTRUCT::Palette(1));
    TDlgTINsMgr d(nullptr, Mgr(), m_doc.get(), nullptr);
    d.show();
    ASSERT_TRUE(d.actExportAsESRIGrid->isEnabled());
    // The colour column shows the TIN's colour as the drawing does (palette 1 is red).
    const QColor swatch = d.dgTINs->item(0, 3)->data(Qt::UserRole + 1).value<QColor>();
    // The alpha byte is forced to the same value on both sides, leaving only red, green and blue
    // to compare.
    EXPECT_EQ(swatch.rgb() | 0xFF000000u, Mgr()->GetPalette().GetScreenColor(1) | 0xFF000000u);
    fileAnswer = dir.filePath(QStringLiteral("rilievo.asc"));
    // The size is static and shared by all manager windows, so it is set here instead of relying
    // on what an earlier test left.
    TDlgTINsMgr::s_GridCellSize = 5.0;
    // The options open with the remembered size; 2 typed and confirmed.
    QTimer::singleShot(0, [] {
        auto* o = dynamic_cast<TTIN2ASCOptionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->edCellSize->text(), _Double2StrW(5.0, NUM_KIND_EAST));
        o->edCellSize->setText(QStringLiteral("2"));
        o->btnOkClick();
    });
    // The export works on the current row, so the TIN has to be selected before the action is
    // triggered.
    d.dgTINs->setCurrentCell(0, 1);
    d.actExportAsESRIGrid->trigger();
    EXPECT_DOUBLE_EQ(TDlgTINsMgr::s_GridCellSize, 2.0);
    QFile f(fileAnswer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString head = QString::fromLatin1(f.read(400)).toLower();
    // 20 / 2 + 1 = 11 columns and 10 / 2 + 1 = 6 rows. The word boundary keeps 110 from matching,
    // and lower case makes the keywords' spelling irrelevant.
    EXPECT_TRUE(head.contains(QRegularExpression(QStringLiteral("ncols\\s+11\\b")))) << head.toStdString();
    EXPECT_TRUE(head.contains(QRegularExpression(QStringLiteral("nrows\\s+6\\b")))) << head.toStdString();
    EXPECT_TRUE(head.contains(QRegularExpression(QStringLiteral("cellsize\\s+2\\b")))) << head.toStdString();
    f.close();

    // An empty TIN and a cloud of two points are refused before the options.
    int row = -1;
    // Looked up by its pointer, so the test does not depend on the order in which the window lists
    // the TINs.
    for (int r = 0; r < int(d.Tins().size()); ++r)
        if (d.Tins()[size_t(r)]->entity == empty)
            row = r;
    ASSERT_GE(row, 0);
    d.dgTINs->setCurrentCell(row, 1);
    boxes.clear();
    // The handler is called directly because trigger() does nothing on a disabled action.
    d.actExportAsESRIGridExecute();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangString(102041));
    // The same command now acts on the cloud tab and has a message of its own; two points span no
    // triangle.
    d.pcModels->setCurrentIndex(1);
    d.dgPointClouds->setCurrentCell(0, 1);
    boxes.clear();
    d.actExportAsESRIGridExecute();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LoadLangString(102051));
}
