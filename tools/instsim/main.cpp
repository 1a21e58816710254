// instsim: plays a simulated instrument on a pseudo-terminal (see InstSim.h).
//   instsim SCRIPT [--transcript FILE]
// Prints "DEVICE NUMBER" as soon as the device exists; exits 0 when every step was met, 1 at
// the first one that was not (stderr: its line and what came), 2 for a bad script or command.

#include "tools/instsim/InstSim.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString scriptPath, transcriptPath;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--transcript") && i + 1 < args.size())
            transcriptPath = args[++i];
        else if (scriptPath.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            scriptPath = args[i];
        else {
            std::fprintf(stderr, "usage: instsim SCRIPT [--transcript FILE]\n");
            return 2;
        }
    }
    if (scriptPath.isEmpty()) {
        std::fprintf(stderr, "usage: instsim SCRIPT [--transcript FILE]\n");
        return 2;
    }
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "instsim: cannot read %s: %s\n", qPrintable(scriptPath), qPrintable(file.errorString()));
        return 2;
    }
    TInstSim sim;
    int badLine = 0;
    QString why;
    if (!sim.AddScript(QString::fromUtf8(file.readAll()), &badLine, &why)) {
        std::fprintf(stderr, "instsim: %s:%d: %s\n", qPrintable(scriptPath), badLine, qPrintable(why));
        return 2;
    }
    if (!sim.Open(&why)) {
        std::fprintf(stderr, "instsim: %s\n", qPrintable(why));
        return 2;
    }
    std::printf("%s %u\n", qPrintable(sim.DevicePath()), sim.PortNumber());
    std::fflush(stdout);
    const bool met = sim.Run();
    if (met)
        sim.WaitDrained(2000);
    if (!transcriptPath.isEmpty()) {
        QSaveFile out(transcriptPath);
        const std::string t = sim.Transcript();
        if (!out.open(QIODevice::WriteOnly) || out.write(t.data(), qint64(t.size())) != qint64(t.size()) ||
            !out.commit())
            std::fprintf(stderr, "instsim: cannot write %s\n", qPrintable(transcriptPath));
    }
    if (!met) {
        const TInstSimFailure& f = sim.Failure();
        std::fprintf(stderr, "instsim: %s:%d: %s: %s; came: \"%s\"\n", qPrintable(scriptPath), f.line,
                     qPrintable(f.step), qPrintable(f.reason), TInstSim::EscapeText(f.came).c_str());
        return 1;
    }
    return 0;
}
