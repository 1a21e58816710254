// The document's hand-over of a roto-translation to the field book, and the book applying it to
// its points.

#include "document/CadastreTransfers.h"
#include "document/DocumentHooks.h"
#include "document/Document.h"
#include "document/DocumentImages.h"
#include "platform/cadengine/CadManager.h"
#include "platform/cadengine/Drawing.h"
#include "platform/cadengine/EntityImage.h"
#include "platform/cadengine/EntityPoint.h"
#include "platform/cadengine/EntityText.h"
#include "platform/raster/LImage.h"
#include "platform/raster/RasterImage.h"
#include "platform/fieldbook/FieldBook.h"
#include "tests/cadastre/FieldBookHost.h"
#include "tests/document/DocTestFixture.h"
#include "transform/rototransl/ParamRotoTraslaObj.h"
#include "transform/rototransl/StandardRotoTraslaObj.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using Rec = GfxRotoTransStreamableCoeffs;

// Passes roto-translations, map extracts and point lists through the document and checks what
// reaches the field book, the disk and the drawing. A transformation object yields a coefficient
// record, the document hands it to the attached book, and the book stores it and moves its points.
// The book's points live in a store outside the fixture, reached by free functions and UIDs, so it
// is cleared around each test. A test that needs the book attaches the host to the document before
// calling it.
class RotoTranslationHandOver : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseBuildMessageFiles();
        fbClearAll();
        m_Doc = std::make_unique<TBookDocument>(nullptr, nullptr, nullptr, 1);
        m_Doc->CreateCadManager(nullptr);
    }
    void TearDown() override { fbClearAll(); }
    // A point of the host's book with its own east and north.
    void BookPoint(uint32_t uid, double e, double n)
    {
        // The point has to exist in the book before its data can be set, as the data is addressed
        // by UID alone.
        fbCreateBookPoint(uid, kBookUID);
        SFBPointListData d;
        d.East = e;
        d.North = n;
        d.Z = 7;
        fbSetPointListData(uid, d);
    }
    // Reads the position back from the store, so the tests see what the book holds and not the
    // values they put in.
    T_POINT2D BookXY(uint32_t uid)
    {
        double e, n, z;
        fbPointFromUID(uid)->GetFieldBookXYZ(&e, &n, &z);
        return {e, n};
    }
    static constexpr uint32_t kBookUID = 900; // the host's book
    std::unique_ptr<TBookDocument> m_Doc;
    // Declared after the document and so destroyed before it, while the document it may be
    // attached to still exists.
    TFieldBookHost m_Host;
};

TEST_F(RotoTranslationHandOver, ParametricObjectGivesTheKind15RecordAndMovesTheBook)
{
    m_Host.Attach(m_Doc.get());
    BookPoint(1, 10, 0);
    BookPoint(2, -1e100, -1e100); // no position of its own: it stays so
    CParamRotoTraslaObj t;
    // The arguments are pivot, angle, scale and the two translations, as the record built below
    // lays them out.
    t.SetParams(T_POINT2D{5, 5}, M_PI / 2, 2.0, 100, 200);
    ASSERT_EQ(m_Doc->ApplyRotoTranslation(&t), S_OK);
    Rec r;
    ASSERT_EQ(m_Host.Book()->GetRotoTranslation(&r), S_OK);
    // the record as the book is handed it: every byte not listed is 0
    Rec want;
    want.kind = 15;
    // The CL_ constants count from the start of the record, while data begins 16 bytes in, hence
    // the subtraction.
    want.data[Rec::CL_FLAGS - 16] = 1;
    want.SetReal(Rec::CL_ANGLE, M_PI / 2);
    want.SetReal(Rec::CL_PIVOTX, 5);
    want.SetReal(Rec::CL_PIVOTY, 5);
    want.SetReal(Rec::CL_SCALE, 2.0);
    // SetParams takes no ratio, but the record must still carry 1.0 here and not the zero of an
    // unset field.
    want.SetReal(Rec::CL_RATIO, 1.0);
    want.SetReal(Rec::CL_TRANSX, 100);
    want.SetReal(Rec::CL_TRANSY, 200);
    EXPECT_EQ(std::memcmp(&r, &want, sizeof r), 0);
    // The expected record takes this word from its own default, so the byte comparison could not
    // notice a change in it. This line pins the value itself.
    EXPECT_EQ(r.Word(0), 308u);
    // the book's point moves as the drawing does
    T_POINT2D image{};
    // The object moves the point by its own formula and the book by the coefficients it was
    // handed. Agreement within 1e-9 shows that both read the angle, pivot and scale the same way.
    t.TransformPoint(T_POINT2D{10, 0}, image);
    EXPECT_NEAR(BookXY(1).X, image.X, 1e-9);
    EXPECT_NEAR(BookXY(1).Y, image.Y, 1e-9);
    EXPECT_EQ(BookXY(2).X, -1e100);
    // Two points were in the book, yet the host is notified once for the whole transformation.
    EXPECT_EQ(m_Host.Updates(), 1);
}

