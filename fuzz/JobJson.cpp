// A job as JSON, as drdtool reads it to export, and written back.

#include "drivers/host/DrJob.h"
#include "tools/drdtool/JobJson.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    TDRJobImp job;
    QString error;
    if (JobFromJson(doc.object(), job, &error))
        JobToJson(job);
    return 0;
}
