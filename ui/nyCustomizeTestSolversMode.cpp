/*
 * Nine check boxes stand for fixed records of {problem type, method, relative}, and the problem
 * set's list of test configurations holds the records of the checked boxes. The constructor checks
 * each box whose record is already listed, then connects the slots. Each box's slot appends or
 * removes its record through setRecord and marks the results stale. "Test solvers" first builds
 * missing relative matrices when a relative box is checked. It then runs the problem set's solver
 * tests for the current net, in gap or force mode, inside a snapshot that is committed only on
 * success.
 */
#include "ui/nyCustomizeTestSolversMode.h"

#include "arrange/nyToolRunSnapshot.h"
#include "core/nyAppLog.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"
#include "ui/nyCustomizeSolver.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The box records {problem type, method, relative}, in the order of the slots.
const nySolverTestConfig PP_GI{0, 0, false}, DP_GI{1, 0, false}, RP_GI{0, 0, true},
    DP_IPM{1, 1, false}, RP_IPM{0, 1, true}, PP_GPM{0, 2, false}, DP_GPM{1, 2, false},
    RP_GPM{0, 2, true}, DP_LM{1, 3, false};

// Creates one check box per pair and writes it through the pointer given with it, so the caller's
// member is set; the boxes are stacked in list order. For example, the Lemke group gets a single
// box, m_chkDP_LM, in row 0.
QGroupBox* methodGroup(QWidget* parent, const QString& title,
                       std::initializer_list<std::pair<QCheckBox**, const char*>> boxes)
{
    // One column: side by side the box texts would be clipped at the dialog's width (the
    // dialog scrolls a page taller than its tab).
    auto* group = new QGroupBox(title, parent);
    auto* layout = new QGridLayout(group);
    int i = 0;
    for (const auto& [box, text] : boxes) {
        *box = new QCheckBox(QObject::tr(text), group);
        layout->addWidget(*box, i, 0);
        ++i;
    }
    return group;
}

} // namespace

