// The comma, column and block field books of tsdrvSokkia and its CSV point writer.

#include "tests/tsdrvSokkia/SokkiaFixture.h"

namespace {

using FieldBook = SokkiaDriverTest;

QByteArray Lines(std::initializer_list<QByteArray> lines)
{
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

} // namespace

TEST_F(FieldBook, CsvPointWriter)
{
    TDRJobImp job;
    job.AddKnownPoint(u" P7 ", nullptr);
    job.SetKnownPointValue(DRA_NORTH, 5012.5);
    job.SetKnownPointValue(DRA_EAST, 1020.25);
    job.SetKnownPointCode(u"WALL");
    job.AddKnownPoint(u"NOXY", nullptr);
    job.SetKnownPointValue(DRA_NORTH, 1);
    job.AddKnownPoint(u"Q\u00e8", nullptr);
    job.SetKnownPointValue(DRA_NORTH, 1);
    job.SetKnownPointValue(DRA_EAST, 2);
    job.SetKnownPointValue(DRA_HEIGHT, 3.25);
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Export(5, job, &hr), "2,P7,5012.500,1020.250,0.000,\"WALL\"\r\n"
                                   "2,Q\xe8,1.000,2.000,3.250,\"\"\r\n");
    EXPECT_EQ(hr, S_OK);
    TDRJobImp empty;
    EXPECT_EQ(Export(5, empty, &hr), "");
    EXPECT_EQ(hr, S_OK);
}

TEST_F(FieldBook, CommaSeparatedJob)
{
    TDRJobImp job;
    ASSERT_EQ(Import(5, SokkiaFixture("job.csv"), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& st = *job.Stations()[0];
    EXPECT_EQ(Name(st.d), "S1");
    EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.6);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_EAST), 100);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 200);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_HEIGHT), 50);
    EXPECT_EQ(Code(st.d), "STN");
    ASSERT_EQ(st.points.size(), 2u) << "the empty line is skipped; END stops before P9";
    const auto& p1 = *st.points[0];
    EXPECT_EQ(Name(p1.d), "P1");
    EXPECT_DOUBLE_EQ(Value(p1.d, DRA_SDIST), 25);
    EXPECT_NEAR(Value(p1.d, DRA_V), 100 * kGon, 1e-12);
    EXPECT_NEAR(Value(p1.d, DRA_HZ), 50 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(p1.targetHeight, 1.3);
    EXPECT_EQ(Code(p1.d), "PT");
    const auto& p2 = *st.points[1];
    EXPECT_TRUE(IsUndefinedReal(Value(p2.d, DRA_SDIST))) << "type 5 has no distance";
    EXPECT_NEAR(Value(p2.d, DRA_HZ), 150 * kGon, 1e-12);
    EXPECT_EQ(Code(p2.d), "WALL") << "a code without quotes as it stands";
}

