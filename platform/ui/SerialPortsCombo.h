#pragma once
// The serial port lists of the settings panels: combo items show device paths and carry the
// port number as their data.

#include <cstdint>

class QComboBox;

// Fills the combo with the ports present (the selection goes to the first item, if any).
void brvCoreKFillSerialPortsCombo(QComboBox* combo);
// The index of the item of the port; a port that is not listed but whose device exists (a
// pseudo-terminal, an adapter plugged in since) is added first. -1 when there is none.
int brvCoreKGetPortIndexInPortsCombo(QComboBox* combo, uint32_t port);
