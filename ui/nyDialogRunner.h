#pragma once

#include <functional>

class QDialog;

// Runs the program's own modal dialogs (fixture selection, the edit dialogs, ...). Tests install
// a runner that fills and answers the dialog without exec(), as the scripted provider does for
// the message boxes, so that no test blocks on a modal window.
namespace nyDialogRunner {
using Runner = std::function<int(QDialog&)>;
// The installed runner's result, or dialog.exec() without one.
int run(QDialog& dialog);
// Installs a runner; an empty one restores exec().
void install(Runner runner);
} // namespace nyDialogRunner
