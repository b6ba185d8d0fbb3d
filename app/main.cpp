#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setOrganizationDomain("ostrel.example");
    QCoreApplication::setApplicationName("nyro_KLD");
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);

    QMainWindow window;
    window.setWindowTitle("NYRO Simulator");
    window.resize(800, 632);
    window.show();
    app.exec();
    return 0;
}
