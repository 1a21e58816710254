// The host's in-memory job: current objects, values, searches and free stations.

#include "platform/numbers/RealValue.h"
#include "drivers/host/DrJob.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstdio>
#include <fstream>
#include <limits>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// Reads one attribute of a point so a check can compare it in a single expression. A result other
// than S_OK is reported but doesn't stop the test, so the caller still gets a number: 0 if
// GetValue wrote nothing.
double Value(IDRMeasuredPoint* p, int32_t id)
{
    double v = 0;
    EXPECT_EQ(p->GetValue(id, &v), S_OK);
    return v;
}
} // namespace

// The job starts with nothing current, so a setter has no object to write to and answers E_FAIL.
// It also records what it refused under the kind of data it carried. In the second half a point
// exists, and refusals are then about the id or key itself.
TEST(DrJob, SettersWithoutACurrentObjectFailAndAreCountedByKind)
{
    TDRJobImp job;
    EXPECT_EQ(job.SetStationCode(u"c"), E_FAIL);
    EXPECT_EQ(job.SetInstrumentHeight(1), E_FAIL);
    EXPECT_EQ(job.SetTargetHeight(1), E_FAIL);
    EXPECT_EQ(job.SetMeasuredPointValue(51, 1), E_FAIL);
    EXPECT_EQ(job.SetKnownPointCode(u"c"), E_FAIL);
    EXPECT_EQ(job.SetCurrentPointValue(41, 1), E_FAIL);
    EXPECT_EQ(job.SetCurrentPointRemark(u"r"), E_FAIL);
    CLWideStr name;
    EXPECT_EQ(job.GetCurrentStationName(&name), E_FAIL);
    // Starts at 5 so that -1 shows the call wrote it. Having no current station is an ordinary
    // answer for this getter, S_OK with -1, whereas asking for the current station's name fails.
    int32_t index = 5;
    EXPECT_EQ(job.GetCurrentStationIndex(&index), S_OK);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(job.Stations().empty());

    // The log is held by reference, so the counts read further down include refusals made after
    // this line.
    const TDRDropLog& drops = job.Drops();
    // Station code and instrument height make the 2 here. Target height and measured-point value
    // make the next 2, the known-point code 1, and the current point's value and remark the last
    // 2: 7 in total.
    EXPECT_EQ(drops.Count(TDRDropKind::StationData), 2);
    EXPECT_EQ(drops.Count(TDRDropKind::MeasuredPointData), 2);
    EXPECT_EQ(drops.Count(TDRDropKind::KnownPointData), 1);
    EXPECT_EQ(drops.Count(TDRDropKind::CurrentPointData), 2);
    EXPECT_EQ(drops.Total(), 7) << "getters are no drops";

    // values of unknown attributes and keyless texts, also through the objects themselves
    TSmartRef<IDRMeasuredPoint> p;
    // This point opens a station and becomes current, so the job's setter below gets as far as
    // judging the id and answers E_INVALIDARG instead of E_FAIL.
    ASSERT_EQ(job.AddMeasuredPoint(u"P", p.Put()), S_OK);
    EXPECT_EQ(p->SetValue(44, 1.0), E_INVALIDARG);
    EXPECT_EQ(job.SetMeasuredPointValue(0, 1.0), E_INVALIDARG);
    EXPECT_EQ(p->SetExtraText(u"", u"x"), E_INVALIDARG);
    // One bad id went in through the point and the other through the job's setter. Both end in the
    // same count, so an object must know the log of the job that made it.
    EXPECT_EQ(drops.Count(TDRDropKind::UnknownAttribute), 2);
    EXPECT_EQ(drops.Count(TDRDropKind::ExtraTextKey), 1);
}

// A measured point needs a station to belong to. If none is current, the job makes one with no
// name, marks it implicit and keeps it current, so P2 joins P1 there instead of opening a second
// one.
TEST(DrJob, ObservationsWithoutAStationOpenOneImplicitStation)
{
    TDRJobImp job;
    TSmartRef<IDRMeasuredPoint> p1;
    ASSERT_EQ(job.AddMeasuredPoint(u"P1", p1.Put()), S_OK);
    ASSERT_TRUE(p1);
    ASSERT_EQ(job.SetMeasuredPointValue(DRA_HZ, 1.0), S_OK);
    // A caller that doesn't want the new object may pass null. The point is still added and
    // becomes current.
    ASSERT_EQ(job.AddMeasuredPoint(u"P2", nullptr), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u) << "one implicit station holds every observation before a station";
    const TDRStationImp& implicit = *job.Stations()[0];
    EXPECT_TRUE(implicit.implicit);
    EXPECT_TRUE(implicit.d.name.IsEmpty());
    // Height and orientation are undefined here rather than zero, so a reader can tell that nobody
    // gave them.
    EXPECT_TRUE(IsUndefinedReal(implicit.instrumentHeight));
    EXPECT_TRUE(IsUndefinedReal(implicit.orientation));
    ASSERT_EQ(implicit.points.size(), 2u);
    EXPECT_EQ(implicit.points[0]->d.values.Get(DRA_HZ), 1.0);

    TSmartRef<IDRStation> s1;
    ASSERT_EQ(job.AddStation(u"S1", s1.Put()), S_OK);
    ASSERT_EQ(job.AddMeasuredPoint(u"P3", nullptr), S_OK);
    // The explicit station closes the implicit one for further points: P3 goes to index 1, and the
    // two earlier points stay at index 0.
    ASSERT_EQ(job.Stations().size(), 2u) << "a station row starts a station as always";
    EXPECT_FALSE(job.Stations()[1]->implicit);
    EXPECT_EQ(job.Stations()[1]->points.size(), 1u);
    // Opening the implicit station lost no data, so it leaves no trace in the drop log.
    EXPECT_EQ(job.Drops().Total(), 0);
}

