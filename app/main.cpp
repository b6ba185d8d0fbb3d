#include "app/nyWinMain.h"
#include "core/nyOpenMpWaiting.h"
#include "core/nyResources.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    // Spinning OpenMP threads on a busy machine make a solve take seconds instead of a tenth.
    nyUsePassiveOpenMpWaiting(argv);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setOrganizationDomain("ostrel.example");
    QCoreApplication::setApplicationName("nyro_KLD");
    nyInitResources();

    auto* window = new nyWinMain();
    window->init();
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    // One optional argument: a project to open once the window is shown.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        window->setStartProject(args.at(1));
    window->resize(nyWinMain::startSize());
    app.exec();
    delete window;
    return 0;
}
