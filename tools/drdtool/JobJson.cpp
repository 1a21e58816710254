/*
 * Turns a job into JSON and JSON back into a job. WriteJobJson walks stations with their
 * observations, then known points, then resections, and pushes each key and value straight into a
 * TJsonWriter. JobToJson runs that same walk into memory and parses the bytes, so both forms come
 * from one description of the layout. JobFromJson goes the other way through QJsonObject, creating
 * each object in the job first and then filling it. CommonTo and CommonFrom handle the members
 * that stations, observations and known points share, and the two must agree on key names.
 * Resections are only written, not read back.
 */
#include "tools/drdtool/JobJson.h"

#include "platform/numbers/RealValue.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <charconv>

namespace {

using TKey = TJsonWriter::TKey;

// The writer's own names, quoted once when the program is built.
constexpr TKey kAltText{"altText"};
constexpr TKey kAngleUnit{"angleUnit"};
constexpr TKey kApplied{"applied"};
constexpr TKey kCode{"code"};
constexpr TKey kCoordinateOrder{"coordinateOrder"};
constexpr TKey kDamaged{"damaged"};
constexpr TKey kExtraTexts{"extraTexts"};
constexpr TKey kExtraValue1{"extraValue1"};
constexpr TKey kExtraValue2{"extraValue2"};
constexpr TKey kFlag{"flag"};
constexpr TKey kHz{"hz"};
constexpr TKey kImplicit{"implicit"};
constexpr TKey kInstrumentHeight{"instrumentHeight"};
constexpr TKey kJobName{"jobName"};
constexpr TKey kKnownPoints{"knownPoints"};
constexpr TKey kLinkFlag{"linkFlag"};
constexpr TKey kMeasuredPointIndex{"measuredPointIndex"};
constexpr TKey kName{"name"};
constexpr TKey kObservations{"observations"};
constexpr TKey kOrientation{"orientation"};
constexpr TKey kOrientationAngle{"orientationAngle"};
constexpr TKey kOrientationPoint{"orientationPoint"};
constexpr TKey kRemark{"remark"};
constexpr TKey kResections{"resections"};
constexpr TKey kSlopeDistance{"slopeDistance"};
constexpr TKey kSolved{"solved"};
constexpr TKey kStation{"station"};
constexpr TKey kStationE{"stationE"};
constexpr TKey kStationH{"stationH"};
constexpr TKey kStationN{"stationN"};
constexpr TKey kStations{"stations"};
constexpr TKey kTargetE{"targetE"};
constexpr TKey kTargetH{"targetH"};
constexpr TKey kTargetHeight{"targetHeight"};
constexpr TKey kTargetN{"targetN"};
constexpr TKey kV{"v"};
constexpr TKey kValues{"values"};

// The keys of the values by attribute id, quoted as the ids' decimal texts.
consteval TKey IdKey(int32_t id)
{
    char digits[12] = {};
    char* d = digits + sizeof digits;
    size_t n = 0;
    do {
        *--d = char('0' + id % 10);
        ++n;
    } while ((id /= 10) > 0);
    return TKey(std::string_view(d, n));
}
// Entry s holds the key of kSlotIds[s]. CommonTo relies on this order when it takes an index from
// kSlotOfId and uses it here.
constexpr auto kValueKeys = [] {
    std::array<TKey, TDRValues::kSlots> keys{IdKey(TDRValues::kSlotIds[0]), IdKey(TDRValues::kSlotIds[1]),
                                             IdKey(TDRValues::kSlotIds[2]), IdKey(TDRValues::kSlotIds[3]),
                                             IdKey(TDRValues::kSlotIds[4]), IdKey(TDRValues::kSlotIds[5]),
                                             IdKey(TDRValues::kSlotIds[6]), IdKey(TDRValues::kSlotIds[7]),
                                             IdKey(TDRValues::kSlotIds[8]), IdKey(TDRValues::kSlotIds[9])};
    return keys;
}();
// The slot of each attribute id below 256, or -1.
constexpr auto kSlotOfId = [] {
    std::array<int8_t, 256> slot{};
    // Zero is a real slot, so ids without one need a different mark; left at zero they would all
    // be written under the key of slot 0.
    slot.fill(-1);
    for (int s = 0; s < TDRValues::kSlots; ++s)
        slot[size_t(TDRValues::kSlotIds[s])] = int8_t(s);
    return slot;
}();
// The initialiser list above is written out by hand, so a change in the number of slots has to
// stop the build until the list matches.
static_assert(TDRValues::kSlots == 10, "kValueKeys has a key for each slot");

// The counterpart of Real: null, a missing member and any other non-number become UNDEFINED_REAL,
// while a written 0 stays a true 0.
double RealOf(const QJsonValue& v)
{
    return v.isDouble() ? v.toDouble() : UNDEFINED_REAL;
}

// Anything that is not a string, a missing member included, gives an empty text. The result is a
// temporary, so a c_str() taken from it holds only until the end of the statement that calls it.
std::u16string W(const QJsonValue& v)
{
    return v.toString().toStdU16String();
}

// Undefined values are null, as JSON has no other way to say so.
void Real(TJsonWriter& w, const TKey& key, double v)
{
    // The key is written in either case, so a reader finds the member even when its value is
    // undefined; CommonTo instead drops undefined entries from "values".
    w.Key(key);
    if (IsUsableReal(v))
        w.Number(v);
    else
        w.Null();
}

void Text(TJsonWriter& w, const TKey& key, std::u16string_view text)
{
    w.Key(key);
    w.String(text);
}

void CommonTo(TJsonWriter& w, const TDRObjectData& d)
{
    Text(w, kName, d.name.Str());
    Text(w, kCode, d.code.Str());
    Text(w, kAltText, d.altText);
    Text(w, kRemark, d.remark);
    w.Key(kValues);
    w.BeginObject();
    for (const auto& [id, v] : d.values)
        if (IsUsableReal(v)) {
            // The cast turns a negative id into a very large number, so one comparison keeps both
            // negative ids and those from 256 up away from the table.
            const int slot = unsigned(id) < kSlotOfId.size() ? kSlotOfId[size_t(id)] : -1;
            if (slot >= 0) {
                w.Key(kValueKeys[size_t(slot)]);
            } else {
                // Room for the longest int32_t, "-2147483648" with 11 characters. to_chars adds no
                // terminating zero, so the length comes from the returned pointer.
                char key[12];
                w.Key(std::string_view(key, size_t(std::to_chars(key, key + sizeof key, id).ptr - key)));
            }
            w.Number(v);
        }
    w.EndObject();
}

// Fills what CommonTo wrote, except the name: the caller has already given it when creating the
// object, and the error message uses it from there. On false the object keeps the texts, the flag
// and the values set before the bad entry.
template <class TObject> bool CommonFrom(const QJsonObject& o, TObject& object, QString* error)
{
    TDRObjectData& d = object.d;
    d.code.Assign(W(o.value(QStringLiteral("code"))));
    d.altText.Assign(W(o.value(QStringLiteral("altText"))));
    d.remark.Assign(W(o.value(QStringLiteral("remark"))));
    // CommonTo does not write the flag; stations and observations add it themselves. Known points
    // are written without one, so they get 0 here.
    object.flag = o.value(QStringLiteral("flag")).toInt();
    const QJsonObject values = o.value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
        // Three ways to fail: a key that is no integer ("x1"), an integer that is no attribute id,
        // and a value that is no number. A null is refused too, so an undefined value has to be
        // left out of "values".
        if (!ok || !DRIsAttribute(id) || !it.value().isDouble()) {
            if (error)
                *error =
                    QStringLiteral("\"%1\": \"%2\" is not a value by attribute id").arg(d.name.ToQString(), it.key());
            return false;
        }
        d.values.Set(id, it.value().toDouble());
    }
    return true;
}

} // namespace

