/*
 * A dialog that edits the rigid-motion settings of the current scene's problem set. Each control
 * writes its setting into the problem set as soon as it changes, while Apply and Restore act on
 * the part chosen in the combo box, for the current net, and then accept. The problem set is
 * looked up again on every call, so without a scene each handler does nothing. Removal and restore
 * go through two function members, which the constructor sets to the problem set's own calls.
 */
#include "ui/nyRigidMotion.h"

#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

// The two function members are set before the early return, so they exist even without a problem
// set.
nyRigidMotion::nyRigidMotion(QWidget* parent) : QDialog(parent)
{
    m_form.setupUi(this);
    setModal(true);
    m_removeRigidMotion = [](nyQuadraticProblemSet& problems, int group, int net) {
        problems.removeRigidMotion(group, net);
    };
    m_restoreRigidMotion = [](nyQuadraticProblemSet& problems, int group, int net) {
        return problems.restoreRigidMotion(group, net);
    };

    nyQuadraticProblemSet* problems = problemSet();
    // Without a problem set, the form keeps its designer values and no control is connected.
    if (!problems)
        return;
    m_form.m_shift->setChecked(problems->m_excludeShift);
    m_form.m_rotation->setChecked(problems->m_excludeRotation);
    m_form.m_rotationZ->setChecked(problems->m_zAxisOnly);
    m_form.m_autoRotate->setChecked(problems->m_autoRotationCenter);
    // Both radio buttons show the same flag; the hole button shows its negation.
    m_form.m_holeRotate->setChecked(!problems->m_autoRotationCenter);
    m_form.m_butNames->clear();
    for (const nyButtstrapPart& part : qAsConst(problems->m_rigidMotionParts))
        m_form.m_butNames->addItem(part.partName);
    // currentIndex is read back instead of trusting m_rigidMotionPart, and the hole field is
    // filled only for a valid entry.
    m_form.m_butNames->setCurrentIndex(problems->m_rigidMotionPart);
    const int current = m_form.m_butNames->currentIndex();
    if (current >= 0 && current < problems->m_rigidMotionParts.size())
        m_form.m_holeIds->setText(
            QString::number(problems->m_rigidMotionParts.at(current).rotationCenterHole));

    // Connected only now, so that filling the form changes no setting.
    connect(m_form.m_shift, &QCheckBox::stateChanged, this, &nyRigidMotion::onRemoveShift);
    connect(m_form.m_rotation, &QCheckBox::stateChanged, this, &nyRigidMotion::onRemoveRotation);
    connect(m_form.m_rotationZ, &QCheckBox::stateChanged, this,
            &nyRigidMotion::onRemoveRotationZ);
    connect(m_form.m_autoRotate, &QRadioButton::toggled, this,
            &nyRigidMotion::onToggledAutoRotate);
    connect(m_form.m_holeRotate, &QRadioButton::toggled, this,
            &nyRigidMotion::onToggledHoleRotate);
    connect(m_form.m_butNames, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyRigidMotion::onHoleIndexChanged);
    connect(m_form.m_apply, &QPushButton::pressed, this, &nyRigidMotion::onApply);
    connect(m_form.m_restore, &QPushButton::pressed, this, &nyRigidMotion::onRestore);
}

nyQuadraticProblemSet* nyRigidMotion::problemSet()
{
    nyNetScene* scene = nyWinWork::scene();
    return scene ? scene->m_problemSet : nullptr;
}

void nyRigidMotion::onRemoveShift(int state)
{
    if (nyQuadraticProblemSet* problems = problemSet())
        problems->m_excludeShift = state == Qt::Checked;
}

void nyRigidMotion::onRemoveRotation(int state)
{
    if (nyQuadraticProblemSet* problems = problemSet())
        problems->m_excludeRotation = state == Qt::Checked;
}

void nyRigidMotion::onRemoveRotationZ(int state)
{
    if (nyQuadraticProblemSet* problems = problemSet())
        problems->m_zAxisOnly = state == Qt::Checked;
}

void nyRigidMotion::onToggledAutoRotate(bool checked)
{
    if (nyQuadraticProblemSet* problems = problemSet())
        problems->m_autoRotationCenter = checked;
}

// Writes the same flag as onToggledAutoRotate, inverted, so both buttons' toggled signals agree on
// the value.
void nyRigidMotion::onToggledHoleRotate(bool checked)
{
    if (nyQuadraticProblemSet* problems = problemSet())
        problems->m_autoRotationCenter = !checked;
}

// The index is stored even when it is out of range, for example -1 after the combo box is cleared;
// the hole field changes only for a valid part.
void nyRigidMotion::onHoleIndexChanged(int ind)
{
    nyQuadraticProblemSet* problems = problemSet();
    if (!problems)
        return;
    problems->m_rigidMotionPart = ind;
    if (ind >= 0 && ind < problems->m_rigidMotionParts.size())
        m_form.m_holeIds->setText(
            QString::number(problems->m_rigidMotionParts.at(ind).rotationCenterHole));
}

// Fails without a problem set or without a valid combo entry. The net falls back to 0 when there
// is no multinet or no current net. The group is looked up by the part's name.
bool nyRigidMotion::chosenGroup(int& entry, int& group, int& net) const
{
    nyNetScene* scene = nyWinWork::scene();
    nyQuadraticProblemSet* problems = scene ? scene->m_problemSet : nullptr;
    if (!problems)
        return false;
    entry = m_form.m_butNames->currentIndex();
    if (entry < 0 || entry >= problems->m_rigidMotionParts.size())
        return false;
    group = scene->groupIndex(problems->m_rigidMotionParts.at(entry).partName);
    const nyCalcNet* current = scene->multinet() ? scene->multinet()->currentNet() : nullptr;
    net = current ? current->m_index : 0;
    return true;
}

void nyRigidMotion::onApply()
{
    int entry = -1;
    int group = -1;
    int net = 0;
    if (!chosenGroup(entry, group, net))
        return;
    // Dereferencing is valid because chosenGroup has just found a problem set through the same
    // scene lookup.
    nyQuadraticProblemSet& problems = *problemSet();
    // Text that is not a number names hole 0.
    problems.m_rigidMotionParts[entry].rotationCenterHole = m_form.m_holeIds->text().toInt();
    // The hole is stored before the removal runs, so the removal uses the new rotation centre; the
    // dialog is accepted whether or not a removal is set.
    if (m_removeRigidMotion)
        m_removeRigidMotion(problems, group, net);
    accept();
}

void nyRigidMotion::onRestore()
{
    int entry = -1;
    int group = -1;
    int net = 0;
    if (!chosenGroup(entry, group, net))
        return;
    // Values of another net, or from before a calculation since, are no values of these nodes:
    // the user is told that nothing was restored rather than shown them.
    if (m_restoreRigidMotion && !m_restoreRigidMotion(*problemSet(), group, net))
        nyDialogs::information(this, QStringLiteral("Rigid Motion"), noRestoreText(),
                               QMessageBox::Ok);
    // Accepted whether or not anything was restored.
    accept();
}

// The message shown when the restore call returns false.
QString nyRigidMotion::noRestoreText()
{
    return QStringLiteral("Nothing is restored: the displacements of this part on the current "
                          "net have not been changed by a removal since they were calculated.");
}
