#pragma once
// A job in one line, to compare what a reader placed with what a case expects: each station
// (name/code, instrument height, "damaged" when a damaged row opened it) with its observations
// (name/code, target height, the attributes holding a value), the known points, and the points
// damaged rows opened and the job left out.

#include "drivers/host/DrJob.h"
#include "tools/drdtool/JobJson.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <string>

// The text with the first from in it put as to: a clean fixture damaged at one place.
inline QByteArray Damaged(QByteArray text, const QByteArray& from, const QByteArray& to)
{
    const qsizetype at = text.indexOf(from);
    EXPECT_GE(at, 0) << from.constData();
    return at < 0 ? text : text.replace(at, from.size(), to);
}

// The stations in order with their observations, "~" for a station opened by a damaged row:
// "S1[A,B/WALL] ~[C]".
inline QString StationLayout(const TDRJobImp& job)
{
    QStringList stations;
    for (const auto& st : job.Stations()) {
        QStringList points;
        for (const auto& p : st->points) {
            QString s = p->d.name.ToQString();
            if (!p->d.code.ToQString().isEmpty())
                s += QLatin1Char('/') + p->d.code.ToQString();
            points << s;
        }
        const QString name = st->damaged ? QStringLiteral("~") : st->d.name.ToQString();
        stations << name + QLatin1Char('[') + points.join(',') + QLatin1Char(']');
    }
    return stations.join(' ');
}

inline QString JobOutlineHeight(const QJsonValue& v)
{
    return v.isDouble() ? QString::number(v.toDouble()) : QString();
}

inline QString JobOutlineObject(const QJsonObject& o, const char* height)
{
    QString text = o.value("name").toString() + '/' + o.value("code").toString();
    if (height && o.value(height).isDouble())
        text += " h" + JobOutlineHeight(o.value(height));
    QStringList ids;
    const QJsonObject values = o.value("values").toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it.value().isDouble())
            ids << it.key();
    return text + " [" + ids.join(' ') + ']';
}

// "ST1/BASE h1.55 []: P1/TREE h1.3 [51 52 54], P2/ [51]; ...; known: 101/ [41 42]; left out 1+0"
inline std::string JobOutline(const TDRJobImp& job)
{
    const QJsonObject json = JobToJson(job);
    QStringList stations;
    for (const QJsonValue& s : json.value("stations").toArray()) {
        const QJsonObject st = s.toObject();
        QString text = JobOutlineObject(st, "instrumentHeight");
        if (st.value("damaged").toBool())
            text += " damaged";
        QStringList observations;
        for (const QJsonValue& o : st.value("observations").toArray())
            observations << JobOutlineObject(o.toObject(), "targetHeight");
        stations << text + ": " + observations.join(", ");
    }
    QStringList known;
    for (const QJsonValue& k : json.value("knownPoints").toArray())
        known << JobOutlineObject(k.toObject(), nullptr);
    QStringList parts = stations;
    if (!known.isEmpty())
        parts << "known: " + known.join(", ");
    if (job.DamagedMeasuredPointCount() + job.DamagedKnownPointCount() > 0)
        parts
            << QStringLiteral("left out %1+%2").arg(job.DamagedMeasuredPointCount()).arg(job.DamagedKnownPointCount());
    return parts.join("; ").toStdString();
}