nyCustomizeTestSolversMode::nyCustomizeTestSolversMode(nyNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setWindowTitle(tr("Solver"));
    auto* layout = new QVBoxLayout(this);
    // These calls set the nine box members; the table of boxes below reads them, so it must come
    // after these calls.
    layout->addWidget(methodGroup(this, tr("Active set method"),
                                  {{&m_chkPP_GI, "Solve primal problem"},
                                   {&m_chkDP_GI, "Solve dual problem"},
                                   {&m_chkRP_GI, "Solve relative problem"}}));
    layout->addWidget(methodGroup(this, tr("Interior point method"),
                                  {{&m_chkDP_IPM, "Solve dual problem"},
                                   {&m_chkRP_IPM, "Solve relative problem"}}));
    layout->addWidget(methodGroup(this, tr("Gradient projection method"),
                                  {{&m_chkPP_GPM, "Solve primal problem"},
                                   {&m_chkDP_GPM, "Solve dual problem"},
                                   {&m_chkRP_GPM, "Solve relative problem"}}));
    layout->addWidget(
        methodGroup(this, tr("Lemke's method"), {{&m_chkDP_LM, "Solve dual problem"}}));
    auto* modeBox = new QGroupBox(tr("Calculation mode"), this);
    auto* modeLayout = new QHBoxLayout(modeBox);
    m_gapTest = new QRadioButton(tr("Gap calculation"), modeBox);
    m_forceTest = new QRadioButton(tr("Force calculation"), modeBox);
    modeLayout->addWidget(m_gapTest);
    modeLayout->addWidget(m_forceTest);
    layout->addWidget(modeBox);
    m_testButton = new QPushButton(tr("Test solvers"), this);
    layout->addWidget(m_testButton);
    layout->addStretch(1);

    // Gap mode is the default; the radio button's slot is not connected yet, so the field is set
    // directly.
    m_gapMode = true;
    m_gapTest->setChecked(true);
    if (m_scene) {
        // The four 2-D-only boxes are disabled for a 3-D scene, but they still take any check set
        // below.
        setControlsEnabled(!m_scene->m_threeD);
        const std::pair<QCheckBox*, nySolverTestConfig> boxes[] = {
            {m_chkPP_GI, PP_GI},   {m_chkDP_GI, DP_GI},   {m_chkRP_GI, RP_GI},
            {m_chkDP_IPM, DP_IPM}, {m_chkRP_IPM, RP_IPM}, {m_chkPP_GPM, PP_GPM},
            {m_chkDP_GPM, DP_GPM}, {m_chkRP_GPM, RP_GPM}, {m_chkDP_LM, DP_LM}};
        // Without a problem set no box is checked.
        const QVector<nySolverTestConfig> records =
            m_scene->m_problemSet ? m_scene->m_problemSet->testConfigurations()
                                  : QVector<nySolverTestConfig>();
        // Each listed record is compared with all nine boxes: {1, 2, false} checks m_chkDP_GPM. A
        // record that matches no box stays listed but is not shown.
        for (const nySolverTestConfig& record : records) {
            for (const auto& [box, boxRecord] : boxes) {
                if (record == boxRecord)
                    box->setChecked(true);
            }
        }
    }

    // Connected only now, because setRecord appends without checking for duplicates; the checks
    // above would otherwise list each record a second time.
    connect(m_chkPP_GI, &QCheckBox::stateChanged, this, &nyCustomizeTestSolversMode::onCheckPP_GI);
    connect(m_chkDP_GI, &QCheckBox::stateChanged, this, &nyCustomizeTestSolversMode::onCheckDP_GI);
    connect(m_chkRP_GI, &QCheckBox::stateChanged, this, &nyCustomizeTestSolversMode::onCheckRP_GI);
    connect(m_chkDP_IPM, &QCheckBox::stateChanged, this,
            &nyCustomizeTestSolversMode::onCheckDP_IPM);
    connect(m_chkRP_IPM, &QCheckBox::stateChanged, this,
            &nyCustomizeTestSolversMode::onCheckRP_IPM);
    connect(m_chkPP_GPM, &QCheckBox::stateChanged, this,
            &nyCustomizeTestSolversMode::onCheckPP_GPM);
    connect(m_chkDP_GPM, &QCheckBox::stateChanged, this,
            &nyCustomizeTestSolversMode::onCheckDP_GPM);
    connect(m_chkRP_GPM, &QCheckBox::stateChanged, this,
            &nyCustomizeTestSolversMode::onCheckRP_GPM);
    connect(m_chkDP_LM, &QCheckBox::stateChanged, this, &nyCustomizeTestSolversMode::onCheckDP_LM);
    connect(m_gapTest, &QRadioButton::toggled, this, &nyCustomizeTestSolversMode::onToggledGap);
    connect(m_forceTest, &QRadioButton::toggled, this, &nyCustomizeTestSolversMode::onToggledForce);
    connect(m_testButton, &QPushButton::pressed, this, &nyCustomizeTestSolversMode::onPressedTest);
}

void nyCustomizeTestSolversMode::setControlsEnabled(bool enabled)
{
    // Disabling a box keeps its check and its record in the list.
    m_chkDP_GI->setEnabled(enabled);
    m_chkDP_IPM->setEnabled(enabled);
    m_chkRP_IPM->setEnabled(enabled);
    m_chkDP_LM->setEnabled(enabled);
}

void nyCustomizeTestSolversMode::setRecord(int state, const nySolverTestConfig& record)
{
    // Without a problem set a box still toggles, but nothing is stored.
    if (!m_scene || !m_scene->m_problemSet)
        return;
    // The list is copied, changed and written back whole through the setter.
    QVector<nySolverTestConfig> records = m_scene->m_problemSet->testConfigurations();
    // Appending keeps duplicates, and removing drops only the first equal entry: [PP_GI, DP_GPM]
    // with PP_GI unchecked becomes [DP_GPM].
    if (state == Qt::Checked)
        records.append(record);
    else
        records.removeOne(record);
    m_scene->m_problemSet->setTestConfigurations(records);
    m_scene->setNeedsComputation(true, false);
}

void nyCustomizeTestSolversMode::onCheckPP_GI(int state)
{
    setRecord(state, PP_GI);
}

