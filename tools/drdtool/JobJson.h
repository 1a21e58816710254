#pragma once
// The job as JSON, both ways: drdtool prints an imported job and reads a job to export.
//
// {"jobName", "coordinateOrder", "angleUnit",
//  "stations": [{"name", "code", "altText", "remark", "flag", "instrumentHeight", "orientation", "implicit",
//                "extraValue1", "extraValue2", "values": {"41": e, ...},
//                "observations": [{"name", "code", "altText", "remark", "flag", "linkFlag",
//                                  "targetHeight", "values": {...}, "extraTexts": {"GSI71": ...}}]}],
//  "knownPoints": [{"name", "code", "altText", "remark", "values": {...}}],
//  "resections": [{"station", "instrumentHeight", "observations": [...], "solved", "applied"}]}
// Values by attribute id, radians and metres; undefined values are left out ("values") or null.
// "implicit": the job opened the station for observations that came without one (no name).

#include "drivers/host/DrJob.h"
#include "tools/drdtool/JsonWriter.h"

#include <QJsonObject>
#include <QString>

// Streams the job; drdtool prints it so, whatever its size.
void WriteJobJson(const TDRJobImp& job, TJsonWriter& writer);
// The same as a document, for small jobs and tests.
QJsonObject JobToJson(const TDRJobImp& job);
// Fills an empty job; false with a message when the JSON does not describe a job.
bool JobFromJson(const QJsonObject& json, TDRJobImp& job, QString* error);
