// The fixed-record field-book files of models 5 and 6: the bytes written, read back, and the
// records that end an import.

#include "tests/tsdrvNikon/NikonFixture.h"

namespace {

// Checks how models 5 and 6 export a job to 149-byte records and import it back. The helpers build
// the expected records byte for byte and fill jobs with known points, so exports are compared
// exactly and imports can be fed hand-made records. Model 6 carries known points under a job name,
// while model 5 carries stations with the observations that follow them. Failing input is judged
// both by the result code and by what stayed in the job.
QByteArray Record(const QByteArray& text)
{
    QByteArray r(1, char(0x94));
    // The lead byte and at most 147 bytes of text make 148, so even a full record ends in at least
    // one blank. "Nome: SITE" takes 10 bytes and gets 138 blanks.
    r += text.left(147);
    r += QByteArray(149 - r.size(), ' ');
    return r;
}

// Values set through the pointer after the point is added still reach the job. East goes in as 41
// and north as 42, while the model 6 record writes north first.
void AddPoint(TDRJobImp& job, const char16_t* name, const char16_t* code, double e, double n, double h)
{
    TSmartRef<IDRKnownPoint> p;
    job.AddKnownPoint(name, p.Put());
    p->SetCode(code);
    p->SetValue(41, e);
    p->SetValue(42, n);
    p->SetValue(43, h);
}

} // namespace

TEST_F(NikonDriver, NomeRecordFileGolden)
{
    TDRJobImp job;
    job.SetJobName(u" SITE ");
    AddPoint(job, u"P1", u"FENCE", 2000.25, 1000.5, 10);
    QByteArray bytes;
    ASSERT_EQ(Export(6, job, bytes), S_OK);
    // The blanks around the job name are trimmed on export. The coordinates are right-aligned,
    // north and east to 11 characters and height to 8.
    EXPECT_EQ(bytes, Record("Nome: SITE") + Record("P1|FENCE|   1000.500|   2000.250|  10.000|") + Record("@"));
    QByteArray empty;
    TDRJobImp none;
    EXPECT_EQ(Export(6, none, empty), S_OK);
    // A job with neither name nor points succeeds without writing even the "@" record.
    EXPECT_TRUE(empty.isEmpty());
}

TEST_F(NikonDriver, NomeRecordFileRoundTrip)
{
    TDRJobImp job;
    job.SetJobName(u"RILIEVO");
    AddPoint(job, u"P1", u"FENCE", 2000.25, 1000.5, 10);
    AddPoint(job, u"Città", u"", -5.125, 7, 0.5);
    QByteArray bytes;
    ASSERT_EQ(Export(6, job, bytes), S_OK);
    const QJsonObject back = ImportJson(6, bytes);
    EXPECT_EQ(back.value("jobName").toString(), " RILIEVO");
    // Only the points are compared with the original, because the job name comes back with a
    // leading blank.
    EXPECT_EQ(KnownPoints(back), JobToJson(job).value("knownPoints").toArray());
    // the header's name ends before its extension, the blank after the colon kept
    EXPECT_EQ(ImportJson(6, Fixture("nome.rec")).value("jobName").toString(), " SITE");
}

TEST_F(NikonDriver, StationBookRoundTrip)
{
    TDRJobImp job;
    job.SetJobName(u"JOB");
    TSmartRef<IDRStation> st;
    job.AddStation(u"S1", st.Put());
    st->SetInstrumentHeight(1.55);
    // A word, a number and an empty code, all on one point name: the three must stay separate
    // observations, each with its own code.
    for (const char16_t* code : {u"FENCE", u"12", u""}) {
        TSmartRef<IDRMeasuredPoint> p;
        job.AddMeasuredPoint(u"P1", p.Put());
        p->SetCode(code);
        p->SetTargetHeight(1.6);
        p->SetValue(51, Gon(100));
        p->SetValue(52, Gon(95.5));
        p->SetValue(54, 25.125);
    }
    QByteArray bytes;
    ASSERT_EQ(Export(5, job, bytes), S_OK);
    // One job record, one station and three observations make five; the sixth record's content is
    // not checked here.
    ASSERT_EQ(bytes.size(), 6 * 149);
    EXPECT_EQ(bytes.left(2 * 149), Record("0|JOB|") + Record("1|S1|0|1.550|0.0|"));
    // Angles are held in radians but written in gon with four decimals.
    EXPECT_EQ(bytes.mid(2 * 149, 149), Record("2|P1|1.600|FENCE|100.0000|95.5000|25.125|"));
    const QJsonObject back = ImportJson(5, bytes);
    const QJsonObject original = JobToJson(job);
    EXPECT_EQ(back.value("jobName"), original.value("jobName"));
    ASSERT_EQ(Stations(back).size(), 1);
    const QJsonArray a = Observations(back, 0), b = Observations(original, 0);
    ASSERT_EQ(a.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i].toObject().value("code"), b[i].toObject().value("code")) << i;
        EXPECT_NEAR(Value(a[i].toObject(), 52), Gon(95.5), 1e-9);
        EXPECT_DOUBLE_EQ(Value(a[i].toObject(), 54), 25.125);
    }
}

