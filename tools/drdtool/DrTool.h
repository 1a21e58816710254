#pragma once
// The command-line host of the driver plug-ins:
//   drdtool [options] info DRIVER
//   drdtool [options] import DRIVER MODEL FILE          (prints the job as JSON)
//   drdtool [options] export DRIVER MODEL JOB.json FILE
// DRIVER is a .drd path or a driver name in the DRD folder beside the program; MODEL is a
// model's place in the driver's list (from 1) or its GUID. Options: --lang DIR (language folder,
// default "Lang" beside the program), --lcid N (language id, default 1040), --answers FILE
// (answers to the driver's questions), --folder0 DIR, --folder1 DIR (the host's folders).
//   drdtool --help | -h                                   (prints the usage)
// Result: 0 done, 1 the driver or a file failed, 2 wrong command line, 3 imported but the job
// could not place all that the driver handed over (counts by kind on stderr).

#include <QStringList>
#include <QTextStream>

int RunDrdTool(const QStringList& args, QTextStream& out, QTextStream& err);