void nyCustomizeTestSolversMode::onCheckDP_GI(int state)
{
    setRecord(state, DP_GI);
}

void nyCustomizeTestSolversMode::onCheckRP_GI(int state)
{
    setRecord(state, RP_GI);
}

void nyCustomizeTestSolversMode::onCheckDP_IPM(int state)
{
    setRecord(state, DP_IPM);
}

void nyCustomizeTestSolversMode::onCheckRP_IPM(int state)
{
    setRecord(state, RP_IPM);
}

void nyCustomizeTestSolversMode::onCheckPP_GPM(int state)
{
    setRecord(state, PP_GPM);
}

void nyCustomizeTestSolversMode::onCheckDP_GPM(int state)
{
    setRecord(state, DP_GPM);
}

void nyCustomizeTestSolversMode::onCheckRP_GPM(int state)
{
    setRecord(state, RP_GPM);
}

void nyCustomizeTestSolversMode::onCheckDP_LM(int state)
{
    setRecord(state, DP_LM);
}

void nyCustomizeTestSolversMode::onToggledGap(bool on)
{
    if (on)
        m_gapMode = true;
}

void nyCustomizeTestSolversMode::onToggledForce(bool on)
{
    if (on)
        m_gapMode = false;
}

bool nyCustomizeTestSolversMode::ensureRelativeMatrices()
{
    nyMultinet* multinet = m_scene ? m_scene->multinet() : nullptr;
    if (!multinet || !multinet->m_baseNet || !m_scene->m_problemSet)
        return false;
    const bool threeD = m_scene->m_threeD;
    // Nets are taken from 0 to m_nets.size() inclusive: with two entries in m_nets, nets 0, 1 and
    // 2 are checked.
    for (int net = 0; net <= multinet->m_nets.size(); ++net) {
        const nyQuadraticProblem* relative = m_scene->m_problemSet->find(net, 0, threeD, 1);
        // A build happens only for a net whose relative problem is found but has no blocks; a
        // missing or already filled problem is passed over.
        if (!relative || !relative->m_blocks.empty())
            continue;
        nyAppLog::appendLine(QStringLiteral("Start creating relative matrices"));
        // The first failure stops the loop; nets built before it stay built, and no "Finish" line
        // is logged for the failed net.
        if (!buildRelativeRigidityForNet(m_scene->m_problemSet, net, threeD))
            return false;
        nyAppLog::appendLine(QStringLiteral("Finish creating relative matrices"));
    }
    return true;
}

void nyCustomizeTestSolversMode::onPressedTest()
{
    if (!m_scene || !m_scene->m_problemSet || !m_scene->multinet())
        return;
    // The relative matrices are needed only when one of the three relative boxes is checked.
    const bool relative =
        m_chkRP_GI->isChecked() || m_chkRP_IPM->isChecked() || m_chkRP_GPM->isChecked();
    if (relative && !ensureRelativeMatrices()) {
        // These boxes' slots are connected, so unchecking them removes the relative records from
        // the list and marks the results stale.
        m_chkRP_GI->setCheckState(Qt::Unchecked);
        m_chkRP_IPM->setCheckState(Qt::Unchecked);
        m_chkRP_GPM->setCheckState(Qt::Unchecked);
        return;
    }
    // Without a current net the tests run for net index 0.
    const nyCalcNet* current = m_scene->multinet()->currentNet();
    // The test installs each fixture set of the project's fixinst folder in turn and leaves the
    // last one in the stage: one undo step, with its script lines, and the trees follow. Its
    // table is held back with the run: a run that fails leaves the fixtures and the table as
    // they were, and says which file stopped it.
    nyRunOutput out;
    {
        // The snapshot lives only for this block; commit is reached only when runSolverTests
        // returns true.
        nyToolRunSnapshot run(m_scene);
        if (m_scene->m_problemSet->runSolverTests(current ? current->m_index : 0, m_gapMode,
                                                  &out)) {
            run.commit(QStringLiteral("Test solvers"));
            return;
        }
    }
    // Reached only after a failed run, once the snapshot's block has closed; out holds what the
    // run wrote.
    nyDialogs::reportRunFailure(this, QStringLiteral("Test solvers"), out);
}