TEST_F(FieldBook, CommaSeparatedRecordsRunningOutOfFields)
{
    TDRJobImp job;
    ASSERT_EQ(Import(5, Lines({"1,ONLY", "2,P,10,\"unclosed", "2,Q,10,100,50,1.5,\"A\"B\""}), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    EXPECT_TRUE(IsUndefinedReal(job.Stations()[0]->instrumentHeight));
    ASSERT_EQ(job.Stations()[0]->points.size(), 2u);
    EXPECT_TRUE(IsUndefinedReal(Value(job.Stations()[0]->points[0]->d, DRA_V))) << "an unreadable angle";
    EXPECT_EQ(Code(job.Stations()[0]->points[1]->d), "A");
}

TEST_F(FieldBook, TaggedPointList)
{
    TDRJobImp job;
    ASSERT_EQ(Import(10, SokkiaFixture("tagged.csv"), job), S_OK);
    ASSERT_EQ(job.KnownPoints().size(), 2u) << "Visible n is skipped";
    const auto& a1 = job.KnownPoints()[0]->d;
    EXPECT_EQ(Name(a1), "A1");
    EXPECT_EQ(a1.remark.ToQString(), "first");
    EXPECT_DOUBLE_EQ(Value(a1, DRA_EAST), 100.5);
    EXPECT_DOUBLE_EQ(Value(a1, DRA_NORTH), 200.25);
    EXPECT_DOUBLE_EQ(Value(a1, DRA_HEIGHT), 10);
    EXPECT_EQ(Name(job.KnownPoints()[1]->d), "A3");

    const QByteArray head = "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\n";
    const struct {
        const char* what;
        QByteArray file;
        HRESULT result;
        size_t points;
    } cases[] = {
        {"EOF before the header", "x\r\nEOF\r\nz\r\n", S_OK, 0},
        {"a blank line after the points", head + "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,Y,1,2,3\r\n\r\nQ,Y,1,2,3\r\n",
         HRESULT(0x80070007), 1},
        {"a header without Visible", head + "Name,Meas.x,Meas.y,Meas.z\r\nP,1,2,3\r\n", HRESULT(0x80070007), 0},
        {"a point without its z", head + "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,Y,1,2\r\n", HRESULT(0x80070007), 1},
        {"no EOF at the end", head + "Name,Visible,Meas.x,Meas.y,Meas.z\r\nP,yes,1,2,3", S_OK, 1},
    };
    for (const auto& c : cases) {
        TDRJobImp j;
        EXPECT_EQ(Import(10, c.file, j), c.result) << c.what;
        EXPECT_EQ(j.KnownPoints().size(), c.points) << c.what;
    }
}

TEST_F(FieldBook, StationBookModels7And14)
{
    TDRJobImp j7;
    ASSERT_EQ(Import(7, SokkiaFixture("book7.txt"), j7), S_OK);
    ASSERT_EQ(j7.Stations().size(), 1u);
    EXPECT_EQ(Name(j7.Stations()[0]->d), "ST1");
    EXPECT_EQ(Code(j7.Stations()[0]->d), "BASE");
    EXPECT_DOUBLE_EQ(j7.Stations()[0]->instrumentHeight, 1.55);
    ASSERT_EQ(j7.Stations()[0]->points.size(), 2u) << "model 7 skips code 4";
    const auto& p1 = *j7.Stations()[0]->points[0];
    EXPECT_EQ(Code(p1.d), "WALL");
    EXPECT_NEAR(Value(p1.d, DRA_HZ), 50 * kGon, 1e-12);
    EXPECT_NEAR(Value(p1.d, DRA_V), 100 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(Value(p1.d, DRA_SDIST), 25);
    EXPECT_DOUBLE_EQ(p1.targetHeight, 1.3);
    EXPECT_EQ(Name(j7.Stations()[0]->points[1]->d), "P2");

    TDRJobImp j14;
    ASSERT_EQ(Import(14, SokkiaFixture("book14.txt"), j14), S_OK);
    ASSERT_EQ(j14.Stations().size(), 1u);
    EXPECT_EQ(Name(j14.Stations()[0]->d), "P1");
    EXPECT_EQ(Code(j14.Stations()[0]->d), "STN");
    EXPECT_DOUBLE_EQ(j14.Stations()[0]->instrumentHeight, 1.55);
    const auto& pts = j14.Stations()[0]->points;
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(Name(pts[0]->d), "LONGNAME1234") << "column 9 is not a blank: no code";
    EXPECT_EQ(Code(pts[0]->d), "");
    EXPECT_EQ(Name(pts[1]->d), "P3");
    EXPECT_EQ(Code(pts[1]->d), "TREE");
    EXPECT_DOUBLE_EQ(pts[1]->targetHeight, 1.2);

    TDRJobImp none;
    EXPECT_EQ(Import(14, "", none), HRESULT(0x8007FFFF));
    EXPECT_EQ(Import(7, "EOF\r\n", none), HRESULT(0x8007FFFF));
}

TEST_F(FieldBook, StationBookModel17)
{
    const QByteArray book = SokkiaFixture("book17.txt");
    TDRJobImp job;
    ASSERT_EQ(Import(17, book, job), S_OK);
    ASSERT_EQ(job.Stations().size(), 2u);
    const auto& s1 = *job.Stations()[0];
    EXPECT_EQ(Name(s1.d), "S1");
    EXPECT_DOUBLE_EQ(s1.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_NORTH), 5000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_EAST), 1000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_HEIGHT), 100);
    ASSERT_EQ(s1.points.size(), 3u);
    EXPECT_DOUBLE_EQ(s1.points[0]->targetHeight, 1.3) << "ST.SU takes the prism height";
    EXPECT_NEAR(Value(s1.points[0]->d, DRA_HZ), 120 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(Value(s1.points[1]->d, DRA_SDIST), 41);
    EXPECT_DOUBLE_EQ(s1.points[2]->targetHeight, 1.8);
    EXPECT_EQ(Code(s1.points[2]->d), "FENCE");
    const auto& s2 = *job.Stations()[1];
    EXPECT_EQ(Name(s2.d), "S2");
    ASSERT_EQ(s2.points.size(), 1u) << "the line without a keyword is skipped";
    EXPECT_DOUBLE_EQ(s2.points[0]->targetHeight, 1.4);

    TDRJobImp cut;
    EXPECT_EQ(Import(17, book.left(book.lastIndexOf("END")), cut), HRESULT(0x8007FFFF));
    EXPECT_EQ(cut.Stations().size(), 2u) << "what was read stays";

    TDRJobImp codes;
    ASSERT_EQ(Import(17, SokkiaFixture("book17codes.txt"), codes), S_OK);
    ASSERT_EQ(codes.Stations().size(), 1u);
    EXPECT_EQ(Name(codes.Stations()[0]->d), "ST9");
    ASSERT_EQ(codes.Stations()[0]->points.size(), 1u);
    EXPECT_DOUBLE_EQ(Value(codes.Stations()[0]->points[0]->d, DRA_HDIST), 12.5);
    EXPECT_EQ(Code(codes.Stations()[0]->points[0]->d), "CURB");
}

TEST_F(FieldBook, StationBlocks)
{
    TDRJobImp job;
    ASSERT_EQ(Import(6, SokkiaFixture("blocks.txt"), job), S_OK);
    ASSERT_EQ(job.Stations().size(), 2u);
    const auto& s1 = *job.Stations()[0];
    EXPECT_EQ(Name(s1.d), "S1");
    EXPECT_DOUBLE_EQ(s1.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_NORTH), 5000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_EAST), 1000);
    EXPECT_DOUBLE_EQ(Value(s1.d, DRA_HEIGHT), 100);
    ASSERT_EQ(s1.points.size(), 2u);
    EXPECT_EQ(Name(s1.points[0]->d), "101");
    EXPECT_EQ(Code(s1.points[0]->d), "FENCE");
    EXPECT_EQ(Name(s1.points[1]->d), "S2") << "a name with S has no code line";
    const auto& s2 = *job.Stations()[1];
    EXPECT_EQ(Name(s2.d), "S2");
    ASSERT_EQ(s2.points.size(), 2u);
    const auto& back = *s2.points[0];
    EXPECT_EQ(Name(back.d), "S1") << "the set-up line's backsight";
    EXPECT_DOUBLE_EQ(back.targetHeight, 1.3);
    EXPECT_DOUBLE_EQ(Value(back.d, DRA_SDIST), 30);
    EXPECT_NEAR(Value(back.d, DRA_HZ), 200 * kGon, 1e-12);
    EXPECT_DOUBLE_EQ(s2.points[1]->targetHeight, 1.3) << "1300 without a point is millimetres";
    EXPECT_EQ(Code(s2.points[1]->d), "TREE OAK");

    const struct {
        const char* what;
        QByteArray file;
        HRESULT result;
        size_t stations, points;
    } cases[] = {
        {"a repeated station number continues the station",
         Lines({"1", "1.5", "1 2 3", "A 1.3 1 100 0", "x", "1", "B 1.3 1 100 0", "y"}), S_OK, 1, 2},
        {"an incomplete observation", Lines({"1", "1.5", "1 2 3", "A 1.3 1"}), HRESULT(0x80070007), 1, 1},
        {"an empty line where a record is due", Lines({"1", "1.5", "1 2 3", "", "A 1.3 1 100 0"}), HRESULT(0x80070007),
         1, 0},
        {"an empty code line gives an empty code", Lines({"1", "1.5", "1 2 3", "A 1.3 1 100 0", "", "B 1.3 1 100 0"}),
         S_OK, 1, 2},
        {"a short coordinate line ends the read", Lines({"1", "1.5", "1 2", "A 1.3 1 100 0"}), S_OK, 1, 0},
        {"an incomplete set-up of a second station", Lines({"1", "1.5", "1 2 3", "2", "1.5 1.3"}), HRESULT(0x80070007),
         2, 1},
    };
    for (const auto& c : cases) {
        TDRJobImp j;
        EXPECT_EQ(Import(6, c.file, j), c.result) << c.what;
        ASSERT_EQ(j.Stations().size(), c.stations) << c.what;
        EXPECT_EQ(j.Stations().back()->points.size(), c.points) << c.what;
    }
}