// The job tracks several current objects side by side: a station, a measured point, a known point,
// and the point added last, whichever of the two kinds it is. The steps move them apart and then
// check in the lists where each value landed.
TEST(DrJob, CurrentObjectsFollowTheLastAddition)
{
    TDRJobImp job;
    TSmartRef<IDRStation> s1, s2;
    ASSERT_EQ(job.AddStation(u"S1", s1.Put()), S_OK);
    ASSERT_EQ(job.AddMeasuredPoint(u"A", nullptr), S_OK);
    ASSERT_EQ(job.SetMeasuredPointValue(51, 0.5), S_OK);
    ASSERT_EQ(job.AddKnownPoint(u"K", nullptr), S_OK);
    // the current point is the one added last: the known point
    ASSERT_EQ(job.SetCurrentPointValue(41, 100.0), S_OK);
    // the measured point is still current for the measured-point setters
    ASSERT_EQ(job.SetTargetHeight(1.7), S_OK);

    ASSERT_EQ(job.AddStation(u"S2", s2.Put()), S_OK);
    // A new station has no points yet. Without this reset, a reading that arrives before the first
    // point of S2 would be written to point A of S1.
    EXPECT_EQ(job.SetMeasuredPointValue(52, 1), E_FAIL) << "the old station's point is no longer current";
    EXPECT_EQ(job.SetKnownPointCode(u"KC"), S_OK) << "known points do not depend on the station";
    ASSERT_EQ(job.AddMeasuredPoint(u"B", nullptr), S_OK);
    ASSERT_EQ(job.SetCurrentPointValue(54, 12.5), S_OK); // now the measured point B

    // Reopening makes an existing station current again, so point C below is appended to S1 behind
    // A although S2 was added later.
    ASSERT_EQ(job.ReopenStation(0), S_OK);
    int32_t index = -1;
    job.GetCurrentStationIndex(&index);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(job.AddMeasuredPoint(u"C", nullptr), S_OK);
    // With two stations the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(job.ReopenStation(2), E_INVALIDARG);

    const auto& st = job.Stations();
    // S1 holds A and C, while S2 holds B, which was added before the reopening.
    ASSERT_EQ(st[0]->points.size(), 2u);
    EXPECT_EQ(st[0]->points[1]->d.name.ToQString(), "C");
    // The height was set after known point K had been added, yet it reached A: the target height
    // follows the current measured point, not the point added last.
    EXPECT_DOUBLE_EQ(st[0]->points[0]->targetHeight, 1.7);
    EXPECT_DOUBLE_EQ(Value(st[1]->points[0].Get(), 54), 12.5);
    // Reading a known attribute that has no value succeeds and gives NaN. The helper expects S_OK,
    // so this also checks that such a read is no error.
    EXPECT_TRUE(numRealIsNAN(Value(st[1]->points[0].Get(), 51))) << "a value never set is undefined";
    EXPECT_DOUBLE_EQ(job.KnownPoints()[0]->d.values.Get(41), 100.0);
    EXPECT_EQ(job.KnownPoints()[0]->d.code.ToQString(), "KC");

    // deleting the current station forgets it
    ASSERT_EQ(job.SelectStation(1, nullptr), S_OK);
    // No neighbour takes over after the deletion: S1 is still in the list, but the setter below
    // fails until another station becomes current.
    ASSERT_EQ(job.DeleteStation(1), S_OK);
    EXPECT_EQ(job.SetStationCode(u"x"), E_FAIL);
    int32_t where = 9;
    // s2 keeps the deleted station alive, so it can still be asked about. The answer is S_FALSE,
    // and the 9 is overwritten with -1.
    EXPECT_EQ(job.GetStationIndex(s2.Get(), &where), S_FALSE);
    EXPECT_EQ(where, -1);
    ASSERT_EQ(job.AddMeasuredPoint(u"D", nullptr), S_OK);
    EXPECT_TRUE(job.Stations().back()->implicit) << "a point after the deletion opens an implicit station";
}

// A search that finds nothing answers S_FALSE, which is a COM success code. Callers must compare
// with S_OK, since a plain test for failure would take a miss for a hit.
TEST(DrJob, SearchesByNameAndRange)
{
    TDRJobImp job;
    // The name A stands at index 0 and again at 2, so the start of a search decides which of the
    // two it finds.
    for (const char16_t* n : {u"A", u"B", u"A", u"C"})
        job.AddStation(n, nullptr);
    int32_t index = 0;
    EXPECT_EQ(job.FindStation(u"A", &index, 0), S_OK);
    EXPECT_EQ(index, 0);
    // Names are compared with regard to case. On a miss the index becomes -1 and doesn't keep the
    // 0 of the search before.
    EXPECT_EQ(job.FindStation(u"a", &index, 0), S_FALSE);
    EXPECT_EQ(index, -1);
    TSmartRef<IDRStation> s;
    // Starting at 1 passes over the A at index 0 and finds the one at 2.
    ASSERT_EQ(job.FindStationFrom(u"A", s.Put(), 1), S_OK);
    job.GetStationIndex(s.Get(), &index);
    EXPECT_EQ(index, 2);
    // C stands at index 3, outside this range. The reference still held A from the search above,
    // and the miss has to empty it.
    EXPECT_EQ(job.FindStationInRange(u"C", s.Put(), 0, 2), S_FALSE);
    EXPECT_FALSE(s);
    // Limits beyond the list are no error: -5 to 99 simply covers the four stations there are.
    EXPECT_EQ(job.FindStationInRange(u"C", s.Put(), -5, 99), S_OK);

    job.AddKnownPoint(u"K1", nullptr);
    EXPECT_EQ(job.FindKnownPoint(u"K2", &index, 0), S_FALSE);
    EXPECT_EQ(index, -1);
    TSmartRef<IDRKnownPoint> k;
    EXPECT_EQ(job.GetKnownPointByName(u"K1", k.Put(), 0), S_OK);
    EXPECT_TRUE(k);
    // Deleting the known point that is current leaves none current, as with stations, so the value
    // set next has no target.
    EXPECT_EQ(job.DeleteKnownPoint(0), S_OK);
    EXPECT_EQ(job.SetKnownPointValue(41, 1), E_FAIL) << "the deleted known point is no longer current";
}

// Reading and writing must refuse the same ids. If only the setter did, a caller could read an
// attribute the object doesn't have and take the result for a value never set.
TEST(DrJob, UnknownAttributeIdsAreRefused)
{
    TDRJobImp job;
    TSmartRef<IDRStation> s;
    job.AddStation(u"S", s.Put());
    for (int32_t id : {0, 40, 44, 56, 150, 153}) {
        EXPECT_EQ(s->SetValue(id, 1.0), E_INVALIDARG) << id;
        double v = 0;
        EXPECT_EQ(s->GetValue(id, &v), E_INVALIDARG) << id;
    }
}

