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
    nyTestProjectSpec spec;
    bool holes = false;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        const auto value = [&args]() { return args.isEmpty() ? 0 : args.takeFirst().toInt(); };
        if (option == "--parts")
            spec.partCount = value();
        else if (option == "--nets")
            spec.netCount = value();
        else if (option == "--3d")
            spec.threeD = true;
        else if (option == "--text")
            spec.binaryStiffness = false;
        else if (option == "--grid") {
            spec.columns = value();
            spec.rows = value();
        } else if (option == "--fixed")
            spec.fixedPart = value();
        else if (option == "--holes")
            holes = true;
        else if (option == "--monitor")
            spec.monitorPoints = true;
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(option));
            return 2;
        }
    }
    if (holes) {
        for (int f = 1; f < spec.columns - 1; f += 2)
            spec.holes << QPoint(f, spec.rows / 2);
        if (!spec.holes.isEmpty())
            spec.fastenedHoles << 0;
    }
    const nyTestProject project = writeTestProject(folder, spec);
    if (project.projectFile.isEmpty()) {
        std::fprintf(stderr, "cannot write the project into %s\n", qPrintable(folder));
        return 1;
    }
    std::printf("%s\n", qPrintable(project.projectFile));
    return 0;
}
