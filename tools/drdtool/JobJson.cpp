#include "tools/drdtool/JobJson.h"

#include "platform/numbers/RealValue.h"

#include <QJsonArray>

#include <algorithm>

namespace {

QJsonValue Real(double v)
{
    return IsUsableReal(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
}

double RealOf(const QJsonValue& v)
{
    return v.isDouble() ? v.toDouble() : UNDEFINED_REAL;
}

QString Q(const CLWideStr& s)
{
    return s.ToQString();
}

std::u16string W(const QJsonValue& v)
{
    return v.toString().toStdU16String();
}

QJsonObject Values(const std::map<int32_t, double>& values)
{
    QJsonObject o;
    for (const auto& [id, v] : values)
        if (IsUsableReal(v))
            o.insert(QString::number(id), v);
    return o;
}

void CommonTo(const TDRObjectData& d, QJsonObject& o)
{
    o.insert(QStringLiteral("name"), Q(d.name));
    o.insert(QStringLiteral("code"), Q(d.code));
    o.insert(QStringLiteral("altText"), Q(d.altText));
    o.insert(QStringLiteral("remark"), Q(d.remark));
    o.insert(QStringLiteral("values"), Values(d.values));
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
                *error = QStringLiteral("\"%1\": \"%2\" is not a value by attribute id").arg(Q(d.name), it.key());
            return false;
        }
        d.values[id] = it.value().toDouble();
    }
    return true;
}

} // namespace

QJsonObject JobToJson(const TDRJobImp& job)
{
    QJsonObject root;
    root.insert(QStringLiteral("jobName"), Q(job.JobName()));
    root.insert(QStringLiteral("coordinateOrder"), job.CoordinateOrder());
    root.insert(QStringLiteral("angleUnit"), job.AngleUnit());
    QJsonArray stations;
    for (const auto& s : job.Stations()) {
        QJsonObject so;
        CommonTo(s->d, so);
        so.insert(QStringLiteral("flag"), s->d.flag);
        so.insert(QStringLiteral("instrumentHeight"), Real(s->instrumentHeight));
        so.insert(QStringLiteral("orientation"), Real(s->orientation));
        so.insert(QStringLiteral("implicit"), s->implicit);
        so.insert(QStringLiteral("extraValue1"), Real(s->extraValue1));
        so.insert(QStringLiteral("extraValue2"), Real(s->extraValue2));
        QJsonArray obs;
        for (const auto& p : s->points) {
            QJsonObject po;
            CommonTo(p->d, po);
            po.insert(QStringLiteral("flag"), p->d.flag);
            po.insert(QStringLiteral("linkFlag"), p->linkFlag);
            po.insert(QStringLiteral("targetHeight"), Real(p->targetHeight));
            QJsonObject extra;
            for (const auto& [k, v] : p->extraTexts)
                extra.insert(QString::fromStdU16String(k), QString::fromStdU16String(v));
            po.insert(QStringLiteral("extraTexts"), extra);
            obs.append(po);
        }
        so.insert(QStringLiteral("observations"), obs);
        stations.append(so);
    }
    root.insert(QStringLiteral("stations"), stations);
    QJsonArray known;
    for (const auto& k : job.KnownPoints()) {
        QJsonObject ko;
        CommonTo(k->d, ko);
        known.append(ko);
    }
    root.insert(QStringLiteral("knownPoints"), known);
    QJsonArray resections;
    for (const auto& r : job.Resections()) {
        const ResectionRecord& rec = r->record;
        QJsonObject ro;
        ro.insert(QStringLiteral("station"), Q(r->stationName));
        ro.insert(QStringLiteral("instrumentHeight"), Real(rec.InstrumentHeight));
        ro.insert(QStringLiteral("stationE"), Real(rec.StationE));
        ro.insert(QStringLiteral("stationN"), Real(rec.StationN));
        ro.insert(QStringLiteral("stationH"), Real(rec.StationH));
        ro.insert(QStringLiteral("orientationPoint"), Q(r->orientationName));
        ro.insert(QStringLiteral("orientationAngle"), Real(rec.OrientationAngle));
        QJsonArray obs;
        const int32_t n = std::clamp(rec.ObservationCount, 0, RESECTION_MAX_OBSERVATIONS);
        for (int32_t k = 0; k < n; ++k) {
            const ResectionObservation& o = rec.Observations[k];
            QJsonObject oo;
            oo.insert(QStringLiteral("name"), Q(r->targetNames[k]));
            oo.insert(QStringLiteral("targetE"), Real(o.TargetE));
            oo.insert(QStringLiteral("targetN"), Real(o.TargetN));
            oo.insert(QStringLiteral("targetH"), Real(o.TargetH));
            oo.insert(QStringLiteral("targetHeight"), Real(o.TargetHeight));
            oo.insert(QStringLiteral("hz"), Real(o.Hz));
            oo.insert(QStringLiteral("slopeDistance"), Real(o.SlopeDistance));
            oo.insert(QStringLiteral("v"), Real(o.V));
            oo.insert(QStringLiteral("measuredPointIndex"), rec.MeasuredPointIndex[k]);
            obs.append(oo);
        }
        ro.insert(QStringLiteral("observations"), obs);
        ro.insert(QStringLiteral("solved"), r->solved);
        ro.insert(QStringLiteral("applied"), r->applied);
        resections.append(ro);
    }
    root.insert(QStringLiteral("resections"), resections);
    return root;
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