// Follows a free station through its order of calls: create the record, fill it in, solve it,
// apply it. The driver writes straight into the record, and the job reads it back when solving and
// applying.
TEST(DrJob, FreeStationWithSixteenObservations)
{
    TDRJobImp job;
    // The targets below are named from T0 upwards, so this known point matches the fourth of them,
    // at index 3.
    job.AddKnownPoint(u"T3", nullptr);
    job.SetKnownPointValue(41, 1000.0);
    job.SetKnownPointValue(42, 2000.0);
    ResectionBlock block;
    // An unsupported kind is refused, and the same block can then be used for a valid request.
    EXPECT_EQ(job.CreateResection(2, &block), E_INVALIDARG);
    ASSERT_EQ(job.CreateResection(RESECTION_KIND_FREE_STATION, &block), S_OK);
    ASSERT_NE(block.Record, nullptr);
    // The record belongs to the job and the block just points to it, so what is written through r
    // is what the job sees in the next call.
    ResectionRecord& r = *block.Record;
    r.StationName->Assign(u"FS1");
    r.InstrumentHeight = 1.55;
    r.StationE = 10;
    r.StationN = 20;
    // The count is both the number of filled slots and the index of the next free one, so it goes
    // up last, after the slot is filled. At count 3 the slot gets T3, Hz 0.3 and distance 53. The
    // loop ends when 16 slots are taken.
    while (ResectionHasRoom(r)) {
        ResectionObservation& o = r.Observations[r.ObservationCount];
        o.TargetName->Assign(QStringLiteral("T%1").arg(r.ObservationCount));
        o.Hz = 0.1 * r.ObservationCount;
        o.V = 1.5;
        o.SlopeDistance = 50.0 + r.ObservationCount;
        o.TargetHeight = 1.3;
        ++r.ObservationCount;
    }
    EXPECT_EQ(r.ObservationCount, 16);
    // Solving looks the targets up by name among the known points. T3 is found, so its slot gets E
    // 1000 from attribute 41.
    ASSERT_EQ(job.SolveResection(&block), S_OK);
    EXPECT_DOUBLE_EQ(r.Observations[3].TargetE, 1000.0) << "targets get the known points' coordinates";
    ASSERT_EQ(job.ApplyResection(&block), S_OK);
    ASSERT_EQ(job.Stations().size(), 1u);
    // Applying turns the record into an ordinary station: name, height and coordinates move to the
    // station, and the observations become its points in the same order.
    const TDRStationImp& st = *job.Stations()[0];
    EXPECT_EQ(st.d.name.ToQString(), "FS1");
    EXPECT_DOUBLE_EQ(st.instrumentHeight, 1.55);
    EXPECT_DOUBLE_EQ(st.d.values.Get(41), 10.0);
    EXPECT_FALSE(st.d.values.Has(43)) << "an undefined coordinate stays unset";
    ASSERT_EQ(st.points.size(), 16u);
    // Slot 15 had a slope distance of 50 + 15 = 65, which the point keeps under attribute 54.
    EXPECT_DOUBLE_EQ(st.points[15]->d.values.Get(54), 65.0);
    // S_FALSE tells the caller that the record had already been applied, without treating the
    // repeat as an error.
    EXPECT_EQ(job.ApplyResection(&block), S_FALSE) << "applied once";

    ResectionBlock foreign;
    // The braces zero the record, so the job is handed defined contents and has to refuse it
    // because it isn't one of its own.
    ResectionRecord other{};
    foreign.Record = &other;
    EXPECT_EQ(job.SolveResection(&foreign), E_INVALIDARG) << "a record the job did not make";
    // The driver sets the count itself, so it can exceed the 16 slots. Solving must check it
    // before walking the observations, even for a record that was solved before.
    r.ObservationCount = 17;
    EXPECT_EQ(job.SolveResection(&block), E_INVALIDARG);
}

// Objects are reference counted and may be held longer than the job or its lists hold them. Their
// link to the job's drop log must therefore work while the job lives and end with it, or a later
// refusal would write into freed memory.
TEST(DrJob, ObjectsOutlivingTheJobOrDeletedFromItCountAsBefore)
{
    // Declared outside the inner block so that these references outlast the job.
    TSmartRef<IDRStation> kept;
    TSmartRef<IDRMeasuredPoint> point, deletedPoint;
    TSmartRef<IDRKnownPoint> known;
    {
        TDRJobImp job;
        ASSERT_EQ(job.AddStation(u"S1", kept.Put()), S_OK);
        ASSERT_EQ(job.AddMeasuredPoint(u"P1", point.Put()), S_OK);
        ASSERT_EQ(job.AddStation(u"S2", nullptr), S_OK);
        ASSERT_EQ(job.AddMeasuredPoint(u"P2", deletedPoint.Put()), S_OK);
        ASSERT_EQ(job.AddKnownPoint(u"K1", known.Put()), S_OK);
        // Takes P2 out of the job together with its station S2, while deletedPoint keeps the
        // object itself alive.
        ASSERT_EQ(job.DeleteStation(1), S_OK);
        ASSERT_EQ(job.DeleteKnownPoint(0), S_OK);
        // a deleted object still counts what it refuses into the job's log while the job lives
        EXPECT_EQ(deletedPoint->SetValue(44, 1.0), E_INVALIDARG);
        EXPECT_EQ(known->SetValue(44, 1.0), E_INVALIDARG);
        // A null key counts the same as an empty one. P1 was not deleted, so the log gets entries
        // from deleted and remaining objects alike.
        EXPECT_EQ(point->SetExtraText(nullptr, u"x"), E_INVALIDARG);
        EXPECT_EQ(job.Drops().Count(TDRDropKind::UnknownAttribute), 2);
        EXPECT_EQ(job.Drops().Count(TDRDropKind::ExtraTextKey), 1);
        EXPECT_EQ(job.Stations().size(), 1u);
        EXPECT_TRUE(job.KnownPoints().empty());
    }
    // the job is gone: its objects still answer, with nothing left to count into
    EXPECT_EQ(point->SetValue(44, 1.0), E_INVALIDARG);
    // An object without its job still accepts a valid value. Only the counting has ended, not the
    // object's own work.
    EXPECT_EQ(deletedPoint->SetValue(DRA_HZ, 1.0), S_OK);
    EXPECT_EQ(known->SetValue(44, 1.0), E_INVALIDARG);
    EXPECT_EQ(kept->SetValue(44, 1.0), E_INVALIDARG);
    int32_t count = 0;
    // The station holds its points itself, so S1 still has P1 after the job is destroyed.
    EXPECT_EQ(kept->GetMeasuredPointCount(&count), S_OK);
    EXPECT_EQ(count, 1);
}

