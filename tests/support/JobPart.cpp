/*
 * Compares two jobs given as JSON, and lists the names and codes of one. JobPartDifference checks
 * the job's own fields, then the stations by index, then known points and resections through
 * SequencePart, which takes the comparison for one kind of item as a function. Those comparisons
 * return an empty string for "is a part" and otherwise the difference in words. They are
 * one-sided: what the damaged object lacks passes, what only it has does not, so swapping the
 * arguments changes the answer. No state is kept between calls.
 */
#include "tests/support/JobPart.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace {

// Twelve digits are enough to make a difference visible that SameReal rejects: near 1000 its
// tolerance is 1e-6, while the text goes down to 1e-8. A null and a missing key both read none, an
// array or object reads ?.
QString Shown(const QJsonValue& v)
{
    if (v.isString())
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 12);
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("none");
    return v.isBool() ? (v.toBool() ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("?");
}

// A text of the damaged object: none, or the clean one's.
QString TextPart(const QJsonObject& d, const QJsonObject& c, const QString& key)
{
    // toString gives an empty text for a missing key and for a value that is no string, so both
    // count as none.
    const QString t = d.value(key).toString();
    if (t.isEmpty() || t == c.value(key).toString())
        return {};
    // The three texts go into one arg call, which fills the markers in a single pass; chained
    // calls would take a %3 inside a name for a marker.
    return QStringLiteral("%1 %2 where the clean job has %3").arg(key, Shown(t), Shown(c.value(key)));
}

