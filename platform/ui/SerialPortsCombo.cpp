/*
 * Fills a combo box with serial ports and finds a port in it by the number stored as item data.
 */
#include "platform/ui/SerialPortsCombo.h"

#include "platform/core/SerialPorts.h"

#include <QComboBox>
#include <QFileInfo>

void brvCoreKFillSerialPortsCombo(QComboBox* combo)
{
    if (!combo)
        return;
    combo->clear();
    for (const TSerialPortInfo& p : SerialListPorts())
        combo->addItem(p.Device, QVariant::fromValue(p.Number));
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

int brvCoreKGetPortIndexInPortsCombo(QComboBox* combo, uint32_t port)
{
    // Port 0 stands for no port. Listed items are searched before the device is looked up, so a
    // port already present is not added twice.
    if (!combo || port == 0)
        return -1;
    const int found = combo->findData(QVariant::fromValue(port));
    if (found >= 0)
        return found;
    const QString device = SerialPortDevicePath(port);
    if (device.isEmpty() || !QFileInfo::exists(device))
        return -1;
    combo->addItem(device, QVariant::fromValue(port));
    return combo->count() - 1;
}
