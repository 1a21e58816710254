#pragma once
// Whether the job a reader gave for a damaged copy of a file is a part of the clean file's job,
// both as drdtool prints them (JobToJson): every station, observation, known point and
// resection of the damaged job stands in the clean job with the same name or none, the same
// code or none, and the same numbers or fewer. Stations are matched by their place (a damaged
// station keeps its place), observations in order within the station of the same place, known
// points and resections in order (a damaged one may be left out). So a reading moved to the
// station before, a code moved to the next point, a name cut short or a value carried over from
// a neighbour are all found.

#include <QJsonObject>
#include <QString>

#include <vector>

// Empty when damaged is a part of clean; else the first object of damaged the clean job lacks
// and how it differs, in words.
QString JobPartDifference(const QJsonObject& damaged, const QJsonObject& clean);

// A name or a code of a job and what it names ("station name", "observation code", ...).
struct TJobText {
    QString text;
    QString role;
};
// Every name and code of the job (stations, observations, known points, resections), each text
// once a role, in the job's order.
std::vector<TJobText> JobNamesAndCodes(const QJsonObject& job);