// The texts behave like a standard map for reading: a missing key throws, and iteration gives
// pairs in key order whatever order they were set in.
TEST(DrJob, ExtraTextsReadAsAMapByKey)
{
    TDRJobImp job;
    TSmartRef<IDRMeasuredPoint> p;
    ASSERT_EQ(job.AddMeasuredPoint(u"P1", p.Put()), S_OK);
    // No station was added, so the point sits in the implicit one at index 0.
    const TDRMeasuredPointImp& mp = *job.Stations()[0]->points[0];
    EXPECT_TRUE(mp.extraTexts.empty());
    EXPECT_EQ(mp.extraTexts.begin(), mp.extraTexts.end());
    EXPECT_THROW((void)mp.extraTexts.at(u"GSI71"), std::out_of_range);
    // GSI72 is set before GSI71 and then once more, so the final check can tell key order from
    // insertion order and a replacement from a second entry.
    ASSERT_EQ(p->SetExtraText(u"GSI72", u"b"), S_OK);
    ASSERT_EQ(p->SetExtraText(u"GSI71", u"a"), S_OK);
    ASSERT_EQ(p->SetExtraText(u"GSI72", u"c"), S_OK);
    EXPECT_EQ(mp.extraTexts.size(), 2u);
    EXPECT_EQ(mp.extraTexts.at(u"GSI72"), u"c") << "a later text of the same key replaces it";
    std::u16string keys;
    for (const auto& [k, v] : mp.extraTexts)
        keys += k + u"=" + v + u";";
    EXPECT_EQ(keys, u"GSI71=a;GSI72=c;") << "in key order";
}

// The alternative text and the remark, which few points have, take no room until given one: a
// job holds its points by the hundred thousand, in memory the system clears for each.
TEST(DrJob, SeldomTextsReadBackAndTakeNoRoomUntilGiven)
{
    // Guards the size of the object itself. A new field that takes it past 224 bytes fails here,
    // while memory a point allocates for its texts isn't part of this figure.
    EXPECT_LE(sizeof(TDRMeasuredPointImp), 224u);
    TDRJobImp job;
    TSmartRef<IDRMeasuredPoint> p;
    ASSERT_EQ(job.AddMeasuredPoint(u"P1", p.Put()), S_OK);
    // A reference into the point, so the changes made below through the interface and the job show
    // up in it.
    const TDRObjectData& d = job.Stations()[0]->points[0]->d;
    // Starts with content so that an empty result shows the getter cleared it, rather than leaving
    // the caller's text alone.
    CLWideStr text(u"left");
    ASSERT_EQ(p->GetAltText(&text), S_OK);
    EXPECT_TRUE(text.IsEmpty() && d.altText.IsEmpty() && d.remark.IsEmpty());
    ASSERT_EQ(p->SetAltText(u"FENCE"), S_OK);
    ASSERT_EQ(job.SetCurrentPointRemark(u"by the gate"), S_OK);
    ASSERT_EQ(p->GetAltText(&text), S_OK);
    EXPECT_EQ(text.Str(), u"FENCE");
    EXPECT_EQ(d.remark.ToQString(), "by the gate");
    // a copy is a text of its own
    TDRObjectData copy = d;
    // Changing the original after the copy would show up in both if they shared one allocated
    // text.
    ASSERT_EQ(p->SetAltText(u"WALL"), S_OK);
    EXPECT_EQ(copy.altText.Str(), u"FENCE");
    EXPECT_EQ(d.altText.Str(), u"WALL");
    // an empty or null text reads as none again
    ASSERT_EQ(p->SetAltText(u""), S_OK);
    ASSERT_EQ(job.SetCurrentPointRemark(nullptr), S_OK);
    EXPECT_TRUE(d.altText.IsEmpty() && d.remark.IsEmpty());
    // Even without a text, c_str() gives a readable, terminated string, so callers need no null
    // check.
    EXPECT_EQ(d.altText.c_str()[0], u'\0');
    // Clearing the original's remark must not release or empty the copy's.
    EXPECT_EQ(copy.remark.Str(), u"by the gate");
}

