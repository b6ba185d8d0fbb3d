// Writes a small test project with diagonal stiffness (k * I per part) into a folder.
//
//   nyro_make_test_project FOLDER [--parts N] [--nets N] [--3d] [--text] [--grid C R]
//                          [--fixed P] [--holes] [--monitor]
//
// --holes puts a hole at every other node of the base net's middle row with a fastener in the
// first one.

#include "tests/support/nyTestProject.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty() || args.first().startsWith("-")) {
        std::fprintf(stderr, "usage: nyro_make_test_project FOLDER [--parts N] [--nets N] "
                             "[--3d] [--text] [--grid C R] [--fixed P] [--holes] [--monitor]\n");
        return 2;
    }
    const QString folder = args.takeFirst();
    nyTestProjectLayout layout;
    bool holes = false;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        const auto value = [&args]() { return args.isEmpty() ? 0 : args.takeFirst().toInt(); };
        if (option == "--parts")
            layout.partCount = value();
        else if (option == "--nets")
            layout.netCount = value();
        else if (option == "--3d")
            layout.threeD = true;
        else if (option == "--text")
            layout.binaryStiffness = false;
        else if (option == "--grid") {
            layout.columns = value();
            layout.rows = value();
        } else if (option == "--fixed")
            layout.fixedPart = value();
        else if (option == "--holes")
            holes = true;
        else if (option == "--monitor")
            layout.monitorPoints = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    if (holes) {
        for (int f = 1; f < layout.columns - 1; f += 2)
            layout.holes << QPoint(f, layout.rows / 2);
        if (!layout.holes.isEmpty())
            layout.fastenedHoles << 0;
    }
    const nyTestProject project = writeTestProject(folder, layout);
    if (project.projectFile.isEmpty()) {
        std::fprintf(stderr, "cannot write the project into %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("%s\n", qPrintable(project.projectFile));
    return 0;
}
