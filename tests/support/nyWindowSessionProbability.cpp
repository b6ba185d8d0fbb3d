// The session's arrangement by probability: a small cloud of initial gaps in the project's
// folder, and the dialog filled and run over it as a person does.

#include "nyWindowSession.h"

#include "app/nyWinMain.h"
#include "gaps/nyGapField.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogArrangeProb.h"

#include "nyScriptedDialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>

namespace {

// Three members keep one run to a few solves per fastener it places.
const double kCloudShifts[] = {0.0, 0.1, 0.25};

} // namespace

QString nyWindowSession::probabilityCloud() const
{
    return folder() + "/sessionCloud";
}

QString nyWindowSession::prepareProbabilityCloud()
{
    nyNetScene* s = scene();
    // The cloud is the project's initial gap widened by a few shifts, saved as the window saves
    // an initial gap; the project keeps its own gap.
    QDir(probabilityCloud()).removeRecursively();
    if (!QDir().mkpath(probabilityCloud()))
        return "cannot make the gap cloud's folder";
    nyGapField gaps;
    s->initialGapField(gaps);
    int member = 0;
    for (const double shift : kCloudShifts) {
        nyGapField shifted = gaps;
        for (QVector<float>& entry : shifted)
            for (float& value : entry)
                value += float(shift);
        s->setInitialGapField(shifted);
        const QString path = probabilityCloud() + QString("/gap%1.bin").arg(member++);
        m_dialogs.answer(path);
        triggerAction("Save Init gap to bin file");
        if (!QFile::exists(path)) {
            s->setInitialGapField(gaps);
            return "cannot write the gap cloud";
        }
    }
    s->setInitialGapField(gaps);
    return QString();
}

bool nyWindowSession::stepArrangeByProbability()
{
    nyNetScene* s = scene();
    bool emptyHole = false;
    for (const nyHoleTerm* h : s->m_holes)
        emptyHole = emptyHole || !h->installedFixture;
    // Without a default fastener in every hole the action asks for them first.
    if (s->m_currentStage < 0 || !emptyHole || !s->hasDefaultFasteners())
        return false;
    // The required gap and probability (levels the cloud reaches at once, after a few
    // fasteners, or not before the holes run out, when the run ends with what it placed), one
    // group or two, and the main part when the action asks for it.
    static const double kProbabilities[] = {0.15, 0.3, 0.45, 0.6, 1.0};
    const double gap = 0.05 * (1 + below(2));
    const double probability = kProbabilities[below(5)];
    const bool twoGroups = below(4) == 0;
    const int parts = s->netPartCount();
    const QString mainPart = parts > 2 ? s->partName(below(parts)) : QString();
    const QString cloud = probabilityCloud();
    nyScriptedDialogs& dialogs = m_dialogs;
    nyDialogRunner::install([&](QDialog& dialog) {
        auto* arrange = qobject_cast<nyWinDialogArrangeProb*>(&dialog);
        if (!arrange)
            return 0;
        arrange->m_form.m_gapLimit->setValue(gap);
        arrange->m_form.m_probLimit->setValue(probability);
        arrange->m_form.m_chkTwoGroups->setChecked(twoGroups);
        if (!mainPart.isEmpty())
            dialogs.answer(mainPart);
        dialogs.answer(cloud);
        arrange->m_form.m_buttonArrange->click();
        arrange->m_form.m_buttonClose->click();
        return arrange->result();
    });
    triggerAction("Arrange by probability");
    nyDialogRunner::install(nullptr);
    return true;
}