TEST_F(RotoTranslationHandOver, CoupleObjectGivesTheSolversRecord)
{
    m_Host.Attach(m_Doc.get());
    BookPoint(1, 3, 4);
    CStandardRotoTraslaObj t;
    // The couples describe an exact quarter turn with a shift: (0, 0) goes to (50, 20), (10, 0) to
    // (50, 30) and (0, 10) to (40, 20). A rigid solution therefore fits without residuals.
    for (const auto& [sx, sy] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {0.0, 10.0}}) {
        SRotoTraslaCouple c;
        c.srcX = sx;
        c.srcY = sy;
        c.dstX = 50 - sy; // turned a quarter and shifted
        c.dstY = 20 + sx;
        t.AddCouple(c);
    }
    // The object has to be solved before the hand-over; the next test shows that unsolved couples
    // are refused.
    ASSERT_TRUE(t.Compute(GFXRT_KIND_CLASSIC_RIGID));
    ASSERT_EQ(m_Doc->ApplyRotoTranslation(&t), S_OK);
    Rec fromBook, fromSolver;
    ASSERT_EQ(m_Host.Book()->GetRotoTranslation(&fromBook), S_OK);
    // The same record asked straight from the object. Byte equality means the document passes it
    // to the book unaltered.
    ASSERT_TRUE(t.GetSolverParams(&fromSolver));
    EXPECT_EQ(std::memcmp(&fromBook, &fromSolver, sizeof fromBook), 0);
    // By the rule of the couples, (3, 4) becomes (50 - 4, 20 + 3) = (46, 23).
    EXPECT_NEAR(BookXY(1).X, 46, 1e-9);
    EXPECT_NEAR(BookXY(1).Y, 23, 1e-9);
}