void WriteJobJson(const TDRJobImp& job, TJsonWriter& w)
{
    // The writer keeps track of nesting, commas and indentation, so every Begin needs its End and,
    // inside an object, every value its Key just before it. Members appear in the order of these
    // calls.
    w.BeginObject();
    Text(w, kJobName, job.JobName());
    w.Key(kCoordinateOrder);
    w.Integer(job.CoordinateOrder());
    w.Key(kAngleUnit);
    w.Integer(job.AngleUnit());
    w.Key(kStations);
    w.BeginArray();
    for (const auto& s : job.Stations()) {
        w.BeginObject();
        CommonTo(w, s->d);
        w.Key(kFlag);
        w.Integer(s->flag);
        Real(w, kInstrumentHeight, s->instrumentHeight);
        Real(w, kOrientation, s->orientation);
        w.Key(kImplicit);
        w.Bool(s->implicit);
        // only where a damaged row opened it, so that every clean job reads as it always has
        if (s->damaged) {
            w.Key(kDamaged);
            w.Bool(true);
        }
        Real(w, kExtraValue1, s->extraValue1);
        Real(w, kExtraValue2, s->extraValue2);
        w.Key(kObservations);
        w.BeginArray();
        for (const auto& p : s->points) {
            w.BeginObject();
            CommonTo(w, p->d);
            w.Key(kFlag);
            w.Integer(p->flag);
            w.Key(kLinkFlag);
            w.Integer(p->linkFlag);
            Real(w, kTargetHeight, p->targetHeight);
            w.Key(kExtraTexts);
            w.BeginObject();
            for (const auto& [k, v] : p->extraTexts) {
                // a key of plain ASCII (an instrument's word name, "GSI71") is its own UTF-8;
                // any other goes through the conversion it always had
                char ascii[32];
                // The size is tested first, because the copy must fit the 32 bytes of the buffer.
                // A longer ASCII key takes the other branch and comes out as the same bytes, only
                // through two allocating conversions.
                if (k.size() <= sizeof ascii && std::all_of(k.begin(), k.end(), [](char16_t c) { return c < 0x80; })) {
                    std::copy(k.begin(), k.end(), ascii);
                    w.Key(std::string_view(ascii, k.size()));
                } else {
                    w.Key(QString::fromStdU16String(k).toStdString());
                }
                w.String(v);
            }
            w.EndObject();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.Key(kKnownPoints);
    w.BeginArray();
    for (const auto& k : job.KnownPoints()) {
        w.BeginObject();
        CommonTo(w, k->d);
        w.EndObject();
    }
    w.EndArray();
    // These describe results for whoever reads the output; JobFromJson ignores them, so a job read
    // back has no resections from the JSON.
    w.Key(kResections);
    w.BeginArray();
    for (const auto& r : job.Resections()) {
        w.BeginObject();
        Text(w, kStation, r->StationName());
        Real(w, kInstrumentHeight, r->InstrumentHeight());
        Real(w, kStationE, r->StationE());
        Real(w, kStationN, r->StationN());
        Real(w, kStationH, r->StationH());
        Text(w, kOrientationPoint, r->OrientationName());
        Real(w, kOrientationAngle, r->OrientationAngle());
        w.Key(kObservations);
        w.BeginArray();
        const int32_t n = r->ObservationCount();
        for (int32_t k = 0; k < n; ++k) {
            // Target gives one observation as a plain record, whose members are then written flat,
            // without the "values" object the measured points have.
            const TDRResectionTarget o = r->Target(k);
            w.BeginObject();
            Text(w, kName, o.name.Str());
            Real(w, kTargetE, o.targetE);
            Real(w, kTargetN, o.targetN);
            Real(w, kTargetH, o.targetH);
            Real(w, kTargetHeight, o.targetHeight);
            Real(w, kHz, o.hz);
            Real(w, kSlopeDistance, o.slopeDistance);
            Real(w, kV, o.v);
            w.Key(kMeasuredPointIndex);
            w.Integer(o.measuredPointIndex);
            w.EndObject();
        }
        w.EndArray();
        w.Key(kSolved);
        w.Bool(r->solved);
        w.Key(kApplied);
        w.Bool(r->applied);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

QJsonObject JobToJson(const TDRJobImp& job)
{
    QByteArray bytes;
    {
        // The writer collects its text in a buffer and hands over the rest only in its destructor.
        // The inner block ends its life before the bytes are parsed; without it the text would
        // still be incomplete and the parse would give an empty object.
        TJsonWriter w([&bytes](const char* b, size_t n) { bytes.append(b, qsizetype(n)); });
        WriteJobJson(job, w);
    }
    // QJsonObject keeps its keys sorted, so the order in which WriteJobJson wrote the members is
    // not kept in this form.
    return QJsonDocument::fromJson(bytes).object();
}

// Missing members take defaults and missing arrays count as empty, so even an empty object gives
// true; only a bad entry in a "values" object gives false. The job then keeps everything added up
// to that point, so a caller should drop it.
bool JobFromJson(const QJsonObject& json, TDRJobImp& job, QString* error)
{
    job.SetJobName(W(json.value(QStringLiteral("jobName"))).c_str());
    job.SetCoordinateOrder(json.value(QStringLiteral("coordinateOrder")).toInt());
    job.SetAngleUnit(json.value(QStringLiteral("angleUnit")).toInt());
    for (const QJsonValue& sv : json.value(QStringLiteral("stations")).toArray()) {
        const QJsonObject so = sv.toObject();
        TSmartRef<IDRStation> unused;
        // AddStation hands back an interface reference that is not needed here; the object itself,
        // with its plain fields, is taken as the last of Stations(). This depends on the new
        // station being put at the end.
        job.AddStation(W(so.value(QStringLiteral("name"))).c_str(), unused.Put());
        TDRStationImp& st = *job.Stations().back();
        if (!CommonFrom(so, st, error))
            return false;
        st.instrumentHeight = RealOf(so.value(QStringLiteral("instrumentHeight")));
        // Read before the orientation, because the choice below depends on it: with "orientation"
        // null, an implicit station gets UNDEFINED_REAL and any other gets 0.
        st.implicit = so.value(QStringLiteral("implicit")).toBool();
        st.damaged = so.value(QStringLiteral("damaged")).toBool();
        // an implicit station has no orientation; others turn from 0
        st.orientation = st.implicit ? RealOf(so.value(QStringLiteral("orientation")))
                                     : so.value(QStringLiteral("orientation")).toDouble(0);
        st.extraValue1 = RealOf(so.value(QStringLiteral("extraValue1")));
        st.extraValue2 = RealOf(so.value(QStringLiteral("extraValue2")));
        for (const QJsonValue& pv : so.value(QStringLiteral("observations")).toArray()) {
            const QJsonObject po = pv.toObject();
            const auto p = st.Append(W(po.value(QStringLiteral("name"))).c_str());
            // A failure inside an observation ends the whole read, with the message naming that
            // observation rather than its station.
            if (!CommonFrom(po, *p, error))
                return false;
            p->linkFlag = po.value(QStringLiteral("linkFlag")).toInt();
            p->targetHeight = RealOf(po.value(QStringLiteral("targetHeight")));
            const QJsonObject extra = po.value(QStringLiteral("extraTexts")).toObject();
            for (auto it = extra.begin(); it != extra.end(); ++it)
                p->extraTexts[it.key().toStdU16String()] = it.value().toString().toStdU16String();
        }
    }
    for (const QJsonValue& kv : json.value(QStringLiteral("knownPoints")).toArray()) {
        const QJsonObject ko = kv.toObject();
        TSmartRef<IDRKnownPoint> unused;
        // The same pattern as for stations: add by name, then fill the last entry of the list.
        job.AddKnownPoint(W(ko.value(QStringLiteral("name"))).c_str(), unused.Put());
        if (!CommonFrom(ko, *job.KnownPoints().back(), error))
            return false;
    }
    return true;
}
