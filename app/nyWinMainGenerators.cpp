/*
 * Opens the gap generator, the fastener force test and the hole-shift generator as modal dialogs,
 * and repaints the window after the first two. For the force test, a nyWindowBatchTestChoices
 * object installs itself as the test's question handler for as long as it lives. Its excludedPart
 * questions go to the window's chooseExcludedPartDlg, and its destructor uninstalls it.
 */
#include "app/nyWinMain.h"

#include "app/nyWinProgress.h"
#include "arrange/nyRandomForceTest.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogGenerateGap.h"
#include "ui/nyWinDialogGenerateHoleShift.h"
#include "ui/nyWinDialogTestFastenersForce.h"

namespace {

// The force test's questions beyond its dialog, answered by the window's own dialogs while the
// test dialog is open.
class nyWindowBatchTestChoices : public nyBatchTestChoices
{
public:
    explicit nyWindowBatchTestChoices(nyWinMain* window) : m_window(window) { install(this); }
    ~nyWindowBatchTestChoices() override { install(nullptr); }
    int excludedPart() override { return m_window->chooseExcludedPartDlg(); }

private:
    nyWinMain* m_window;
};

} // namespace

void nyWinMain::onActionTestFastenersGap()
{
    nyWinDialogGenerateGap dialog(this);
    nyDialogRunner::run(dialog);
    repaintNow(this);
}

void nyWinMain::onActionTestFastenersForce()
{
    // Declared before the dialog, so it is destroyed after it and stays installed for the dialog's
    // whole run.
    nyWindowBatchTestChoices choices(this);
    nyWinDialogTestFastenersForce dialog(this);
    nyDialogRunner::run(dialog);
    repaintNow(this);
}

void nyWinMain::onActionGenTangGap()
{
    nyWinDialogGenerateHoleShift dialog(this);
    nyDialogRunner::run(dialog);
}
