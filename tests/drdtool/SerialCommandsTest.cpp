// drdtool ports and talk against a simulated instrument.

#include "tests/support/SimThread.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

TEST(DrdtoolPorts, NamedDevicesGetTheirNumbers)
{
    // The simulator is not started: the listing needs only a device that exists, not one that
    // answers.
    TSimThread sim;
    const TProcessRun run = RunDrdtool({QStringLiteral("ports"), sim.sim.DevicePath()});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(run.out), QStringLiteral("%1\t%2\n").arg(sim.Port()).arg(sim.sim.DevicePath()));
    // /dev/null can be opened but is no serial port, so the name alone must not be enough.
    const TProcessRun bad = RunDrdtool({QStringLiteral("ports"), QStringLiteral("/dev/null")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QLatin1String("not a serial device"))) << bad.err.toStdString();
    // Without names: every line is NUMBER TAB DEVICE.
    const TProcessRun all = RunDrdtool({QStringLiteral("ports")});
    EXPECT_EQ(all.code, 0);
    // The number of lines is left open, as it depends on the machine. section with start 1 gives
    // everything after the first tab.
    for (const QString& line : QString::fromUtf8(all.out).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(line.contains(u'\t') && line.section(u'\t', 1).startsWith(QLatin1String("/dev/")))
            << line.toStdString();
}

TEST(DrdtoolTalk, RequestsAndTheirOutcomes)
{
    // Each script is the instrument's side of the talk. The doubled backslashes reach the
    // simulator as escapes, while a plain \n ends a script line. Rows one and three send the same
    // request and name "?" as the answer: "?" gives code 0, @W127 gives code 1 but is still
    // printed. The last script never answers, so the tool's own time-out must end the wait.
    const struct {
        const char* script;
        QStringList extra; // after DEVICE
        int code;
        const char* out;
        const char* err;
    } table[] = {
        {"timeout 3000\nexpect-line c\nsend ?\\r\\n\n", {"c", "?"}, 0, "?\n", ""},
        {"timeout 3000\nexpect-line GET/I/WI11\nsend 11....+00000001 \\r\\n\n",
         {"GET/I/WI11"},
         0,
         "11....+00000001 \n",
         ""},
        {"timeout 3000\nexpect-line c\nsend @W127\\r\\n\n", {"c", "?"}, 1, "@W127\n", "error"},
        {"timeout 3000\nexpect-line c\n", {"c"}, 1, "", "time-out"},
    };
    for (const auto& row : table) {
        TSimThread sim(QString::fromUtf8(row.script));
        sim.Start();
        // Options go before the command name, the row's arguments after the device.
        const TProcessRun run = RunDrdtool(QStringList{QStringLiteral("--timeout"), QStringLiteral("400"),
                                                       QStringLiteral("talk"), sim.sim.DevicePath()} +
                                           row.extra);
        EXPECT_EQ(run.code, row.code) << row.script << run.err.toStdString();
        EXPECT_EQ(QString::fromUtf8(run.out), QLatin1String(row.out)) << row.script;
        // A null text starts with nothing, not even with "".
        EXPECT_TRUE(*row.err ? run.err.startsWith(QLatin1String(row.err)) : run.err.isEmpty()) << run.err.toStdString();
        // Joined only after the tool has ended, so that a step the script did not get is reported
        // too.
        EXPECT_TRUE(sim.Join()) << sim.FailureText();
    }
}

TEST(DrdtoolTalk, BadDevicesAndCommandLines)
{
    // Code 1 stands for a device that fails, code 2 for a command line that cannot be used: below,
    // a talk without a request and a speed that is no number.
    const TProcessRun missing =
        RunDrdtool({QStringLiteral("talk"), QStringLiteral("/dev/pts/999"), QStringLiteral("c")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.startsWith(QLatin1String("error\n"))) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains(QLatin1String("no such device"))) << missing.err.toStdString();
    EXPECT_EQ(RunDrdtool({QStringLiteral("talk"), QStringLiteral("/dev/pts/0")}).code, 2);
    EXPECT_EQ(RunDrdtool({QStringLiteral("--baud"), QStringLiteral("x"), QStringLiteral("talk"),
                          QStringLiteral("/dev/pts/0"), QStringLiteral("c")})
                  .code,
              2);
    TSimThread sim;
    // 14400 is a proper number, so it passes the command line and is refused with code 1, and the
    // message must name it.
    const TProcessRun speed = RunDrdtool({QStringLiteral("--baud"), QStringLiteral("14400"), QStringLiteral("talk"),
                                          sim.sim.DevicePath(), QStringLiteral("c")});
    EXPECT_EQ(speed.code, 1);
    EXPECT_TRUE(speed.err.contains(QLatin1String("14400"))) << speed.err.toStdString();
}
