/*
 * Keeps one process-wide runner hook that replaces exec() for every dialog shown through run().
 */
#include "ui/nyDialogRunner.h"

#include <QDialog>

namespace {
nyDialogRunner::Runner& installed()
{
    static nyDialogRunner::Runner runner;
    return runner;
}
} // namespace

int nyDialogRunner::run(QDialog& dialog)
{
    // An empty runner, whether the default or one installed empty, falls back to exec().
    if (installed())
        return installed()(dialog);
    return dialog.exec();
}

void nyDialogRunner::install(Runner runner)
{
    installed() = std::move(runner);
}
