#pragma once

class QWidget;

// Progress of a long operation in the main window's status bar: phase 0 creates the progress
// bar (range 0 to 255), 1 removes it, 2 sets its value (a value outside 0 to 255 is ignored);
// any other phase does nothing. reportProgress also repaints the window at once after a
// value; reportLoadingProgress does not. Both do nothing before the main window exists.
void reportProgress(int phase, int value);
void reportLoadingProgress(int phase, int value);

// Makes a widget show its current state while the caller keeps the GUI thread: marks it for
// repainting, repaints it at once, sends it a show event and processes pending events other
// than user input for up to 50 ms.
void repaintNow(QWidget* widget);
