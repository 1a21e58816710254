// The answers file of the command-line host.

#include "fuzz/FuzzSupport.h"
#include "platform/com/SmartRef.h"
#include "drivers/host/DrHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInputFile(data, size, QStringLiteral("answers.txt"));
    auto host = TSmartRef<TDRHostImp>::Adopt(new TDRHostImp);
    QString error;
    // The result and the error text go unused: a file that is refused is as good an outcome as one
    // that loads.
    host->LoadAnswers(path, &error);
    return 0;
}
