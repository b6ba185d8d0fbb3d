#pragma once

// Progress of the arrangement loops and the Stop button they poll. The loops call these
// functions only; the open arrange dialogs install a view that shows the values, so that this
// side needs no dialog.

// Set by the Stop buttons of the arrange dialogs; cleared when a run starts.
extern bool arrangeStopRequested;

// What an open arrange dialog shows of a running arrangement.
class nyArrangeProgressView
{
public:
    virtual ~nyArrangeProgressView();
    // Shows the iteration number and the gap in the open number and gap dialogs.
    virtual void showIteration(int iteration, float gap) = 0;
    // Sets the progress bar (0 to 100) of the open number dialog; nothing when none is open.
    virtual void setProgressBar(int value) = 0;

    // The installed view; null when no arrange dialog is open.
    static nyArrangeProgressView* installed();
    // Installs a view (not owned); null removes it.
    static void install(nyArrangeProgressView* view);
};

// Sends the main window a show event, lets pending events (user input included) run for up to
// 50 ms, shows the iteration and gap; false once Stop was pressed.
bool reportArrangeProgress(int iteration, float gap);
// Resets the number dialog's progress bar and shows the iteration and value, without running
// events and without looking at the Stop flag.
void showArrangeIteration(int iteration, float value);
// Sets the number dialog's progress bar when that dialog is open.
void setArrangeProgressBar(int value);
