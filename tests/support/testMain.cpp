#include "core/nyAtomicFile.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// Every test executable runs inside a QApplication (widgets are driven in some tests). Listing
// the tests needs no application, so discovery works without a display.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            listing = true;
    ::testing::InitGoogleTest(&argc, argv);
    if (listing)
        return RUN_ALL_TESTS();

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // The test files are thrown away: forcing each to the disk only makes the run wait on it.
    nyAtomicFile::setSyncToDisk(false);

    // Settings never touch the user's own store.
    QTemporaryDir configDir;
    qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setApplicationName("nyro_KLD_tests");
    return RUN_ALL_TESTS();
}

// Sanitizer settings of every test executable. A sanitizer report fails the test.
// The leak suppressions name system libraries only (Qt's platform and font set-up, QtScript,
// Mesa, D-Bus): an object that our code leaks still shows with our own frame on top.

extern "C" {

const char* __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=0:halt_on_error=1";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

const char* __lsan_default_suppressions()
{
    return "leak:libQt5Core\n"
           "leak:libQt5Gui\n"
           "leak:libQt5Widgets\n"
           "leak:libQt5OpenGL\n"
           "leak:libQt5Script\n"
           "leak:libQt5DBus\n"
           "leak:libQt5XcbQpa\n"
           "leak:libqoffscreen\n"
           "leak:libqxcb\n"
           "leak:libxcb\n"
           "leak:libX11\n"
           "leak:libGLX\n"
           "leak:libGL.so\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libdbus\n"
           "leak:libfontconfig\n"
           "leak:libglib\n"
           "leak:<unknown module>\n";
}
}
