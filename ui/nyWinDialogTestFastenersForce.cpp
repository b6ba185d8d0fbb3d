/*
 * Runs the random fastener-force test from the dialog's settings and shows the totals. Each
 * control's change signal copies its value into a member, and the constructor seeds those members
 * from the form's start values. Apply (onButtonAccepted) passes them to the scene's
 * testRandomForces. After a run that did not use a gap cloud, resultText turns the counts into the
 * message shown; only Cancel closes the dialog.
 */
#include "ui/nyWinDialogTestFastenersForce.h"

#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

#include <QPushButton>

nyWinDialogTestFastenersForce::nyWinDialogTestFastenersForce(QWidget* parent) : QDialog(parent)
{
    m_form.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // The two radio slots both write m_uniform, and when the buttons switch together they agree:
    // Random on and Normal off both give true, while Normal on and Random off both give false.
    connect(m_form.m_radioRandom, &QRadioButton::toggled, this,
            &nyWinDialogTestFastenersForce::onToggledRandom);
    connect(m_form.m_radioNormal, &QRadioButton::toggled, this,
            &nyWinDialogTestFastenersForce::onToggledNormal);
    connect(m_form.m_spinNumTestsForces, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &nyWinDialogTestFastenersForce::onChangedNumTestForces);
    connect(m_form.m_spinDeviation, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &nyWinDialogTestFastenersForce::onChangeForceDeviation);
    connect(m_form.m_spinResultGapMax, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &nyWinDialogTestFastenersForce::onChangedCriticalGap);
    // Apply is wired to the button's clicked signal rather than to accepted, so a run leaves the
    // dialog open; only rejected (Cancel) closes it.
    connect(m_form.m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &nyWinDialogTestFastenersForce::onButtonAccepted);
    connect(m_form.m_buttonBox, &QDialogButtonBox::rejected, this,
            &nyWinDialogTestFastenersForce::onButtonRejected);

    // The members take the form's start values here, after the connections, so they match the spin
    // boxes even where the form's values differ from the member defaults; m_uniform stays false
    // (normal variation) until a radio button toggles.
    m_criticalGap = float(m_form.m_spinResultGapMax->value());
    m_deviation = float(m_form.m_spinDeviation->value());
    m_numTests = m_form.m_spinNumTestsForces->value();
    m_uniform = false;
    m_failed = 0;
}

QString nyWinDialogTestFastenersForce::resultText(float criticalGap, int tests, int failed)
{
    QString text = QStringLiteral("Fastener configuration test:\n\n");
    text += failed == 0 ? QStringLiteral("In all cases the gap is less than ")
                        : QStringLiteral("Not in all cases the gap is less than ");
    // %g keeps short values short: a gap of 0.2 prints as "0.2 mm", not 0.200000.
    text += QString::asprintf("%g", double(criticalGap)) + QStringLiteral(" mm\n\n");
    text += QStringLiteral("Total number of tests: ") + QString::number(tests) + "\n";
    text += QStringLiteral("Number of tests failed: ") + QString::number(failed) + "\n";
    // The spin box keeps tests at 1 or more; a zero count cannot divide.
    const int percent = tests > 0 ? failed * 100 / tests : 0;
    // Integer percentage, truncated: 2 failures in 7 tests give 200 / 7 = 28%.
    text += QStringLiteral("Percentage of tests failed: ") + QString::number(percent) + "%";
    return text;
}

void nyWinDialogTestFastenersForce::onButtonAccepted()
{
    // Without an open project, Apply does nothing and shows no message.
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    const bool useGapCloud = m_form.m_chkUseGapCloud->isChecked();
    nyRunOutput out;
    if (!scene->testRandomForces(m_failed, m_criticalGap, m_numTests, m_deviation, m_uniform,
                                 useGapCloud, &out)) {
        // The member or file that ended the run, else the general failure.
        if (!nyDialogs::reportRunFailure(this, QStringLiteral("Generator results"), out))
            nyDialogs::critical(this, QStringLiteral("Generator results"),
                                QStringLiteral("Cannot run test fastener configuration for FORCES"));
        return;
    }
    // A run over a gap cloud reports through its own files.
    if (useGapCloud)
        return;
    // The message uses this run's settings and m_failed, which holds the failed tests of the last
    // run.
    nyDialogs::information(this, QStringLiteral("Results"),
                           resultText(m_criticalGap, m_numTests, m_failed));
}

void nyWinDialogTestFastenersForce::onButtonRejected()
{
    reject();
}

void nyWinDialogTestFastenersForce::onChangedNumTestForces(int value)
{
    m_numTests = value;
}

void nyWinDialogTestFastenersForce::onChangeForceDeviation(double value)
{
    m_deviation = float(value);
}

void nyWinDialogTestFastenersForce::onToggledRandom(bool flag)
{
    m_uniform = flag;
}

void nyWinDialogTestFastenersForce::onToggledNormal(bool flag)
{
    m_uniform = !flag;
}

void nyWinDialogTestFastenersForce::onChangedCriticalGap(double value)
{
    m_criticalGap = float(value);
}