TEST_F(RotoTranslationHandOver, RefusalsLeaveTheBookAlone)
{
    // These two are refused for what was not done to them: one never got its parameters, the other
    // was never computed.
    CParamRotoTraslaObj noParams;
    CStandardRotoTraslaObj unsolved;
    CParamRotoTraslaObj good;
    good.SetParams(T_POINT2D{0, 0}, 0.1, 1.0, 1, 1);
    struct Case {
        const char* what;
        bool withBook;
        CRotoTraslaBaseObj* object;
        HRESULT result;
    } cases[] = {
        {"no object", true, nullptr, E_INVALIDARG},
        {"no field book", false, &good, E_FAIL},
        {"parametric without parameters", true, &noParams, E_INVALIDARG},
        {"couples not solved", true, &unsolved, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // Run again for each case to get an empty store and a new document. Without it the book
        // attached in the first case would still be there for the one that needs none.
        SetUp();
        if (c.withBook)
            m_Host.Attach(m_Doc.get());
        BookPoint(1, 3, 4);
        EXPECT_EQ(m_Doc->ApplyRotoTranslation(c.object), c.result) << c.what;
        // Compared exactly, since a refused transformation must not touch the coordinate at all.
        EXPECT_EQ(BookXY(1).X, 3) << c.what;
        if (c.withBook) {
            Rec r;
            // E_FAIL here means that the book holds no record, so the refusal came before anything
            // was stored.
            EXPECT_EQ(m_Host.Book()->GetRotoTranslation(&r), E_FAIL) << c.what;
            EXPECT_EQ(m_Host.Updates(), 0) << c.what;
        }
    }
}

// Works on the store alone, without document or host, and therefore clears it itself at the start
// and at the end.
TEST(FieldBookStore, RefusesRecordsItCannotTransformBy)
{
    UseBuildMessageFiles();
    fbClearAll();
    TSmartRef<IFBDocument> book = fbCreateDocument(5);
    fbCreateBookPoint(1, 5);
    SFBPointListData d;
    d.East = 1;
    d.North = 2;
    fbSetPointListData(1, d);
    Rec wrongSize;
    // The kind is one the book accepts, so the size is the only reason left for the refusal. The
    // second record is the reverse: default size, unknown kind.
    wrongSize.size = 300;
    wrongSize.kind = 15;
    Rec unknownKind;
    unknownKind.kind = 99;
    EXPECT_EQ(book->ApplyRotoTranslation(nullptr), E_POINTER);
    EXPECT_EQ(book->ApplyRotoTranslation(&wrongSize), E_INVALIDARG);
    EXPECT_EQ(book->ApplyRotoTranslation(&unknownKind), E_INVALIDARG);
    double e, n, z;
    fbPointFromUID(1)->GetFieldBookXYZ(&e, &n, &z);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(n, 2);
    // the point's drawing link and code
    TSmartRef<IFBPoint> p = fbPointFromUID(1);
    // Zero is the link of a point not yet tied to a drawing entity.
    EXPECT_EQ(p->GetCadEUID(), 0u);
    p->SetCadEUID(77);
    p->SetCode(u"12*");
    CLWideStr code;
    p->GetCode(&code);
    EXPECT_EQ(p->GetCadEUID(), 77u);
    EXPECT_EQ(code.ToQString(), QStringLiteral("12*"));
    fbClearAll();
}


// The ".emp" export: the book's map-extract rows, the header in place of the title row, the
// image beside the file and its framing row.
class MapExtractExport : public RotoTranslationHandOver {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it creates the document that the host is
        // attached to.
        RotoTranslationHandOver::SetUp();
        ASSERT_TRUE(m_Dir.isValid());
        m_Host.Attach(m_Doc.get());
    }
    QString Path(const QString& name) const { return m_Dir.path() + QLatin1Char('/') + name; }
    // Opened without text translation, so the CR LF line ends stay visible to the comparisons. A
    // file that cannot be opened reads as empty, which is why absence is tested with
    // QFile::exists.
    QByteArray Read(const QString& name) const
    {
        QFile f(Path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    HRESULT Export(const QString& name)
    {
        // Kept in a named variable because utf16() points into the string, which has to live until
        // the export returns.
        const QString dir = m_Dir.path();
        return m_Doc->ExportMapExtract(reinterpret_cast<const char16_t*>(dir.utf16()),
                                       reinterpret_cast<const char16_t*>(name.utf16()));
    }
    void Rows(std::initializer_list<const char16_t*> rows)
    {
        for (const char16_t* r : rows)
            m_Host.Book()->AddSectionRow(11, r);
    }
    // A 10 x 10 picture of 10 dots a metre (1 m wide), drawn at scale 1 about (cx, cy).
    CEntityImage* Image(const QString& file, double cx, double cy)
    {
        QImage pic(10, 10, QImage::Format_RGB32);
        pic.fill(Qt::white);
        pic.setDotsPerMeterX(10);
        pic.setDotsPerMeterY(10);
        TSmartRef<KImgMgr::ILImage> img;
        imgCreateNew(pic, img.Put());
        gcIMAGEPARAMS2 p;
        p.hImage = img->ShareHandle();
        p.OriginX = cx;
        p.OriginY = cy;
        CEntityImage* e = CreateImageEntity(m_Doc.get(), file, p, 0, false);
        // Gives back the handle obtained from ShareHandle once the entity is made. The exports
        // that follow count on the entity still having its picture.
        rasterRelease(p.hImage);
        return e;
    }
    QTemporaryDir m_Dir;
};

TEST_F(MapExtractExport, RowsHeaderAndFraming)
{
    // The second row is the one that gives way to the header row. With an empty header the
    // AUTOALLESTITO line takes its place, so that line then appears twice in the file.
    Rows({u"0|AUTOALLESTITO|0|0|0|0|0|0|0|0|", u"6|estratto di mappa|", u"1|12|100.5|200.25|"});
    struct Case {
        const char* what;
        QString header;
        QString name;
        QString file;
        QByteArray title;
    } cases[] = {
        {"no extension", QString(), QStringLiteral("map"), QStringLiteral("map.emp"),
         "0|AUTOALLESTITO|0|0|0|0|0|0|0|0|"},
        {"other extension", QStringLiteral("7|MY HEADER|"), QStringLiteral("b.txt"), QStringLiteral("b.emp"),
         "7|MY HEADER|"},
    };
    // The names also cover the extension: "map" gets ".emp" added, while "b.txt" has its own
    // replaced and becomes "b.emp".
    for (const Case& c : cases) {
        m_Host.Book()->SetHeaderRow(reinterpret_cast<const char16_t*>(c.header.utf16()));
        EXPECT_EQ(Export(c.name), S_OK) << c.what;
        EXPECT_EQ(Read(c.file), "0|AUTOALLESTITO|0|0|0|0|0|0|0|0|\r\n" + c.title + "\r\n1|12|100.5|200.25|\r\n")
            << c.what;
        // No image is in the drawing yet, so no picture may appear beside the file.
        EXPECT_FALSE(QFile::exists(QFileInfo(Path(c.file)).path() + QLatin1Char('/') +
                                   QFileInfo(c.file).completeBaseName() + QStringLiteral(".png")))
            << c.what;
    }
    // a loaded image: saved beside the file, framing row after the rows
    Image(QStringLiteral("/nowhere/scan.tif"), 500, 800);
    // The image's path does not exist, so the picture beside the file can only come from the one
    // loaded in memory.
    EXPECT_EQ(Export(QStringLiteral("framed")), S_OK);
    const QList<QByteArray> lines = Read(QStringLiteral("framed.emp")).split('\n');
    // Three rows and the framing row, plus the empty piece after the last line end. The framing
    // row gives Y before X: 800 + 4 x 0.1 = 800.4, then 500 - 5 x 0.1 = 499.5.
    ASSERT_EQ(lines.size(), 5);
    // pixel size 0.1: X = cx - 5 s, Y = cy + 4 s
    EXPECT_EQ(lines[3], "6|INQUADRAMENTO|800.4000000000|499.5000000000|0.100000|0|0|0.000000|\r");
    QImage back(Path(QStringLiteral("framed.png")));
    EXPECT_EQ(back.size(), QSize(10, 10));
}

TEST_F(MapExtractExport, EmptySectionWritesOnlyTheImage)
{
    const QString source = Path(QStringLiteral("scan.png"));
    // The file on disk is 4 x 4, while the picture that Image loads under its name is 10 x 10. The
    // size expected below thus shows that the export takes the file and not the picture in memory.
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(source));
    Image(source, 0, 0);
    EXPECT_EQ(Export(QStringLiteral("x.emp")), S_OK);
    // Without rows no ".emp" is written, and the export still counts as successful because of the
    // image.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("x.emp"))));
    EXPECT_EQ(QImage(Path(QStringLiteral("x.png"))).size(), QSize(4, 4));
    // the image already is the target: it stays whole
    EXPECT_EQ(Export(QStringLiteral("scan")), S_OK);
    EXPECT_EQ(QImage(source).size(), QSize(4, 4));
}

TEST_F(MapExtractExport, BadPlacesAreRefusedAndTheOldFileStays)
{
    Rows({u"1|1|0|0|"});
    ASSERT_EQ(Export(QStringLiteral("keep.emp")), S_OK);
    const QByteArray old = Read(QStringLiteral("keep.emp"));
    // Missing arguments, null or empty, give E_INVALIDARG. A well-formed place that turns out not
    // to exist gives E_FAIL.
    struct Case {
        const char16_t* folder;
        const char16_t* name;
        HRESULT result;
    } cases[] = {
        {u"", u"a.emp", E_INVALIDARG},
        {nullptr, u"a.emp", E_INVALIDARG},
        {u"/tmp", u"", E_INVALIDARG},
        {u"/nonexistent-folder-of-the-test/sub", u"a.emp", E_FAIL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_Doc->ExportMapExtract(c.folder, c.name), c.result);
    // a place that cannot take the file: a folder of that name, a folder no file goes into
    ASSERT_TRUE(QDir(m_Dir.path()).mkdir(QStringLiteral("blocked.emp")));
    // The name becomes "blocked.emp", which is taken by the folder just made. The export must fail
    // and leave that folder in place.
    EXPECT_EQ(Export(QStringLiteral("blocked")), E_FAIL);
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("blocked.emp"))).isDir());
    // On Linux /proc exists but takes no new files, so this fails at the writing and not at the
    // check for the folder.
    EXPECT_EQ(m_Doc->ExportMapExtract(u"/proc", u"a.emp"), E_FAIL);
    EXPECT_EQ(Read(QStringLiteral("keep.emp")), old);
}

