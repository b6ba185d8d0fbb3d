#include "ui/nyWinDialogArrangeProb.h"

#include "app/nyWinMain.h"
#include "arrange/nyArrangeTask.h"
#include "arrange/nyProbabilityArranger.h"
#include "arrange/nyToolRunSnapshot.h"
#include "arrange/nyVerifySettings.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "gaps/nyGapField.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"

#include <QDir>
#include <QProgressDialog>

#include <algorithm>

namespace {

const char* const kCannotRead = "Cannot  read gaps from this folder";
const char* const kFullResults = "Full results are in \"Arrange_by_probability_Out.txt\" and "
                                 "\"Arrange_by_probability_Verification.txt\"";
const char* const kNoHoles = "No empty hole is left for a further fastener: the required "
                             "probability is not reached";
const char* const kUndone = "The fasteners this run installed are taken out again.";

// The run's window: a window-modal QProgressDialog, which lets events through when its value
// changes; the press of "Abort" is seen at the next check of its cancel state.
class nyProgressWindow : public nyArrangeAbortProgress
{
public:
    explicit nyProgressWindow(QWidget* parent)
        : m_dialog(QStringLiteral("Arrange fasteners..."), QStringLiteral("Abort"), 0, 100, parent)
    {
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setWindowTitle(QStringLiteral("Arrange fasteners..."));
        m_dialog.setValue(0);
        m_dialog.show();
    }
    bool wasCanceled() override { return m_dialog.wasCanceled(); }
    void setValue(int value) override { m_dialog.setValue(value); }
    void cancel() override { m_dialog.cancel(); }

private:
    QProgressDialog m_dialog;
};

nyWinDialogArrangeProb::ProgressFactory& progressFactory()
{
    static nyWinDialogArrangeProb::ProgressFactory factory;
    return factory;
}

std::unique_ptr<nyArrangeAbortProgress> makeProgress(QWidget* parent)
{
    if (progressFactory())
        return progressFactory()(parent);
    return std::make_unique<nyProgressWindow>(parent);
}

bool checked(int state)
{
    return state == Qt::Checked;
}

QString percent(float fraction)
{
    return reportReal(fraction * 100.0f) + QStringLiteral("%");
}

int fastenerNumber(const nyProbabilityArranger& a)
{
    return a.m_startHoles.size() + a.m_installedHoles.size();
}

bool stopped(nyArrangeAbortProgress& progress)
{
    return probabilityRunStopped(&progress);
}

} // namespace

void nyWinDialogArrangeProb::setProgressFactory(ProgressFactory factory)
{
    progressFactory() = std::move(factory);
}

nyWinDialogArrangeProb::nyWinDialogArrangeProb(nyNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    m_form.setupUi(this);
    setModal(true);
    m_ready = false;
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Ui_Dialog_Arrange_Prob& f = m_form;
    m_twoGroups = checked(f.m_chkTwoGroups->checkState());
    connect(f.m_buttonClose, &QPushButton::pressed, this, &QDialog::reject);
    connect(f.m_buttonArrange, &QPushButton::pressed, this,
            &nyWinDialogArrangeProb::onPressedArrange);
    connect(f.m_buttonStop, &QPushButton::pressed, this, &nyWinDialogArrangeProb::onPressedStop);
    connect(f.m_chkTwoGroups, &QCheckBox::stateChanged, this,
            &nyWinDialogArrangeProb::onChangeTwoGroups);
    connect(f.m_probLimit, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &nyWinDialogArrangeProb::onProbChanged);
    connect(f.m_gapLimit, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &nyWinDialogArrangeProb::onGapChanged);
    f.m_progressBar->setEnabled(false);
    f.m_buttonStop->setEnabled(false);
    f.m_prob->setText(QStringLiteral("0.0%"));
    f.m_chkTwoGroups->setChecked(false);
    probabilityStopFlag = false;
    m_ready = true;
}

