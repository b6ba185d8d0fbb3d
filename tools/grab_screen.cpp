// Saves the whole X screen to a PNG file: for looking at the running program on a machine
// without a display (start it under xvfb-run, then run this with the same DISPLAY).
// Usage: nyro_grab_screen OUTPUT.png
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: nyro_grab_screen OUTPUT.png\n", stderr);
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fputs("cannot grab the screen\n", stderr);
        return 1;
    }
    return 0;
}
