#pragma once
// Serial port numbers and the ports of this machine. The numbers are fixed by device name, so a
// port stored in settings keeps its meaning when adapters come and go:
//   1-64 /dev/ttyS0-63, 101-199 /dev/ttyUSB0-98, 201-299 /dev/ttyACM0-98,
//   301-399 /dev/ttyAMA0-98, 401-499 /dev/rfcomm0-98, 1000+n /dev/pts/n.

#include <QString>

#include <cstdint>
#include <vector>

struct TSerialPortInfo {
    uint32_t Number = 0;
    QString Device; // e.g. "/dev/ttyUSB0"
};

// The device path of a port number; empty for a number of no family.
QString SerialPortDevicePath(uint32_t port);
// The port number of a device path (links such as /dev/serial/by-id/... resolved first); 0 when
// the path names no serial device family.
uint32_t SerialPortNumberOfDevice(const QString& path);
// The serial ports present, by number: every ttyUSB, ttyACM, ttyAMA and rfcomm device, and the
// ttyS devices that have a UART (sysfs type other than 0). devDir and sysTtyDir stand in for
// /dev and /sys/class/tty.
std::vector<TSerialPortInfo> SerialListPorts(const QString& devDir = QStringLiteral("/dev"),
                                             const QString& sysTtyDir = QStringLiteral("/sys/class/tty"));
