// A job (as drdtool's JSON) exported as a GSI file; the first byte picks the instrument model.

#include "fuzz/GsiDriver.h"
#include "platform/storage/Stream.h"
#include "drivers/host/DrJob.h"
#include "tools/drdtool/JobJson.h"

#include <QJsonDocument>
#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    TDRJobImp job;
    QString error;
    if (!doc.isObject() || !JobFromJson(doc.object(), job, &error))
        return 0;
    TSmartRef<IDRInterface> session = GsiSession(1 + data[0] % 4);
    if (!session)
        return 0;
    auto stream = CreateMemoryStream();
    session->Export(nullptr, stream.Get(), &job, 0);
    return 0;
}