TEST_F(NikonDriver, StationBookRecords)
{
    // Surplus text after the distance joins a word code ("AB TAIL") or fills an empty one, but a
    // numeric code such as 12 stays alone. A failing record leaves earlier stations in place, and
    // nothing after "@" is read.
    struct {
        QByteArray records;
        HRESULT hr;
        int stations;
        const char* code; // of the last point, when there is one
    } const cases[] = {
        {Record("1|S1|0|1.550|0.0|") + Record("3|X"), CO_E_SCM_ERROR, 1, nullptr},
        {Record("1|S1|0|1.550|0.0|") + Record("2|P|1|12|1|1|1|TAIL"), S_OK, 1, "12"},
        {Record("1|S1|0|1.550|0.0|") + Record("2|P|1|AB|1|1|1|TAIL"), S_OK, 1, "AB TAIL"},
        {Record("1|S1|0|1.550|0.0|") + Record("2|P|1||1|1|1|TAIL"), S_OK, 1, "TAIL"},
        {Record("1|S1|0|1.550|0.0|") + Record("2|P|1|1"), CO_E_SCM_ERROR, 1, nullptr},
        {Record("1|S1") + Record("@"), CO_E_SCM_ERROR, 0, nullptr},
        {Record("|S1|0|1.5|"), CO_E_SCM_ERROR, 0, nullptr},
        // a last record cut short is no end of the file: what was read stays
        {Record("1|S1|0|1.550|0.0|") + Record("1|S2|0|1|0|").left(100), CO_E_SCM_ERROR, 1, nullptr},
        {Record("1|S1|0|1.550|0.0|") + Record("@") + Record("1|S2|0|1|0|"), S_OK, 1, nullptr},
        // an empty file is a failure the host hears, not an empty job
        {QByteArray(), DRD_E_NOTHING_READ, 0, nullptr},
    };
    for (const auto& c : cases) {
        HRESULT hr = S_OK;
        const QJsonObject job = ImportJson(5, c.records, &hr);
        EXPECT_EQ(hr, c.hr) << c.records.toStdString();
        ASSERT_EQ(Stations(job).size(), c.stations) << c.records.toStdString();
        if (c.code) {
            EXPECT_EQ(ObservationAt(job, 0, 0).value("code").toString(), c.code);
        }
    }
    EXPECT_DOUBLE_EQ(StationAt(ImportJson(5, Record("1|S1|0|1.550|0.0|")), 0).value("instrumentHeight").toDouble(),
                     1.55);
}

TEST_F(NikonDriver, LongJobNameIsCutToTheRecord)
{
    TDRJobImp job;
    job.SetJobName(std::u16string(200, u'N').c_str());
    TSmartRef<IDRStation> st;
    job.AddStation(u"S", st.Put());
    QByteArray bytes;
    ASSERT_EQ(Export(5, job, bytes), S_OK);
    // Of the 147 text bytes "0|" takes two, leaving 145 for the name, and the closing separator is
    // cut off too.
    EXPECT_EQ(bytes.left(149), Record("0|" + QByteArray(145, 'N')));
    EXPECT_EQ(bytes[148], ' ');
}

TEST_F(NikonDriver, AFailingWriteEndsTheRecordWriters)
{
    TDRJobImp job;
    // A known point and a station give each of the two models something to write.
    AddPoint(job, u"P1", u"", 1, 2, 3);
    TSmartRef<IDRStation> st;
    job.AddStation(u"S1", st.Put());
    for (int32_t model : {5, 6}) {
        TSmartRef<IStream> readOnly;
        // The stream is opened for reading only, so writes to it fail.
        ASSERT_EQ(StgOpenFile(u"/proc/self/stat", STGM_READ, 0, readOnly.Put()), S_OK);
        EXPECT_TRUE(FAILED(Session(model)->Export(nullptr, readOnly.Get(), &job, 0))) << model;
    }
}

// A record whose number fields hold words places nothing and is told; the records around it are
// read as always.
TEST_F(NikonDriver, RecordsWithWordsForNumbersAreTold)
{
    // Empty number fields are not words: P3 is placed and not told, so model 6 places two points
    // and tells one record. Model 5 tells "Hz 100" and "tall".
    const struct {
        int32_t model;
        QByteArray records;
        int placed; // known points (model 6) or observations (model 5)
        int64_t unread;
    } cases[] = {
        {6,
         Record("Nome: SITE.XYZ") + Record("P1|TREE|   1000.500|   2000.250|  10.000|") +
             Record("P2|WALL|   north    |   2000.250|  10.000|") + Record("P3|||||") + Record("@"),
         2, 1},
        {5,
         Record("0|JOB|") + Record("1|S1|0|1.550|0.0|") + Record("2|P1|1.300|TREE|100.0000|99.0000|25.000|") +
             Record("2|P2|1.300|TREE|Hz 100|99.0000|25.000|") + Record("1|S2|0|tall|0.0|") + Record("@"),
         1, 2},
    };
    for (const auto& c : cases) {
        // The host's count runs on across imports, so each case checks only its increase.
        const int64_t before = host->UnreadTotal();
        const QJsonObject job = ImportJson(c.model, c.records);
        const int placed = c.model == 6 ? int(KnownPoints(job).size()) : int(Observations(job, 0).size());
        EXPECT_EQ(placed, c.placed) << c.model;
        EXPECT_EQ(host->UnreadTotal() - before, c.unread) << c.model;
    }
}