// The searches by name answer as a walk over the lists would, whatever order stations and known
// points come, are renamed, reopened and deleted in.
TEST(DrJob, SearchesByNameFollowRenamesAndDeletions)
{
    TDRJobImp job;
    std::vector<std::u16string> stations, known; // what a walk would search
    // The empty name is searched too, because stations get it in the steps, both when added and by
    // renaming.
    const std::u16string names[] = {u"A", u"B", u"C", u""};
    // Finds the lowest matching position by walking the vectors and expects the job's searches to
    // agree, for stations from each possible start and for known points from the beginning.
    const auto check = [&](const char* step) {
        for (const auto& n : names) {
            int32_t expected = -1;
            for (size_t i = 0; i < stations.size() && expected < 0; ++i)
                if (stations[i] == n)
                    expected = int32_t(i);
            // Starts at 99, a position the steps don't reach, so a miss has to write -1 itself.
            int32_t index = 99;
            EXPECT_EQ(job.FindStation(n.c_str(), &index, 0), expected >= 0 ? S_OK : S_FALSE) << step;
            EXPECT_EQ(index, expected) << step << " station " << QString::fromStdU16String(n).toStdString();
            // Goes up to the size of the list, one past the last station. A search starting there
            // must miss, not fail.
            for (int32_t first = 0; first <= int32_t(stations.size()); ++first) {
                int32_t from = -1;
                for (size_t i = size_t(first); i < stations.size() && from < 0; ++i)
                    if (stations[i] == n)
                        from = int32_t(i);
                TSmartRef<IDRStation> s;
                EXPECT_EQ(job.FindStationFrom(n.c_str(), s.Put(), first), from >= 0 ? S_OK : S_FALSE) << step;
                // After a miss s is empty and got is expected to stay at -1, which equals the -1
                // the walk left in from.
                int32_t got = -1;
                job.GetStationIndex(s.Get(), &got);
                EXPECT_EQ(got, from) << step << " from " << first;
            }
            expected = -1;
            for (size_t i = 0; i < known.size() && expected < 0; ++i)
                if (known[i] == n)
                    expected = int32_t(i);
            EXPECT_EQ(job.FindKnownPoint(n.c_str(), &index, 0), expected >= 0 ? S_OK : S_FALSE) << step;
            EXPECT_EQ(index, expected) << step << " known point";
        }
        // Starts at -2 to differ from -1, the answer for no current station.
        int32_t current = -2;
        job.GetCurrentStationIndex(&current);
        EXPECT_GE(current, -1) << step;
    };
    // Names repeat on purpose. After the first six steps the stations are C, B, B. Two more are
    // added, the one at 3 is reopened and named A, and deleting index 0 leaves B, B, A, C with the
    // current index moved from 3 to 2. At the end the list is empty name, B, C, A.
    const struct {
        char op;            // 'a' add station, 'r' rename the current one, 'o' reopen, 'd' delete, 'k' add known, 'x' delete known
        const char16_t* name;
        int32_t index;
    } steps[] = {{'a', u"A", 0}, {'a', u"B", 0}, {'a', u"A", 0}, {'r', u"B", 0}, {'o', nullptr, 0}, {'r', u"C", 0},
                 {'a', u"", 0},  {'a', u"C", 0}, {'o', nullptr, 3}, {'r', u"A", 0}, {'d', nullptr, 0}, {'r', u"B", 0},
                 {'k', u"A", 0}, {'k', u"B", 0}, {'k', u"A", 0}, {'x', nullptr, 0}, {'d', nullptr, 1}, {'a', u"A", 0},
                 {'o', nullptr, 0}, {'r', u"", 0}};
    int32_t currentIndex = -1;
    for (const auto& s : steps) {
        const std::string step(1, s.op);
        switch (s.op) {
        case 'a':
            job.AddStation(s.name, nullptr);
            stations.emplace_back(s.name);
            currentIndex = int32_t(stations.size() - 1);
            break;
        case 'r':
            ASSERT_EQ(job.SetCurrentStationName(s.name), S_OK);
            // Needs a current station: with currentIndex at -1 the cast would index far outside
            // the vector. A rename may therefore not follow directly on the deletion of the
            // current station.
            stations[size_t(currentIndex)] = s.name;
            break;
        case 'o':
            ASSERT_EQ(job.ReopenStation(s.index), S_OK);
            currentIndex = s.index;
            break;
        case 'd':
            ASSERT_EQ(job.DeleteStation(s.index), S_OK);
            stations.erase(stations.begin() + s.index);
            // Deleting shifts the later stations down by one. The current index must follow its
            // station, or become -1 if that station is the one deleted.
            if (currentIndex == s.index)
                currentIndex = -1;
            else if (currentIndex > s.index)
                --currentIndex;
            break;
        case 'k':
            job.AddKnownPoint(s.name, nullptr);
            known.emplace_back(s.name);
            break;
        case 'x':
            ASSERT_EQ(job.DeleteKnownPoint(s.index), S_OK);
            known.erase(known.begin() + s.index);
            break;
        }
        int32_t current = -2;
        job.GetCurrentStationIndex(&current);
        // Checks the current station first, since the renames in later steps depend on it being
        // the same in the job and in the vectors.
        EXPECT_EQ(current, currentIndex) << step;
        check(step.c_str());
    }
}