TEST_F(FieldBook, SetCommaJob)
{
    TDRJobImp job;
    ASSERT_EQ(Import(8, SokkiaFixture("set.csv"), job), S_OK);
    EXPECT_EQ(job.CoordinateOrder(), 2);
    ASSERT_EQ(job.Stations().size(), 1u);
    const auto& st = *job.Stations()[0];
    EXPECT_EQ(Name(st.d), "ST1");
    EXPECT_EQ(Code(st.d), "BASE");
    EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(Value(st.d, DRA_NORTH), 5000);
    ASSERT_EQ(st.points.size(), 4u) << "Xx is skipped; the empty line does not end the read";
    EXPECT_EQ(Code(st.points[0]->d), "WALL");
    EXPECT_DOUBLE_EQ(Value(st.points[0]->d, DRA_SDIST), 25);
    const auto& p2 = *st.points[1];
    EXPECT_TRUE(IsUndefinedReal(Value(p2.d, DRA_SDIST))) << "Ee has no distance";
    EXPECT_NEAR(Value(p2.d, DRA_V), 90 * kGon, 1e-12) << "vertical mode 2: 100 - 10 gon";
    EXPECT_EQ(Code(p2.d), "") << "a code with ? is not set";
    const auto& p4 = *st.points[2];
    EXPECT_EQ(Name(p4.d), "P4");
    EXPECT_DOUBLE_EQ(Value(p4.d, DRA_NORTH), 5200) << "Fd: the fourth-last field";
    EXPECT_DOUBLE_EQ(Value(p4.d, DRA_HEIGHT), 102);
    EXPECT_NEAR(Value(st.points[3]->d, DRA_HZ), 390 * kGon, 1e-9) << "horizontal mode 1";
    ASSERT_EQ(job.KnownPoints().size(), 1u);
    EXPECT_EQ(Code(job.KnownPoints()[0]->d), "PILLAR");
    EXPECT_DOUBLE_EQ(Value(job.KnownPoints()[0]->d, DRA_EAST), 1200);

    const QByteArray m = "M,d,ST,?,1.5,0,0,5000,1000,100,0,,,,,,,,,,";
    const struct {
        const char* what;
        QByteArray file;
        HRESULT result;
    } cases[] = {
        {"an unknown instrument", Lines({"A,SET9X", "P,Ea,0100,,1,x,1,1,1"}), HRESULT(0x80070007)},
        {"an incomplete station", Lines({"M,d,ST,?,1.5"}), HRESULT(0x80070007)},
        {"an incomplete point", Lines({m + "2", "P,Ea,0100,,1,x,1"}), HRESULT(0x80070007)},
        {"bad flags skip the line", Lines({m + "2", "P,Ea,0130,,1,x,1,1,1", "P,Ea,01"}), S_OK},
    };
    for (const auto& c : cases) {
        TDRJobImp j;
        EXPECT_EQ(Import(8, c.file, j), c.result) << c.what;
    }

    TDRJobImp swapped;
    ASSERT_EQ(Import(8, Lines({m + "1", "K,Ed,0100,,0,x,7,8,9", "F,Fd,0100,,7,8,9,"}), swapped), S_OK);
    EXPECT_EQ(swapped.CoordinateOrder(), 1);
    EXPECT_DOUBLE_EQ(Value(swapped.Stations()[0]->d, DRA_NORTH), 1000) << "field 20 = 1 swaps 41 and 42";
    EXPECT_DOUBLE_EQ(Value(swapped.KnownPoints()[0]->d, DRA_NORTH), 8);
    EXPECT_DOUBLE_EQ(Value(swapped.Stations()[0]->points[0]->d, DRA_EAST), 7);
}
