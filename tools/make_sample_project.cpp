// Writes the sample lap-joint project (a skin over a frame, plate-bending stiffness, a smooth
// initial gap, a row of holes, two stages of temporary fasteners and a probe) into a folder.
//
//   nyro_make_sample_project FOLDER [--small]
//
// --small writes the reduced joint that the end-to-end tests use.

#include "tests/support/nySampleWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first().startsWith("-")) {
        std::fprintf(stderr, "usage: nyro_make_sample_project FOLDER [--small]\n");
        return 2;
    }
    const QString folder = args.takeFirst();
    nySampleLayout layout;
    for (const QString& option : args) {
        if (option == "--small") {
            layout.columns = 30;
            layout.rows = 6;
            layout.endMargin = 3;
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    const QString project = writeSampleProject(folder, layout);
    if (project.isEmpty()) {
        std::fprintf(stderr, "cannot write the sample project into %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("%s\n", qPrintable(project));
    return 0;
}