nyWinDialogArrangeProb::~nyWinDialogArrangeProb() = default;

void nyWinDialogArrangeProb::onChangeTwoGroups(int state)
{
    m_twoGroups = checked(state);
}

void nyWinDialogArrangeProb::onChangeSelected(int state)
{
    m_selectedOnly = checked(state);
}

void nyWinDialogArrangeProb::onProbChanged(double value)
{
    m_form.m_probLimit->setValue(value);
}

void nyWinDialogArrangeProb::onGapChanged(double value)
{
    m_form.m_gapLimit->setValue(value);
}

void nyWinDialogArrangeProb::onPressedStop()
{
    if (!m_ready)
        return;
    probabilityStopFlag = true;
    m_form.m_progressBar->setEnabled(false);
    m_form.m_buttonStop->setEnabled(false);
}

void nyWinDialogArrangeProb::showStep(int fasteners, float probability)
{
    m_form.m_iterNumber->setText(QString::number(fasteners));
    m_form.m_prob->setText(percent(probability));
}

void nyWinDialogArrangeProb::onPressedArrange()
{
    if (!m_ready || m_running)
        return;
    Ui_Dialog_Arrange_Prob& f = m_form;
    // 1.
    f.m_progressBar->setValue(0);
    f.m_progressBar->setEnabled(true);
    f.m_buttonStop->setEnabled(false);
    repaint();
    // 2. Without a current stage nothing is asked, made or run.
    if (!m_scene || !arrangeHasCurrentStage(m_scene)) {
        f.m_progressBar->setEnabled(false);
        return;
    }
    // 3.
    QDir().mkpath(batchTestFolder());
    // 4. With more than two parts the user names the main part; the last of equal names wins.
    int mainPart = 0;
    const int parts = m_scene->netPartCount();
    if (parts > 2) {
        QStringList names;
        for (int i = 0; i < parts; ++i)
            names << m_scene->partName(i);
        bool ok = false;
        const QString choice =
            nyDialogs::getItem(this, QStringLiteral("Choose the main part"),
                               QStringLiteral("Main part:"), names, 0, false, &ok);
        if (!ok || choice.isEmpty())
            return;
        mainPart = names.lastIndexOf(choice);
        if (mainPart < 0)
            return;
    }
    // 5.
    const QString folder = chooseInitialGapFolder();
    if (folder.isEmpty())
        return;
    // 6.
    nyGapField saved;
    m_scene->initialGapField(saved);
    // 7.
    m_mainPart = mainPart;
    m_running = true;
    runArrangement(folder, mainPart, m_twoGroups);
    m_running = false;
    // 8.
    nyAppServices& services = nyAppServices::instance();
    services.refreshTree(QStringLiteral("fillStageTree"));
    services.refreshTree(QStringLiteral("fillFastenerTree"));
    m_scene->setInitialGapField(saved);
    m_scene->m_needsComputation = true;
    services.setCalcState(CALC_STATE_PENDING);
    f.m_progressBar->setEnabled(false);
    f.m_buttonStop->setEnabled(false);
    f.m_buttonClose->setFocus();
}

