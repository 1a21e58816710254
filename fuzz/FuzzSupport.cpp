/*
 * Writes the input over the last one of that name; the path is empty if the file cannot be opened.
 */
#include "fuzz/FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>

QString FuzzInputFile(const uint8_t* data, size_t size, const QString& name)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}
