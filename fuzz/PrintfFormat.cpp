// A format, as a message file or a translation can hand it to the formatter.

#include "platform/strings/Printf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString format = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    FormatPrintf(format, {7, -1.5, QStringLiteral("testo"), nullptr, int64_t(1) << 40});
    return 0;
}