namespace {

// Sets the size of the measured jobs: 5,000 stations with 245,000 side shots, 40,000 free
// stations, or 200,000 known points. They have to be large enough that the memory of the objects
// outweighs fixed costs.
constexpr int kGroups = 20000;

// A station every fifty side shots, as a total station's job of a day's work.
size_t SideShots(IDRJob& job)
{
    for (int g = 0; g < kGroups / 4; ++g) {
        job.AddStation(QStringLiteral("S%1").arg(g).toStdU16String().c_str(), nullptr);
        for (int32_t id : {DRA_EAST, DRA_NORTH, DRA_HEIGHT})
            job.SetStationValue(id, 1000.0 + g);
        job.SetInstrumentHeight(1.55);
        for (int i = 0; i < 49; ++i) {
            // g * 49 + i runs on from one station to the next, so no two points share a name. The
            // temporary string lives until the call returns, which is long enough for c_str().
            job.AddMeasuredPoint(QString::number(g * 49 + i).toStdU16String().c_str(), nullptr);
            job.SetMeasuredPointValue(DRA_HZ, 0.001 * i);
            job.SetMeasuredPointValue(DRA_V, 1.5);
            job.SetMeasuredPointValue(DRA_SDIST, 20.0 + i);
            job.SetTargetHeight(1.3);
        }
    }
    return 0;
}

// The same with names of 8 to 16 characters, as GSI-16 jobs often have.
size_t SideShotsWithLongNames(IDRJob& job)
{
    // Pads the number with zeros to 6 + n % 9 digits, which with the two-letter prefix gives 8 to
    // 16 characters. For n = 5 that is 11 digits, ten of them zeros. The largest n is 244,999, six
    // digits, so the padding length can't go negative.
    const auto name = [](const char* prefix, int n) {
        const QString digits = QString::number(n);
        return (prefix + QString(int(6 + n % 9) - digits.size(), u'0') + digits).toStdU16String();
    };
    for (int g = 0; g < kGroups / 4; ++g) {
        job.AddStation(name("ST", g).c_str(), nullptr);
        for (int32_t id : {DRA_EAST, DRA_NORTH, DRA_HEIGHT})
            job.SetStationValue(id, 1000.0 + g);
        job.SetInstrumentHeight(1.55);
        for (int i = 0; i < 49; ++i) {
            job.AddMeasuredPoint(name("PT", g * 49 + i).c_str(), nullptr);
            job.SetMeasuredPointValue(DRA_HZ, 0.001 * i);
            job.SetMeasuredPointValue(DRA_V, 1.5);
            job.SetMeasuredPointValue(DRA_SDIST, 20.0 + i);
            job.SetTargetHeight(1.3);
        }
    }
    return 0;
}

// Free stations on two targets each, with three side shots from each; the targets handed over.
size_t FreeStations(IDRJob& job)
{
    for (int g = 0; g < kGroups * 2; ++g) {
        ResectionBlock block;
        job.CreateResection(RESECTION_KIND_FREE_STATION, &block);
        ResectionRecord& r = *block.Record;
        r.StationName->Assign(QStringLiteral("FS%1").arg(g).toStdU16String());
        r.InstrumentHeight = 1.5;
        r.StationE = 1000.0 + g;
        r.StationN = 2000.0;
        for (const char* t : {"A", "B"}) {
            // Takes the slot and raises the count at once, so Hz below is computed with the new
            // count: 0.5 for the first target, 1.0 for the second.
            ResectionObservation& o = r.Observations[r.ObservationCount++];
            o.TargetName->Assign(QStringLiteral("%1%2").arg(t).arg(g).toStdU16String());
            o.Hz = 0.5 * r.ObservationCount;
            o.V = 1.5;
            o.SlopeDistance = 50.0;
            o.TargetHeight = 1.3;
        }
        job.SolveResection(&block);
        job.ApplyResection(&block);
        for (int i = 0; i < 3; ++i) {
            job.AddMeasuredPoint(QString::number(g * 3 + i).toStdU16String().c_str(), nullptr);
            job.SetMeasuredPointValue(DRA_HZ, 0.1 * i);
            job.SetMeasuredPointValue(DRA_V, 1.5);
            job.SetMeasuredPointValue(DRA_SDIST, 30.0);
            job.SetTargetHeight(1.3);
        }
    }
    // Two targets for each of the 40,000 free stations, 80,000 in all.
    return size_t(kGroups) * 2 * 2;
}

// A list of coordinates.
size_t KnownPoints(IDRJob& job)
{
    for (int g = 0; g < kGroups * 10; ++g) {
        // Starting at 100000 keeps the names six digits long up to 299999, so they are all the
        // same length.
        job.AddKnownPoint(QString::number(100000 + g).toStdU16String().c_str(), nullptr);
        job.SetKnownPointValue(DRA_EAST, 1000.0 + g);
        job.SetKnownPointValue(DRA_NORTH, 2000.0 + g);
        job.SetKnownPointValue(DRA_HEIGHT, 100.0);
        job.SetKnownPointCode(u"CP");
    }
    return 0;
}

// The second number in statm is the resident set in pages, hence the multiplication by the page
// size. If the file can't be read, both numbers stay 0 and so does the result.
long ResidentBytes()
{
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

// The room a job takes for each station, observation, known point and free-station target it
// holds, measured as the growth of the resident set while the job is made, each shape in a process
// of its own (so that none reuses the room another gave back): under 150 bytes.
TEST(DrJob, EachObjectOfABigJobTakesLittleRoom)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's heap keeps room of its own around every block";
#else
    const struct {
        const char* shape;
        size_t (*fill)(IDRJob&); // gives the free-station targets it handed over
    } cases[] = {{"side shots", SideShots},
                 {"side shots with names of 8 to 16 characters", SideShotsWithLongNames},
                 {"free stations", FreeStations},
                 {"known points", KnownPoints}};
    for (const auto& c : cases) {
        // The child's single result, the bytes per item, comes back through this pipe, since the
        // forked process shares no ordinary memory with the test.
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Taken after the fork and before the job is built, so the memory the test process
            // already had isn't counted.
            const long before = ResidentBytes();
            TDRJobImp job;
            // Starts with the targets reported by the fill function. Known points, stations and
            // their points are then added from the job's lists.
            size_t items = c.fill(job);
            const long grown = ResidentBytes() - before;
            items += job.KnownPoints().size();
            for (const auto& s : job.Stations())
                items += 1 + s->points.size();
            const double perItem = double(grown) / double(items);
            // The write is not checked here: if it fails, the parent notices because it reads too
            // few bytes. The child then leaves with _exit, which runs no destructors or exit
            // handlers and doesn't flush output buffers inherited from the parent.
            [[maybe_unused]] const ssize_t n = ::write(pipe[1], &perItem, sizeof perItem);
            ::_exit(0);
        }
        ::close(pipe[1]);
        // The parent has closed its own writing end by now. If the child dies without writing, the
        // read then ends at once instead of waiting forever.
        double perItem = 0;
        // A failed read leaves perItem at 0, which would pass the limit below, so the byte count
        // needs its own check. It is an EXPECT so that the pipe is still closed and the child
        // still waited for.
        EXPECT_EQ(::read(pipe[0], &perItem, sizeof perItem), ssize_t(sizeof perItem)) << c.shape;
        ::close(pipe[0]);
        ::waitpid(child, nullptr, 0);
        std::printf("%s: %.0f bytes an item\n", c.shape, perItem);
        EXPECT_LT(perItem, 150.0) << c.shape;
    }
#endif
}

// A free station reads as the driver left its record, also once the record's room has gone to
// the next free station, which starts from a cleared record.
TEST(DrJob, FreeStationsReadAsTheDriverLeftThemAfterTheirRoomIsTaken)
{
    TDRJobImp job;
    // Takes one free station from creation to application. Its first checks matter from the second
    // call on, when the record may occupy room that still held the previous station's name,
    // targets and readings.
    const auto fill = [&](const char16_t* station, std::initializer_list<const char16_t*> targets) {
        ResectionBlock block;
        EXPECT_EQ(job.CreateResection(RESECTION_KIND_FREE_STATION, &block), S_OK);
        ResectionRecord& r = *block.Record;
        EXPECT_EQ(r.ObservationCount, 0);
        EXPECT_TRUE(r.StationName->IsEmpty() && r.Observations[0].TargetName->IsEmpty());
        EXPECT_FALSE(IsUsableReal(r.InstrumentHeight) || IsUsableReal(r.Observations[0].Hz));
        r.StationName->Assign(station);
        r.InstrumentHeight = 1.5;
        for (const char16_t* t : targets) {
            ResectionObservation& o = r.Observations[r.ObservationCount];
            o.TargetName->Assign(t);
            o.Hz = 0.25 * (r.ObservationCount + 1);
            // Points each target at the measured point of the same position, so the index expected
            // later is simply k.
            r.MeasuredPointIndex[r.ObservationCount] = r.ObservationCount;
            ++r.ObservationCount;
        }
        EXPECT_EQ(job.SolveResection(&block), S_OK);
        EXPECT_EQ(job.ApplyResection(&block), S_OK);
        // The job can't take its lasting copy at the moment of applying, or this late change would
        // be missing when the orientation is read back as 0.5.
        r.OrientationAngle = 0.5; // after the job applied it, before the next one
    };
    // The three calls differ in name length and in number of targets, 2, 1 and 0, so leftovers of
    // a longer or fuller record would show in the next one. The last also shows that a free
    // station without observations is accepted.
    fill(u"FS1", {u"A", u"B"});
    fill(u"A LONGER STATION NAME", {u"C"});
    fill(u"FS3", {});
    ASSERT_EQ(job.Resections().size(), 3u);
    const struct {
        const char16_t* station;
        std::vector<std::u16string> targets;
    } expected[] = {{u"FS1", {u"A", u"B"}}, {u"A LONGER STATION NAME", {u"C"}}, {u"FS3", {}}};
    for (size_t i = 0; i < 3; ++i) {
        const TDRResection& r = *job.Resections()[i];
        EXPECT_TRUE(r.StationName() == expected[i].station) << i;
        EXPECT_DOUBLE_EQ(r.InstrumentHeight(), 1.5) << i;
        EXPECT_DOUBLE_EQ(r.OrientationAngle(), 0.5) << i;
        // No coordinates were given and there are no known points, so the station's and the
        // targets' coordinates must still read as undefined.
        EXPECT_FALSE(IsUsableReal(r.StationE())) << i;
        EXPECT_TRUE(r.solved && r.applied) << i;
        ASSERT_EQ(r.ObservationCount(), int32_t(expected[i].targets.size())) << i;
        for (int32_t k = 0; k < r.ObservationCount(); ++k) {
            const TDRResectionTarget t = r.Target(k);
            EXPECT_TRUE(t.name.Str() == expected[i].targets[size_t(k)]) << i << " " << k;
            // Matches the 0.25 * (count + 1) used when filling: 0.25 for the first target and 0.5
            // for the second.
            EXPECT_DOUBLE_EQ(t.hz, 0.25 * (k + 1)) << i << " " << k;
            EXPECT_EQ(t.measuredPointIndex, k);
            EXPECT_FALSE(IsUsableReal(t.targetE));
        }
    }
    EXPECT_EQ(job.Stations().size(), 3u);
}