// The tolerance is relative to b, the clean value, but never below 1e-9: against 2000 a difference
// up to 2e-6 passes and 0.001 does not, against 0.5 the limit stays 1e-9.
bool SameReal(double a, double b)
{
    return a == b || std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// A number of the damaged object: none, or the clean one's.
QString RealPart(const QJsonValue& d, const QJsonValue& c, const QString& key)
{
    // A null or missing number passes before the clean one is looked at. Zero is a number like the
    // others here: a damaged 0 fails where the clean job has none.
    if (!d.isDouble() || (c.isDouble() && SameReal(d.toDouble(), c.toDouble())))
        return {};
    return QStringLiteral("%1 %2 where the clean job has %3").arg(key, Shown(d), Shown(c));
}

// A flag of the damaged object: 0, or the clean one's.
QString FlagPart(const QJsonObject& d, const QJsonObject& c, const QString& key)
{
    // A missing flag reads as 0, so a lost flag passes: 0 against 2 is a part, 2 against 0 or 1 is
    // not.
    const int f = d.value(key).toInt();
    if (f == 0 || f == c.value(key).toInt())
        return {};
    return QStringLiteral("%1 %2 where the clean job has %3").arg(key).arg(f).arg(c.value(key).toInt());
}

// The order of the list decides which difference is reported. The caller works out all the parts
// first, so none of them may rely on an earlier one having passed.
QString Joined(std::initializer_list<QString> parts)
{
    for (const QString& p : parts)
        if (!p.isEmpty())
            return p;
    return {};
}

// Name, code, texts and values by attribute id, shared by every object.
QString CommonPart(const QJsonObject& d, const QJsonObject& c)
{
    for (const char* key : {"name", "code", "altText", "remark"})
        if (QString why = TextPart(d, c, QLatin1String(key)); !why.isEmpty())
            return why;
    // Only the ids of the damaged object are walked, so a value it lost is no difference. An id
    // the clean object lacks comes back undefined and is shown as none.
    const QJsonObject dv = d.value(QStringLiteral("values")).toObject();
    const QJsonObject cv = c.value(QStringLiteral("values")).toObject();
    for (auto it = dv.begin(); it != dv.end(); ++it)
        if (QString why = RealPart(it.value(), cv.value(it.key()), QStringLiteral("value ") + it.key());
            !why.isEmpty())
            return why;
    return FlagPart(d, c, QStringLiteral("flag"));
}

QString ObservationPart(const QJsonObject& d, const QJsonObject& c)
{
    QString why = Joined({CommonPart(d, c), FlagPart(d, c, QStringLiteral("linkFlag")),
                          RealPart(d.value(QStringLiteral("targetHeight")), c.value(QStringLiteral("targetHeight")),
                                   QStringLiteral("targetHeight"))});
    if (!why.isEmpty())
        return why;
    const QJsonObject dt = d.value(QStringLiteral("extraTexts")).toObject();
    const QJsonObject ct = c.value(QStringLiteral("extraTexts")).toObject();
    for (auto it = dt.begin(); it != dt.end(); ++it)
        if (QString why = TextPart(dt, ct, it.key()); !why.isEmpty())
            return QStringLiteral("extra text ") + why;
    return {};
}

QString KnownPointPart(const QJsonObject& d, const QJsonObject& c)
{
    return CommonPart(d, c);
}

// The numbers stand directly in the object under fixed keys, not by id under "values", so
// CommonPart would not reach them.
QString ResectionObservationPart(const QJsonObject& d, const QJsonObject& c)
{
    if (QString why = TextPart(d, c, QStringLiteral("name")); !why.isEmpty())
        return why;
    for (const char* key : {"targetE", "targetN", "targetH", "targetHeight", "hz", "slopeDistance", "v"})
        if (QString why = RealPart(d.value(QLatin1String(key)), c.value(QLatin1String(key)), QLatin1String(key));
            !why.isEmpty())
            return why;
    return {};
}

// How an object is named in a message: its name and code, else its first values.
QString Described(const QJsonObject& o)
{
    QString text = Shown(o.value(QStringLiteral("name")));
    if (const QString code = o.value(QStringLiteral("code")).toString(); !code.isEmpty())
        text += QStringLiteral(" code ") + Shown(code);
    const QJsonObject values = o.value(QStringLiteral("values")).toObject();
    // At most three values are added, also when there is a name. Keys are walked in sorted order,
    // so equal objects read the same: "P1" code "TREE" 51=123.4 52=98.7 54=12.5.
    int n = 0;
    for (auto it = values.begin(); it != values.end() && n < 3; ++it, ++n)
        text += QLatin1Char(' ') + it.key() + QLatin1Char('=') + Shown(it.value());
    return text;
}

using TPart = std::function<QString(const QJsonObject&, const QJsonObject&)>;

// The damaged list as a sub-sequence of the clean one, each item matched to the first clean
// item after the last match of which it is a part (the earliest match leaves the most room for
// the rest, so this finds a matching whenever there is one). Empty, or the first item that has
// no place, and why.
QString SequencePart(const QJsonArray& d, const QJsonArray& c, const QString& what, const TPart& part)
{
    // j is the first clean item still free. With P1, P3 against P1, P2, P3, P1 takes index 0 and j
    // becomes 1; P3 passes over index 1, takes 2 and j becomes 3. A clean item is used once, so a
    // reading doubled in the damaged job needs two in the clean one.
    qsizetype j = 0;
    for (qsizetype i = 0; i < d.size(); ++i) {
        const QJsonObject item = d.at(i).toObject();
        // The search moves k and leaves j alone, because the explanation below starts again from j
        // when nothing fits.
        qsizetype k = j;
        while (k < c.size() && !part(item, c.at(k).toObject()).isEmpty())
            ++k;
        if (k < c.size()) {
            j = k + 1;
            continue;
        }
        // why it has no place: against the clean item of its name after the last match, else
        // against the one at the same distance from it
        QString why;
        const QString name = item.value(QStringLiteral("name")).toString();
        // The search above has already failed for each clean item from j on, so the first one with
        // the same name gives a non-empty reason and ends the loop.
        for (qsizetype m = j; m < c.size() && why.isEmpty(); ++m)
            if (!name.isEmpty() && c.at(m).toObject().value(QStringLiteral("name")).toString() == name)
                why = part(item, c.at(m).toObject());
        if (why.isEmpty() && j < c.size())
            why = QStringLiteral("the next clean one is %1: %2")
                      .arg(Described(c.at(j).toObject()), part(item, c.at(j).toObject()));
        // Reached when j is at the end: the clean items are used up, or there were none.
        if (why.isEmpty())
            why = QStringLiteral("the clean job has no more");
        return QStringLiteral("%1 %2 (%3 of %4) is no part of the clean job: %5")
            .arg(what, Described(item))
            .arg(i + 1)
            .arg(d.size())
            .arg(why);
    }
    return {};
}

// Covers the station's own fields only; JobPartDifference compares the observations itself, to put
// the station's place in front of the message.
QString StationPart(const QJsonObject& d, const QJsonObject& c)
{
    return Joined({CommonPart(d, c),
                   RealPart(d.value(QStringLiteral("instrumentHeight")), c.value(QStringLiteral("instrumentHeight")),
                            QStringLiteral("instrumentHeight")),
                   RealPart(d.value(QStringLiteral("orientation")), c.value(QStringLiteral("orientation")),
                            QStringLiteral("orientation")),
                   RealPart(d.value(QStringLiteral("extraValue1")), c.value(QStringLiteral("extraValue1")),
                            QStringLiteral("extraValue1")),
                   RealPart(d.value(QStringLiteral("extraValue2")), c.value(QStringLiteral("extraValue2")),
                            QStringLiteral("extraValue2"))});
}

QString ResectionPart(const QJsonObject& d, const QJsonObject& c)
{
    for (const char* key : {"station", "orientationPoint"})
        if (QString why = TextPart(d, c, QLatin1String(key)); !why.isEmpty())
            return why;
    for (const char* key : {"instrumentHeight", "stationE", "stationN", "stationH", "orientationAngle"})
        if (QString why = RealPart(d.value(QLatin1String(key)), c.value(QLatin1String(key)), QLatin1String(key));
            !why.isEmpty())
            return why;
    // A resection fits only if its whole observation list does. One foreign observation makes the
    // outer SequencePart try the next clean resection.
    return SequencePart(d.value(QStringLiteral("observations")).toArray(),
                        c.value(QStringLiteral("observations")).toArray(), QStringLiteral("observation"),
                        ResectionObservationPart);
}

} // namespace

