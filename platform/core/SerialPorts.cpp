/*
 * Maps serial device names to fixed port numbers and back, and lists the ports found in a device
 * directory. The kFamilies table drives both directions, while pseudo-terminals are handled apart,
 * from 1000 up. SerialListPorts numbers each name it finds through NumberOfName and leaves out
 * those that get 0.
 */
#include "platform/core/SerialPorts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

struct TPortFamily {
    const char* Name; // device name before the index
    // Above 0 in each family, which leaves 0 free to mean no port; the ranges must not overlap,
    // since the first match wins.
    uint32_t First;   // number of index 0
    uint32_t Count;
};
constexpr TPortFamily kFamilies[] = {
    {"ttyS", 1, 64}, {"ttyUSB", 101, 99}, {"ttyACM", 201, 99}, {"ttyAMA", 301, 99}, {"rfcomm", 401, 99},
};
constexpr uint32_t kPtsFirst = 1000;

// The number of a device name in /dev ("ttyUSB3" -> 104); 0 when none.
uint32_t NumberOfName(const QString& name)
{
    for (const TPortFamily& f : kFamilies) {
        const QLatin1String prefix(f.Name);
        if (!name.startsWith(prefix) || name.size() == prefix.size())
            continue;
        bool ok = false;
        const QStringView digits = QStringView(name).mid(prefix.size());
        // toUInt would accept a sign, and "ttyS+1" would then pass for ttyS1.
        if (digits.front() == u'+' || digits.front() == u'-')
            return 0;
        const uint32_t index = digits.toUInt(&ok);
        // The index must lie within the family: ttyS63 gives 64, while ttyS64 gives 0 and not a
        // number outside the range.
        if (ok && index < f.Count)
            return f.First + index;
    }
    return 0;
}

} // namespace

QString SerialPortDevicePath(uint32_t port)
{
    if (port >= kPtsFirst)
        return QStringLiteral("/dev/pts/%1").arg(port - kPtsFirst);
    for (const TPortFamily& f : kFamilies)
        if (port >= f.First && port < f.First + f.Count)
            return QStringLiteral("/dev/%1%2").arg(QLatin1String(f.Name)).arg(port - f.First);
    return {};
}

uint32_t SerialPortNumberOfDevice(const QString& path)
{
    QFileInfo info(path);
    // A path that does not exist cannot be resolved, so it is only tidied; an unplugged device
    // still gets its number.
    const QString real = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(path);
    if (real.startsWith(QLatin1String("/dev/pts/"))) {
        bool ok = false;
        const QStringView digits = QStringView(real).mid(9);
        const uint32_t n = digits.toUInt(&ok);
        return ok && !digits.empty() && digits.front() != u'+' ? kPtsFirst + n : 0;
    }
    if (!real.startsWith(QLatin1String("/dev/")) || real.indexOf(u'/', 5) >= 0)
        return 0;
    return NumberOfName(real.mid(5));
}

std::vector<TSerialPortInfo> SerialListPorts(const QString& devDir, const QString& sysTtyDir)
{
    std::vector<TSerialPortInfo> ports;
    // QDir::System is needed because device nodes are not regular files.
    const QStringList names =
        QDir(devDir).entryList({QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*"),
                                QStringLiteral("ttyAMA*"), QStringLiteral("rfcomm*")},
                               QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const uint32_t number = NumberOfName(name);
        if (!number)
            continue;
        if (name.startsWith(QLatin1String("ttyS"))) {
            // The kernel makes ttyS devices for every possible legacy port; type 0 means no UART.
            QFile type(sysTtyDir + u'/' + name + QStringLiteral("/type"));
            // When the type file cannot be read, the port stays in the list.
            if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0")
                continue;
        }
        ports.push_back({number, QStringLiteral("/dev/") + name});
    }
    // Names sort as text, with ttyS10 before ttyS2; by number they come as 3 and 11.
    std::sort(ports.begin(), ports.end(),
              [](const TSerialPortInfo& a, const TSerialPortInfo& b) { return a.Number < b.Number; });
    return ports;
}