// Names of any length read back as given, in a search as in the objects, whatever they replace.
TEST(DrJob, NamesOfAnyLengthReadBackAsGiven)
{
    // Covers the empty name, lengths on both sides of eight units, and a long name with units
    // outside ASCII. The last entry repeats the one at index 2.
    const std::u16string names[] = {u"", u"P", u"1234567", u"12345678", u"A NAME OF MANY UNITS \u00e9\u03a3", u"1234567"};
    TDRJobImp job;
    for (const auto& n : names) {
        // The name is null at first, then a long one, then the one under test, so each name
        // replaces a longer text rather than filling an empty field.
        job.AddStation(nullptr, nullptr);
        job.SetCurrentStationName(u"something else of some length");
        ASSERT_EQ(job.SetCurrentStationName(n.c_str()), S_OK);
        job.AddKnownPoint(n.c_str(), nullptr);
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        // Searches return the first match, so the repeated name at 5 is found at 2. Reading by
        // index below must still give the object at 5 itself.
        const size_t first = i == 5 ? 2 : i;
        int32_t index = -1;
        EXPECT_EQ(job.FindStation(names[i].c_str(), &index, 0), S_OK);
        EXPECT_EQ(index, int32_t(first));
        EXPECT_EQ(job.FindKnownPoint(names[i].c_str(), &index, 0), S_OK);
        EXPECT_EQ(index, int32_t(first));
        CLWideStr got;
        ASSERT_EQ(job.Stations()[i]->GetName(&got), S_OK);
        EXPECT_TRUE(got.Str() == names[i]) << i;
        EXPECT_TRUE(job.KnownPoints()[i]->d.name.Str() == names[i]) << i;
        EXPECT_EQ(job.KnownPoints()[i]->d.name.Length(), names[i].size()) << i;
    }
}

// A text reads back as given in each of the forms it may be kept in (UTF-16 in place, 8-bit in
// place, on the heap), also after taking the place of a text of another form, copied and moved.
TEST(DrJob, TextsReadBackAsGivenInEveryForm)
{
    // Lengths fall on and around 7, 8 and 14 to 17 units. Others hold units too large for 8 bits,
    // high 8-bit units at the end, in the middle or before a blank, and a control character. The
    // entries must stay different from one another, since the comparison further down relies on
    // it.
    const std::u16string texts[] = {
        u"", u"P1", u"1234567", u"\u03a3\u03a4", u"12345678", u"ABCDEFGHIJKLMN", u"ABCDEFGHIJKLMNO",
        u"0000000000001234", u"ABCDEFGHIJKLMN\u00fe", u"ABCDEFGHIJKLMNO\u00fe", u"ABCDEFGHIJKLMN \u00fe",
        u"ABCDEFGHIJKLM\u00fe ", u" \u00e9\u00e8\u00fe     x", u"ABCDEFGHIJKLMN\u00ff", u"ABCDEFG\u0007IJ",
        u"ABCDEFGH\u03a3", u"ABCDEFGHIJKLMNOPQ", u"A NAME OF MANY UNITS \u00e9\u03a3", u"\u00fe\u00fe\u00fe\u00fe\u00fe\u00fe\u00fe\u00fe"};
    // Checks content, length, emptiness and conversion separately, because each has to work out
    // the form the text is kept in.
    const auto expectText = [](const TDRText& t, const std::u16string& want, const std::string& what) {
        EXPECT_TRUE(t.Str() == want) << what;
        EXPECT_EQ(t.Length(), want.size()) << what;
        EXPECT_EQ(t.IsEmpty(), want.empty()) << what;
        EXPECT_EQ(t.ToQString(), QString::fromStdU16String(want)) << what;
    };
    for (size_t i = 0; i < std::size(texts); ++i) {
        for (size_t j = 0; j < std::size(texts); ++j) {
            const std::string what = std::to_string(i) + " over " + std::to_string(j);
            // The inner loop puts each text in the place of each other one, 361 pairs, so that
            // every change of form happens, including a text replacing itself.
            TDRText t(texts[j]);
            t.Assign(texts[i]);
            expectText(t, texts[i], what);
            t.Assign(t.Str()); // its own units
            expectText(t, texts[i], what + ", given itself");
            const TDRText copy(t);
            EXPECT_TRUE(copy == t) << what;
            // Equality must compare the contents, so it holds only where both loops stand on the
            // same entry.
            EXPECT_EQ(copy == TDRText(texts[j]), i == j) << what;
            // The target already holds a text, so the move has to release or overwrite that one
            // before taking over the new one.
            TDRText moved(texts[j]);
            moved = std::move(t);
            expectText(moved, texts[i], what + ", moved");
            // A moved-from text is empty here, which is more than the standard promises for its
            // own strings. Code may rely on it, so keep it when changing the move.
            expectText(t, u"", what + ", moved from");
        }
    }
}

