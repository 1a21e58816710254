#pragma once
// The serial commands of drdtool:
//   drdtool ports [DEVICE...]
//       "NUMBER<TAB>DEVICE" for each serial port found, or for each DEVICE named
//   drdtool [--timeout MS] [--baud N] talk DEVICE REQUEST [EXPECTED]
//       sends REQUEST + CR LF (19200 8N1 unless --baud, no flow control), prints the reply line;
//       0 with a reply (equal to EXPECTED when given), 1 with "time-out" or "error" and the
//       reason on stderr, 2 for a wrong command line.

#include <QStringList>
#include <QTextStream>

// True when the command line names a serial command; result then holds its exit code.
bool RunSerialCommand(const QStringList& args, QTextStream& out, QTextStream& err, int* result);
