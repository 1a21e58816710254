// tsdrvPardel and rows with a damaged byte (AutoStation files, job files, GSI observation rows):
// a station, point or code row still opens what it stood for, so that the rows after it stay
// with it and never reach the station, point or code before; the row is told once.

#include "tests/tsdrvPardel/PardelFixture.h"

namespace {

using PardelDamagedRows = PardelDriverTest;

// The stations in order with their observations, "~" for a station opened by a damaged row, and
// codes after a slash: "S1/SC[P1/CODE,P2] ~[P3]".
QString Layout(const TDRJobImp& job)
{
    const auto withCode = [](const TDRObjectData& d, const QString& name) {
        const QString code = d.code.ToQString();
        return code.isEmpty() ? name : name + QLatin1Char('/') + code;
    };
    QStringList stations;
    for (const auto& st : job.Stations()) {
        QStringList points;
        for (const auto& p : st->points)
            points << withCode(p->d, p->d.name.ToQString());
        const QString name = withCode(st->d, st->damaged ? QStringLiteral("~") : st->d.name.ToQString());
        stations << name + QLatin1Char('[') + points.join(',') + QLatin1Char(']');
    }
    return stations.join(' ');
}

// The fixture with `from` (its first place) replaced by `to`.
QByteArray Damaged(const char* fixture, const QByteArray& from, const QByteArray& to)
{
    QByteArray bytes = PardelFixture(fixture);
    const qsizetype at = bytes.indexOf(from);
    EXPECT_GE(at, 0) << fixture;
    return at < 0 ? bytes : bytes.replace(at, from.size(), to);
}

QByteArray Nul(const char* text)
{
    QByteArray t(text);
    t[t.size() - 1] = '\0';
    return t;
}

} // namespace

// Each reader over its fixture with one damaged byte: where the rows after the damaged one go.
TEST_F(PardelDamagedRows, ADamagedRowKeepsItsNeighboursWhereTheyBelong)
{
    struct {
        const char* what;
        std::vector<int32_t> models;
        QByteArray bytes;
        const char* layout;
        int64_t unread; // job_comma.dat tells two rows of its own
    } const cases[] = {
        {"an AutoStation file", {9, 10}, PardelFixture("autostation.txt"), "AutoSt/AutoStation[T1/CF] S1/SCODE[T2,T3]", 0},
        {"an AutoStation station with a NUL in its name keeps its observations", {9, 10},
         Damaged("autostation.txt", "A,S1,", Nul("A,S1") + ","), "AutoSt/AutoStation[T1/CF] ~/SCODE[T2,T3]", 1},
        {"an AutoStation station with a NUL for its letter", {9, 10},
         Damaged("autostation.txt", "A,S1,", Nul("A") + ",S1,"), "AutoSt/AutoStation[T1/CF] ~[T2,T3]", 1},
        {"an AutoStation station code with a NUL is missing", {9, 10},
         Damaged("autostation.txt", "SCODE", Nul("SCODE")), "AutoSt/AutoStation[T1/CF] S1[T2,T3]", 1},
        {"an AutoStation observation with a NUL in its name is left out with its code", {9, 10},
         Damaged("autostation.txt", "G,T3,", Nul("G,T3") + ","), "AutoSt/AutoStation[T1/CF] S1/SCODE[T2]", 1},
        {"a comma job's station with a NUL in its name keeps its observations", {3},
         Damaged("job_comma.dat", "C,ST1,", Nul("C,ST1") + ","), "[P0/BEFORE] ~/PILLAR[P3/CE,P4,P4B,P5/CD,P6]", 3},
        {"a comma job's station whose coordinate does not read still opens one", {3},
         Damaged("job_comma.dat", "C,ST1,1000.000", "C,ST1,10x0.000"), "[P0/BEFORE] ~[P3/CE,P4,P4B,P5/CD,P6]", 3},
        {"an NM job's station with a NUL for its letter", {3}, Damaged("job_nm.dat", "C,ST1", Nul("C") + ",ST1"),
         "~[P3/CE,P6]", 1},
        // a damaged header byte stands for the one it replaced: the job is not read in the other form
        {"an NM job whose header holds a NUL", {3}, Damaged("job_nm.dat", "01nm", Nul("01nm")), "ST1/PIL[P3/CE,P6]", 1},
        // the station row's code stands for the current code: a code row that did not read is
        // missing, never the code row before (CODE1)
        {"GSI rows: a damaged code row before a station", {1, 2, 11, 12},
         Damaged("obs.gsi", "PILLAR", Nul("PILLAR")), "[P0,P1] ST1[P2,P3,P4]", 1},
        {"GSI rows: a station with a NUL in its name keeps its observations", {1, 2, 11, 12},
         Damaged("obs.gsi", "0000ST1", Nul("0000ST1")), "[P0,P1] ~/PILLAR[P2,P3,P4]", 1},
    };
    for (const auto& c : cases)
        for (const int32_t model : c.models) {
            SCOPED_TRACE(std::string(c.what) + ", model " + std::to_string(model));
            TDRJobImp job;
            const int64_t before = host->UnreadTotal();
            ASSERT_EQ(Import(model, c.bytes, job), S_OK);
            EXPECT_EQ(host->UnreadTotal() - before, c.unread);
            EXPECT_EQ(Layout(job).toStdString(), c.layout);
        }
}

// What belongs to a damaged point leaves with it; a damaged word is missing, the row's others stay.
TEST_F(PardelDamagedRows, ADamagedPointTakesWhatBelongsToIt)
{
    TDRJobImp job;
    ASSERT_EQ(Import(9, Damaged("autostation.txt", "C,T2,", Nul("C,T2") + ","), job), S_OK);
    EXPECT_EQ(Layout(job), "AutoSt/AutoStation[T1/CF] S1/SCODE[T3]");
    EXPECT_EQ(job.DamagedMeasuredPointCount(), 1);
    EXPECT_EQ(job.DamagedKnownPointCount(), 1) << "the target's coordinates go with it";
    EXPECT_EQ(KnownNamed(job, u"T2"), nullptr);

    // a GSI observation whose vertical angle did not read: its face cannot be told
    TDRJobImp gsi;
    ASSERT_EQ(Import(1, Damaged("obs.gsi", "22.322+0000000009000000 31..00+0000000000012000",
                                QByteArray("22.322+000000000900000\0 31..00+0000000000012000", 47)),
                     gsi),
              S_OK);
    const TDRMeasuredPointImp* p0 = ObservationNamed(gsi, u"P0");
    ASSERT_NE(p0, nullptr);
    EXPECT_FALSE(p0->d.values.Has(DRA_HZ));
    EXPECT_FALSE(p0->d.values.Has(DRA_HZ_FACE2));
    EXPECT_DOUBLE_EQ(Value(p0->d, DRA_SDIST), 12.0);
}
