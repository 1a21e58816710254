// Child of the crash test: builds a project of one drawing, says "ready", saves it over the given
// file once, says "saved" and waits to be killed. Arguments: message folder, project file,
// points, title.

#include "tests/document/ProjectBuilder.h"

#include <QApplication>

#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    QApplication app(argc, argv);
    TProjectBuilder b(QString::fromLocal8Bit(argv[1]));
    b.AddDocument(1, QString::fromLocal8Bit(argv[4]), atoi(argv[3]));
    const QString file = QString::fromLocal8Bit(argv[2]);
    std::printf("ready\n");
    std::fflush(stdout);
    if (!b.project->SaveProjectAs(file))
        return 1;
    std::printf("saved\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