TEST_F(RotoTranslationHandOver, PointListsRefuseBadListsAndKeepInputsWithoutOrientation)
{
    SMapExtractPoint records[2];
    records[0].InX = 1, records[0].InY = 2, records[0].InZ = 3;
    // A leftover value in the output. It must read 1, the input, after the failed call, which
    // shows that the outputs are overwritten even without an orientation.
    records[0].OutX = 9;
    // The three bad shapes are a null list, a negative count and a count of 2 without records.
    // Each must be refused before a record is read.
    SMapExtractPointList bad{-1, records};
    SMapExtractPointList noRecords{2, nullptr};
    SMapExtractPointList good{2, records};
    SProposalPointList badCopy{-3, nullptr};
    EXPECT_EQ(m_Doc->TransformMapExtractPoints(0, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_Doc->TransformMapExtractPoints(0, &bad), E_INVALIDARG);
    EXPECT_EQ(m_Doc->TransformMapExtractPoints(0, &noRecords), E_INVALIDARG);
    EXPECT_EQ(m_Doc->CopyPointsToProposal(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_Doc->CopyPointsToProposal(&badCopy), E_INVALIDARG);
    // without a project and an orientation: E_FAIL, the outputs are the inputs
    EXPECT_EQ(m_Doc->TransformMapExtractPoints(1, &good), E_FAIL);
    // the record is packed: its members are compared by value, never bound to a reference
    EXPECT_EQ(double(records[0].OutX), 1);
    EXPECT_EQ(double(records[0].OutY), 2);
    EXPECT_EQ(double(records[0].OutZ), 3);
}

// Field-book points into the proposal: codes shortened, proposal points made once and then
// updated, labels, drawings.
TEST_F(RotoTranslationHandOver, PointsGoToTheProposalOnceWithTheirCodes)
{
    CCadManager* m = m_Doc->GetCadManager();
    auto drawing = [m](const char* name) {
        auto* d = new CDrawing(m, 6);
        d->AutoCreateEUID();
        d->SetName(QString::fromLatin1(name));
        return d;
    };
    drawing("EstrattoDiMappa");
    // The copy is given no drawing by the test. These two pointers are kept to check where the
    // points and their copies end up.
    CDrawing* libretto = drawing("Libretto");
    CDrawing* proposta = drawing("Proposta");
    // The hooks are shared by the whole process, so the current one is saved here and put back at
    // the end of the test.
    const auto old = DocumentHooks().CadastreOrientation;
    // Stands in for the project's orientation with one that changes nothing: scale and ratio 1,
    // the rest left at the record's defaults. The copies must therefore have the coordinates of
    // their originals.
    DocumentHooks().CadastreOrientation = [](CDocument*, bool, GfxRotoTransStreamableCoeffs& r) {
        r = GfxRotoTransStreamableCoeffs{};
        r.kind = GFXRT_KIND_CLASSIC_RIGID;
        r.SetReal(GfxRotoTransStreamableCoeffs::CL_SCALE, 1.0);
        r.SetReal(GfxRotoTransStreamableCoeffs::CL_RATIO, 1.0);
        return true;
    };
    // A closing "*" or "#" is cut from the code before it goes to the book. A code without either
    // is copied too, but leaves the book's code empty. One that is only a mark, with or without a
    // blank, has nothing left and is skipped.
    struct Case {
        const char* code;
        bool copied;
        const char* bookCode;
    } cases[] = {{"12*", true, "12"}, {"13#", true, "13"}, {"14", true, ""}, {"*", false, ""}, {" #", false, ""}};
    std::vector<SProposalPoint> records;
    std::vector<CEntityPoint*> points;
    // Each record reaches its drawing point in two steps: it refers to a field-book point, which
    // carries the EUID of the drawing entity. The position (i, 2i, 3) lets the copies be told
    // apart later.
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto* p = new CEntityPoint(m);
        p->AutoCreateEUID();
        p->SetXYZ(double(i), 2.0 * i, 3.0);
        p->SetCode(QStringLiteral("P%1").arg(i));
        points.push_back(p);
        TSmartRef<IFBPoint> fb = fbCreatePoint(uint32_t(200 + i));
        fb->SetCadEUID(p->GetEUID());
        SProposalPoint r;
        r.Code = CodesDB::TBrvStdCode(QString::fromLatin1(cases[i].code));
        r.Point = fb.Get();
        records.push_back(r);
    }
    // The list only points into the vector, so no record may be added after this line.
    SProposalPointList list{int32_t(records.size()), records.data()};
    const int entities = m->GetEntityCount();
    ASSERT_EQ(m_Doc->CopyPointsToProposal(&list), S_OK);
    const int made = m->GetEntityCount() - entities;
    EXPECT_EQ(made, 6); // three points, each with its label
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CLWideStr code;
        records[i].Point->GetCode(&code);
        EXPECT_EQ(code.ToQString(), QString::fromLatin1(c.bookCode)) << c.code;
        // Only the points that were copied move to this drawing; the skipped ones stay where they
        // were.
        EXPECT_EQ(points[i]->GetDrawing() == libretto, c.copied) << c.code;
        if (!c.copied)
            continue;
        // The proposal code is the shortened one with "*" added, whichever mark it had: "12*"
        // stays "12*", "13#" becomes "13*" and "14" becomes "14*".
        const QString proposal = (QString::fromLatin1(c.code).endsWith(u'*') || QString::fromLatin1(c.code).endsWith(u'#')
                                      ? QString::fromLatin1(c.code).chopped(1)
                                      : QString::fromLatin1(c.code)) +
                                 QLatin1Char('*');
        CEntityPoint* p = m->FindPointByUniqueCode(proposal);
        ASSERT_NE(p, nullptr) << c.code;
        EXPECT_EQ(p->GetDrawing(), proposta);
        // X is still the index because the orientation set above leaves positions as they are.
        EXPECT_EQ(p->GetX(), double(i));
        ASSERT_NE(p->GetFirstLabel(), nullptr);
        EXPECT_EQ(p->GetFirstLabel()->GetDrawing(), proposta);
    }
    // again: found by their codes and moved, none made
    points[0]->SetXYZ(50, 60, 0);
    // The first original now lies at (50, 60). The second run must find the existing "12*" and
    // move it there, with the entity count unchanged.
    ASSERT_EQ(m_Doc->CopyPointsToProposal(&list), S_OK);
    EXPECT_EQ(m->GetEntityCount() - entities, made);
    EXPECT_EQ(m->FindPointByUniqueCode(QStringLiteral("12*"))->GetX(), 50);
    // Neither run leaves an entry in the undo history, although both changed the drawing.
    EXPECT_EQ(m_Doc->GetUndoCount(), 0);
    DocumentHooks().CadastreOrientation = old;
}

} // namespace
