#include "tools/drdtool/JobJson.h"

#include "platform/numbers/RealValue.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>

namespace {

double RealOf(const QJsonValue& v)
{
    return v.isDouble() ? v.toDouble() : UNDEFINED_REAL;
}

std::u16string W(const QJsonValue& v)
{
    return v.toString().toStdU16String();
}

// Undefined values are null, as JSON has no other way to say so.
void Real(TJsonWriter& w, const char* key, double v)
{
    w.Key(key);
    if (IsUsableReal(v))
        w.Number(v);
    else
        w.Null();
}

void Text(TJsonWriter& w, const char* key, const CLWideStr& text)
{
    w.Key(key);
    w.String(text.Str());
}

void CommonTo(TJsonWriter& w, const TDRObjectData& d)
{
    Text(w, "name", d.name);
    Text(w, "code", d.code);
    Text(w, "altText", d.altText);
    Text(w, "remark", d.remark);
    w.Key("values");
    w.BeginObject();
    for (const auto& [id, v] : d.values)
        if (IsUsableReal(v)) {
            char key[12];
            w.Key(std::string_view(key, size_t(std::to_chars(key, key + sizeof key, id).ptr - key)));
            w.Number(v);
        }
    w.EndObject();
}

bool CommonFrom(const QJsonObject& o, TDRObjectData& d, QString* error)
{
    d.code.Assign(W(o.value(QStringLiteral("code"))));
    d.altText.Assign(W(o.value(QStringLiteral("altText"))));
    d.remark.Assign(W(o.value(QStringLiteral("remark"))));
    d.flag = o.value(QStringLiteral("flag")).toInt();
    const QJsonObject values = o.value(QStringLiteral("values")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        bool ok = false;
        const int id = it.key().toInt(&ok);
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
    w.BeginObject();
    Text(w, "jobName", job.JobName());
    w.Key("coordinateOrder");
    w.Integer(job.CoordinateOrder());
    w.Key("angleUnit");
    w.Integer(job.AngleUnit());
    w.Key("stations");
    w.BeginArray();
    for (const auto& s : job.Stations()) {
        w.BeginObject();
        CommonTo(w, s->d);
        w.Key("flag");
        w.Integer(s->d.flag);
        Real(w, "instrumentHeight", s->instrumentHeight);
        Real(w, "orientation", s->orientation);
        w.Key("implicit");
        w.Bool(s->implicit);
        Real(w, "extraValue1", s->extraValue1);
        Real(w, "extraValue2", s->extraValue2);
        w.Key("observations");
        w.BeginArray();
        for (const auto& p : s->points) {
            w.BeginObject();
            CommonTo(w, p->d);
            w.Key("flag");
            w.Integer(p->d.flag);
            w.Key("linkFlag");
            w.Integer(p->linkFlag);
            Real(w, "targetHeight", p->targetHeight);
            w.Key("extraTexts");
            w.BeginObject();
            for (const auto& [k, v] : p->extraTexts) {
                const std::string key = QString::fromStdU16String(k).toStdString();
                w.Key(key);
                w.String(v);
            }
            w.EndObject();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.Key("knownPoints");
    w.BeginArray();
    for (const auto& k : job.KnownPoints()) {
        w.BeginObject();
        CommonTo(w, k->d);
        w.EndObject();
    }
    w.EndArray();
    w.Key("resections");
    w.BeginArray();
    for (const auto& r : job.Resections()) {
        const ResectionRecord& rec = r->record;
        w.BeginObject();
        Text(w, "station", r->stationName);
        Real(w, "instrumentHeight", rec.InstrumentHeight);
        Real(w, "stationE", rec.StationE);
        Real(w, "stationN", rec.StationN);
        Real(w, "stationH", rec.StationH);
        Text(w, "orientationPoint", r->orientationName);
        Real(w, "orientationAngle", rec.OrientationAngle);
        w.Key("observations");
        w.BeginArray();
        const int32_t n = std::clamp(rec.ObservationCount, 0, RESECTION_MAX_OBSERVATIONS);
        for (int32_t k = 0; k < n; ++k) {
            const ResectionObservation& o = rec.Observations[k];
            w.BeginObject();
            Text(w, "name", r->targetNames[k]);
            Real(w, "targetE", o.TargetE);
            Real(w, "targetN", o.TargetN);
            Real(w, "targetH", o.TargetH);
            Real(w, "targetHeight", o.TargetHeight);
            Real(w, "hz", o.Hz);
            Real(w, "slopeDistance", o.SlopeDistance);
            Real(w, "v", o.V);
            w.Key("measuredPointIndex");
            w.Integer(rec.MeasuredPointIndex[k]);
            w.EndObject();
        }
        w.EndArray();
        w.Key("solved");
        w.Bool(r->solved);
        w.Key("applied");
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
        TJsonWriter w([&bytes](const char* b, size_t n) { bytes.append(b, qsizetype(n)); });
        WriteJobJson(job, w);
    }
    return QJsonDocument::fromJson(bytes).object();
}

bool JobFromJson(const QJsonObject& json, TDRJobImp& job, QString* error)
{
    job.SetJobName(W(json.value(QStringLiteral("jobName"))).c_str());
    job.SetCoordinateOrder(json.value(QStringLiteral("coordinateOrder")).toInt());
    job.SetAngleUnit(json.value(QStringLiteral("angleUnit")).toInt());
    for (const QJsonValue& sv : json.value(QStringLiteral("stations")).toArray()) {
        const QJsonObject so = sv.toObject();
        TSmartRef<IDRStation> unused;
        job.AddStation(W(so.value(QStringLiteral("name"))).c_str(), unused.Put());
        TDRStationImp& st = *job.Stations().back();
        if (!CommonFrom(so, st.d, error))
            return false;
        st.instrumentHeight = RealOf(so.value(QStringLiteral("instrumentHeight")));
        st.implicit = so.value(QStringLiteral("implicit")).toBool();
        // an implicit station has no orientation; others turn from 0
        st.orientation = st.implicit ? RealOf(so.value(QStringLiteral("orientation")))
                                     : so.value(QStringLiteral("orientation")).toDouble(0);
        st.extraValue1 = RealOf(so.value(QStringLiteral("extraValue1")));
        st.extraValue2 = RealOf(so.value(QStringLiteral("extraValue2")));
        for (const QJsonValue& pv : so.value(QStringLiteral("observations")).toArray()) {
            const QJsonObject po = pv.toObject();
            const auto p = st.Append(W(po.value(QStringLiteral("name"))).c_str());
            if (!CommonFrom(po, p->d, error))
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
        job.AddKnownPoint(W(ko.value(QStringLiteral("name"))).c_str(), unused.Put());
        if (!CommonFrom(ko, job.KnownPoints().back()->d, error))
            return false;
    }
    return true;
}
