// A message file, each message formatted with values as the program formats its messages.

#include "fuzz/FuzzSupport.h"
#include "platform/core/MessageLib.h"
#include "platform/strings/Printf.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = FuzzInputFile(data, size, QStringLiteral("input.ENG"));
    TSmartRef<IBrvMessageLib> lib = CreateMessageLib();
    if (lib->LoadMessages(reinterpret_cast<const char16_t*>(path.utf16())) != S_OK)
        return 0;
    // The ids a file can hold are the numbers that begin its lines.
    for (const QByteArray& line : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n')) {
        bool ok = false;
        const int id = line.left(line.indexOf('\t')).trimmed().toInt(&ok);
        CLWideStr text;
        if (ok && lib->GetMessageText(id, text) == S_OK)
            FormatPrintf(text.ToQString(), {QStringLiteral("C:/lavori/rilievo.gpf"), 42, 3.25});
    }
    return 0;
}
