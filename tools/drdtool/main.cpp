// drdtool: runs the instrument driver plug-ins from the command line (see DrTool.h).

#include "tools/drdtool/DrTool.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a display the drivers' questions take their defaults instead of waiting for a
    // person who is not there.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY") &&
        !qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunDrdTool(app.arguments().mid(1), out, err);
}