bool nyWinDialogArrangeProb::runArrangement(const QString& folder, int mainPart, bool twoGroups)
{
    // 1. Without a current stage the run would install nothing: refused, with its box.
    if (!m_scene)
        return false;
    if (!arrangeHasCurrentStage(m_scene))
        return true;
    // The run installs and removes fasteners step by step: it ends as one undo step, or with
    // the fixtures as they were when it fails.
    nyToolRunSnapshot run(m_scene);
    Ui_Dialog_Arrange_Prob& f = m_form;
    nyAppServices& services = nyAppServices::instance();
    QWidget* mainWindow = services.mainWindow();
    // 2.
    const float required = float(f.m_probLimit->value());
    const float gap = float(f.m_gapLimit->value());
    // 3.
    const int files = arrangeGapCloudFiles(folder).size();
    if (files == 0) {
        nyDialogs::critical(mainWindow, QStringLiteral("Error"), QString::fromLatin1(kCannotRead));
        return true;
    }
    // 4.
    probabilityStopFlag = false;
    std::unique_ptr<nyArrangeAbortProgress> progress = makeProgress(mainWindow);
    f.m_progressBar->setValue(0);
    f.m_prob->setText(QStringLiteral("0%"));
    // Stop ends the run between two gap files, as the other arrange dialogs' Stop does.
    f.m_buttonStop->setEnabled(true);

    const auto redraw = [&services]() {
        services.refreshTree(QStringLiteral("fillFastenerTree"));
        nyUndoWindow::instance().redrawView();
    };
    const auto showProgress = [&](int steps) {
        const int value = std::min(steps, 100);
        progress->setValue(value);
        f.m_progressBar->setValue(value);
    };

    // A step that finds no empty hole ends its group below the level, as a normal end: the
    // fasteners placed so far stand.
    const auto stepDone = [](int c) {
        return c == PROBABILITY_STEP_DONE || c == PROBABILITY_STEP_NO_HOLES;
    };
    int code = PROBABILITY_STEP_DONE;
    bool outOfHoles = false;
    // The estimate of the arrangement the run started from, once a step has made it: what a
    // failed run, which puts that arrangement back, shows.
    bool startKnown = false;
    float pStart = 0.0f;
    std::unique_ptr<nyProbabilityArranger> a = std::make_unique<nyProbabilityArranger>(
        m_scene, files, folder, mainPart, gap, required, progress.get());
    std::unique_ptr<nyProbabilityArranger> b;
    float pA = 0.0f;
    float pB = 0.0f;
    int steps = 0;
    if (!twoGroups) {
        // 5.
        while (required > 0.0f && !stopped(*progress)) {
            int hole = -1;
            code = a->run(pA, hole);
            if (!stepDone(code))
                break;
            if (!startKnown) {
                startKnown = true;
                pStart = pA;
            }
            redraw();
            ++steps;
            showProgress(steps);
            showStep(fastenerNumber(*a), pA);
            outOfHoles = code == PROBABILITY_STEP_NO_HOLES;
            if (outOfHoles || !(pA < required))
                break;
        }
    } else {
        // 6. Each group solves with only its own fasteners in place. A group out of empty holes
        // goes on like one at its level: it installs nothing more while the other continues.
        b = std::make_unique<nyProbabilityArranger>(m_scene, files, folder, mainPart, gap,
                                                    required, progress.get());
        bool aOut = false;
        bool bOut = false;
        while (required > 0.0f && !stopped(*progress)) {
            int holeA = -1;
            a->reinstallStartFasteners();
            redraw();
            code = a->run(pA, holeA);
            if (!stepDone(code))
                break;
            aOut = code == PROBABILITY_STEP_NO_HOLES;
            if (holeA >= 0)
                b->removeHole(holeA);
            if (stopped(*progress))
                break;
            int holeB = -1;
            b->reinstallStartFasteners();
            redraw();
            code = b->run(pB, holeB);
            if (!stepDone(code))
                break;
            bOut = code == PROBABILITY_STEP_NO_HOLES;
            if (holeB >= 0)
                a->removeHole(holeB);
            ++steps;
            showProgress(steps);
            showStep(fastenerNumber(*b), std::min(pA, pB));
            const bool aEnds = aOut || !(pA < required);
            const bool bEnds = bOut || !(pB < required);
            if (aEnds && bEnds)
                break;
        }
        outOfHoles = (aOut && pA < required) || (bOut && pB < required);
    }
    // 7.
    progress->cancel();
    f.m_buttonStop->setEnabled(false);
    // A run that fails is undone (the guard puts the arrangement it started from back): the
    // dialog shows that arrangement, not the last step's.
    const bool installed = !a->m_installedHoles.isEmpty() || (b && !b->m_installedHoles.isEmpty());
    const auto showUndone = [&]() {
        f.m_iterNumber->setText(QString::number(a->m_startHoles.size()));
        f.m_prob->setText(startKnown ? percent(pStart) : QString());
    };
    // 8. A log or table that could not be written is named; no result is shown over it, and
    // the run leaves nothing.
    if (code == PROBABILITY_STEP_UNWRITTEN) {
        showUndone();
        nyDialogs::reportRunFailure(mainWindow, QStringLiteral("Error"),
                                    a->m_out.ok() && b ? b->m_out : a->m_out);
        return true;
    }
    if (code == PROBABILITY_STEP_FAILED || code == PROBABILITY_STEP_BAD_FILE) {
        showUndone();
        // The box sends the user to the log for the details: it is written though the run
        // leaves nothing else, and says when the run's fasteners went again.
        if (code == PROBABILITY_STEP_FAILED) {
            if (installed)
                appendProbabilityLog(*a, QStringLiteral("The arrangement is undone: the fasteners "
                                                        "of this run are taken out again, ") +
                                             QString::number(a->m_startHoles.size()) +
                                             QStringLiteral(" fasteners stay as before the run"));
            run.files().keepOnFailure(batchTestFolder() + a->m_logFileName);
        }
        QString text = code == PROBABILITY_STEP_BAD_FILE
                           ? QString::fromLatin1(kCannotRead)
                           : QStringLiteral("Some error occurs during arrangement. See details in "
                                            "\"Arrange_by_probability_Out.txt\"");
        if (installed)
            text += QStringLiteral("\r\n") + QString::fromLatin1(kUndone);
        nyDialogs::critical(mainWindow, QStringLiteral("Error"), text);
        return true;
    }
    // The logs and tables are in place before the result names them.
    const auto keepFiles = [&]() {
        if (run.keepFiles())
            return true;
        showUndone();
        nyDialogs::cannotWrite(mainWindow, QStringLiteral("Error"), run.unkeptFile());
        return false;
    };
    // Below the level for want of holes, the result box says why.
    const QString noHoles =
        outOfHoles ? QString::fromLatin1(kNoHoles) + QStringLiteral("\r\n") : QString();
    if (!twoGroups) {
        // 9.
        if (!keepFiles())
            return true;
        if (pA >= required)
            f.m_progressBar->setValue(100);
        showStep(fastenerNumber(*a), pA);
        nyDialogs::information(mainWindow, QStringLiteral("Result"),
                               QStringLiteral("The gap is less than ") + reportReal(gap) +
                                   QStringLiteral(" mm with estimated probability ") + percent(pA) +
                                   QStringLiteral("\r\n") + noHoles +
                                   QString::fromLatin1(kFullResults),
                               QMessageBox::Ok);
    } else {
        // 10.
        appendProbabilityLog(*a, QStringLiteral("\r\n  Results for firts group:"));
        a->writeResult();
        appendProbabilityLog(*b, QStringLiteral("\r\n  Results for second group:"));
        b->writeResult();
        if (nyDialogs::reportRunFailure(mainWindow, QStringLiteral("Error"),
                                        a->m_out.ok() ? b->m_out : a->m_out))
            return true;
        if (!keepFiles())
            return true;
        f.m_progressBar->setValue(100);
        showStep(fastenerNumber(*b), pB);
        nyDialogs::information(mainWindow, QStringLiteral("Result"),
                               QStringLiteral("The gap is less than ") + reportReal(gap) +
                                   QStringLiteral(" mm with estimated probabilities ") +
                                   percent(pA) + QStringLiteral(" and ") + percent(pB) +
                                   QStringLiteral(".\r\n") + noHoles +
                                   QString::fromLatin1(kFullResults),
                               QMessageBox::Ok);
    }
    // 11.
    run.commit(QStringLiteral("Arrange by probability"));
    return true;
}