QString JobPartDifference(const QJsonObject& damaged, const QJsonObject& clean)
{
    if (QString why = TextPart(damaged, clean, QStringLiteral("jobName")); !why.isEmpty())
        return why;
    // These two must be equal, with no allowance for none: a key missing on one side only is a
    // difference.
    for (const char* key : {"coordinateOrder", "angleUnit"})
        if (damaged.value(QLatin1String(key)) != clean.value(QLatin1String(key)))
            return QStringLiteral("%1 %2 where the clean job has %3")
                .arg(QLatin1String(key), Shown(damaged.value(QLatin1String(key))),
                     Shown(clean.value(QLatin1String(key))));
    // a station keeps its place, a damaged one too: the readings of a station read as its
    // neighbour's are found at the neighbour's place
    const QJsonArray ds = damaged.value(QStringLiteral("stations")).toArray();
    const QJsonArray cs = clean.value(QStringLiteral("stations")).toArray();
    // Fewer stations pass only if the missing ones are at the end. With S1, S2, S3 in the clean
    // job and S1, S3 in the damaged one, S3 is held against S2 and reported.
    for (qsizetype i = 0; i < ds.size(); ++i) {
        const QJsonObject d = ds.at(i).toObject();
        // The description goes in last, so a % in a name cannot be taken for a marker still to be
        // filled.
        const QString at = QStringLiteral("station %1 %2").arg(i + 1).arg(Described(d));
        if (i >= cs.size())
            return QStringLiteral("%1: the clean job has %2 stations").arg(at).arg(cs.size());
        const QJsonObject c = cs.at(i).toObject();
        if (QString why = StationPart(d, c); !why.isEmpty())
            return QStringLiteral("%1: %2").arg(at, why);
        if (QString why = SequencePart(d.value(QStringLiteral("observations")).toArray(),
                                       c.value(QStringLiteral("observations")).toArray(),
                                       QStringLiteral("observation"), ObservationPart);
            !why.isEmpty())
            return QStringLiteral("%1: %2").arg(at, why);
    }
    if (QString why = SequencePart(damaged.value(QStringLiteral("knownPoints")).toArray(),
                                   clean.value(QStringLiteral("knownPoints")).toArray(), QStringLiteral("known point"),
                                   KnownPointPart);
        !why.isEmpty())
        return why;
    // The last check, so its empty result is also the answer that the whole job is a part.
    return SequencePart(damaged.value(QStringLiteral("resections")).toArray(),
                        clean.value(QStringLiteral("resections")).toArray(), QStringLiteral("resection"),
                        ResectionPart);
}

std::vector<TJobText> JobNamesAndCodes(const QJsonObject& job)
{
    std::vector<TJobText> texts;
    // Text and role together make the key: P1 as a station name and as an observation name gives
    // two entries, a second observation P1 gives none. The vector keeps the order of first
    // appearance, which the set would lose.
    std::set<std::pair<QString, QString>> seen;
    const auto add = [&](const QJsonObject& o, const char* key, const char* role) {
        const QString t = o.value(QLatin1String(key)).toString();
        if (!t.isEmpty() && seen.emplace(t, QLatin1String(role)).second)
            texts.push_back({t, QLatin1String(role)});
    };
    for (const QJsonValue& s : job.value(QStringLiteral("stations")).toArray()) {
        const QJsonObject st = s.toObject();
        add(st, "name", "station name");
        add(st, "code", "station code");
        for (const QJsonValue& p : st.value(QStringLiteral("observations")).toArray()) {
            add(p.toObject(), "name", "observation name");
            add(p.toObject(), "code", "observation code");
        }
    }
    for (const QJsonValue& k : job.value(QStringLiteral("knownPoints")).toArray()) {
        add(k.toObject(), "name", "known point name");
        add(k.toObject(), "code", "known point code");
    }
    // Only the resection's own two texts are taken; the names in its observations are not
    // collected.
    for (const QJsonValue& r : job.value(QStringLiteral("resections")).toArray()) {
        add(r.toObject(), "station", "resection station");
        add(r.toObject(), "orientationPoint", "resection orientation point");
    }
    return texts;
}