// The orientation a driver gives a station (a back bearing, say) reads back and is marked as
// given; a value that is no angle is refused and leaves the station as it was.
TEST(DrJob, AStationsOrientationGivenByTheDriverReadsBackAsGiven)
{
    TDRJobImp job;
    TSmartRef<IDRStation> s;
    ASSERT_EQ(job.AddStation(u"S", s.Put()), S_OK);
    const TDRStationImp& st = *job.Stations().back();
    double angle = -1;
    // A station added by name starts with orientation 0.0, unlike an implicit one, where it is
    // undefined. Zero is also a valid angle, so orientationGiven is what tells a given value from
    // the default.
    ASSERT_EQ(s->GetOrientation(&angle), S_OK);
    EXPECT_EQ(angle, 0.0);
    EXPECT_FALSE(st.orientationGiven);
    // The values cover NaN, infinity, the job's own mark for undefined, and 1e200, which is finite
    // but far too large for an angle. Testing for NaN alone would let the others through.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), UNDEFINED_REAL, 1e200}) {
        EXPECT_EQ(s->SetOrientation(bad), E_INVALIDARG) << bad;
        EXPECT_FALSE(st.orientationGiven) << bad;
        EXPECT_EQ(st.orientation, 0.0) << bad;
    }
    ASSERT_EQ(s->SetOrientation(0.7853981633974483), S_OK);
    ASSERT_EQ(s->GetOrientation(&angle), S_OK);
    // Compared exactly, since the angle must come back without being rounded or converted.
    EXPECT_EQ(angle, 0.7853981633974483);
    EXPECT_TRUE(st.orientationGiven);
}

// A row the driver could not read whole still opens its station or point: what follows it stays
// with it and never reaches the neighbour before, and nothing is placed from it.
TEST(DrJob, DamagedRowsOpenTheirOwnObjectsThatNothingLeaves)
{
    TDRJobImp job;
    ASSERT_EQ(job.AddStation(u"S1", nullptr), S_OK);
    ASSERT_EQ(job.SetInstrumentHeight(1.5), S_OK);
    ASSERT_EQ(job.AddMeasuredPoint(u"P1", nullptr), S_OK);
    ASSERT_EQ(job.SetMeasuredPointCode(u"TREE"), S_OK);

    // a point whose name is damaged: its code and readings go with it, out of the job
    TSmartRef<IDRMeasuredPoint> lost;
    // The damaged point is now current in place of P1, so the four setters below succeed. If the
    // job skipped the row instead, FENCE, 50.0 and 2.0 would overwrite or complete P1.
    ASSERT_EQ(job.AddDamagedMeasuredPoint(lost.Put()), S_OK);
    ASSERT_TRUE(lost);
    EXPECT_EQ(job.SetMeasuredPointCode(u"FENCE"), S_OK);
    EXPECT_EQ(job.SetMeasuredPointValue(DRA_SDIST, 50.0), S_OK);
    EXPECT_EQ(job.SetTargetHeight(2.0), S_OK);
    EXPECT_EQ(job.SetCurrentPointValue(DRA_HZ, 1.0), S_OK);

    // a station whose name is damaged keeps its place and its own readings
    TSmartRef<IDRStation> damaged;
    // The station takes index 1 with an empty name. Its points can be whole, as P2 is, and then
    // they are kept.
    ASSERT_EQ(job.AddDamagedStation(damaged.Put()), S_OK);
    EXPECT_EQ(job.SetInstrumentHeight(1.7), S_OK);
    ASSERT_EQ(job.AddMeasuredPoint(u"P2", nullptr), S_OK);
    ASSERT_EQ(job.SetMeasuredPointValue(DRA_SDIST, 12.0), S_OK);
    int32_t index = -1;
    // The unnamed station doesn't disturb the search: S1 is still found at 0.
    EXPECT_EQ(job.FindStation(u"S1", &index, 0), S_OK);
    EXPECT_EQ(index, 0);

    // a damaged known point takes its values, the one before keeps its own
    ASSERT_EQ(job.AddKnownPoint(u"K1", nullptr), S_OK);
    ASSERT_EQ(job.SetKnownPointValue(DRA_EAST, 100.0), S_OK);
    ASSERT_EQ(job.AddDamagedKnownPoint(nullptr), S_OK);
    EXPECT_EQ(job.SetKnownPointValue(DRA_EAST, 999.0), S_OK);
    EXPECT_EQ(job.SetKnownPointCode(u"X"), S_OK);
    // The remark goes to the point added last, which is the damaged known point, so it stays away
    // from K1 as well.
    EXPECT_EQ(job.SetCurrentPointRemark(u"r"), S_OK);

    const auto& st = job.Stations();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_FALSE(st[0]->damaged);
    EXPECT_DOUBLE_EQ(st[0]->instrumentHeight, 1.5);
    ASSERT_EQ(st[0]->points.size(), 1u) << "the damaged point is left out";
    EXPECT_EQ(st[0]->points[0]->d.code.ToQString(), "TREE");
    // P1 was given no distance of its own, so a value here could only have come from the damaged
    // row.
    EXPECT_FALSE(st[0]->points[0]->d.values.Has(DRA_SDIST));
    EXPECT_TRUE(IsUndefinedReal(st[0]->points[0]->targetHeight));
    EXPECT_TRUE(st[1]->damaged);
    // Damaged and implicit stations both lack a name, but they are told apart: this one comes from
    // a row of its own.
    EXPECT_FALSE(st[1]->implicit);
    EXPECT_TRUE(st[1]->d.name.IsEmpty());
    EXPECT_DOUBLE_EQ(st[1]->instrumentHeight, 1.7);
    ASSERT_EQ(st[1]->points.size(), 1u);
    EXPECT_DOUBLE_EQ(st[1]->points[0]->d.values.Get(DRA_SDIST), 12.0);
    ASSERT_EQ(job.KnownPoints().size(), 1u);
    EXPECT_DOUBLE_EQ(job.KnownPoints()[0]->d.values.Get(DRA_EAST), 100.0);
    EXPECT_TRUE(job.KnownPoints()[0]->d.code.IsEmpty());
    EXPECT_EQ(job.DamagedMeasuredPointCount(), 1);
    EXPECT_EQ(job.DamagedKnownPointCount(), 1);
    // The setters after a damaged row were accepted, so their data isn't logged as dropped. What
    // was lost shows in the two damaged counts instead.
    EXPECT_EQ(job.Drops().Total(), 0);

    // a damaged point before any station opens no implicit station
    TDRJobImp early;
    ASSERT_EQ(early.AddDamagedMeasuredPoint(nullptr), S_OK);
    EXPECT_EQ(early.SetMeasuredPointValue(DRA_HZ, 1.0), S_OK);
    EXPECT_TRUE(early.Stations().empty());
}
