/*
 * Dialog that edits one probe term or shows a group of through-connection terms. The single
 * variant fills its fields from the probe and wires Update, Remove, three label check boxes and
 * the part list. Update writes the name, moves the term to the chosen part and closes with 2;
 * Remove closes with 1. The group variant fills from the group, disables Update and wires only
 * Remove.
 */
#include "ui/nyWinDialogProbeUpdate.h"

#include "scene/nyDrillTerm.h"
#include "scene/nyProbeTerm.h"
#include "ui/nyEditDialogTerm.h"

using namespace nyEditDialogFields;

nyWinDialogProbeUpdate::nyWinDialogProbeUpdate(nyNetScene* scene, nyProbeTerm* probe,
                                               QWidget* parent)
    : QDialog(parent), m_scene(scene), m_term(probe), m_copy(std::make_unique<nyDrillTerm>())
{
    setupUi(this);
    // The three coordinate fields, with the last member left default, make up the position editor
    // that the fill and move helpers share.
    m_position = {m_posX, m_posY, m_posZ, {}};
    fillSingleTerm(scene, probe, *this, m_position);
    connect(m_buttonUpdate, &QPushButton::pressed, this, &nyWinDialogProbeUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogProbeUpdate::onPressedRemove);
    connect(m_checkName, &QCheckBox::stateChanged, this, &nyWinDialogProbeUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &nyWinDialogProbeUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &nyWinDialogProbeUpdate::onChangedDir);
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogProbeUpdate::onChangePartIndex);
}

nyWinDialogProbeUpdate::nyWinDialogProbeUpdate(nyNetScene* scene,
                                               const QVector<nyThroughConnectionTerm*>& probes,
                                               QWidget* parent)
    : QDialog(parent), m_scene(scene), m_copy(std::make_unique<nyDrillTerm>())
{
    setupUi(this);
    m_position = {m_posX, m_posY, m_posZ, {}};
    fillGroupTerms(probes, *this);
    // Update stays off and only Remove is wired, so the check boxes and part list do nothing in
    // this variant.
    m_buttonUpdate->setEnabled(false);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogProbeUpdate::onPressedRemove);
}

nyWinDialogProbeUpdate::~nyWinDialogProbeUpdate() = default;

void nyWinDialogProbeUpdate::onPressedUpdate()
{
    if (!m_term)
        return;
    m_term->name = m_name->text();
    // An empty part list leaves the position unchanged, so only the name is written.
    if (m_comboPartPos->count() > 0)
        moveTerm(m_scene, m_term, m_comboPartPos->currentIndex(), m_position);
    // Result 2 means updated and 1 means removed, so the caller can tell them apart from a
    // rejected 0.
    done(2);
}

void nyWinDialogProbeUpdate::onPressedRemove()
{
    done(1);
}

void nyWinDialogProbeUpdate::onChangedName(int state)
{
    // Each check box sets or clears its own bit of the term's label flags from the box state.
    setLabelFlag(m_term, 0x40, state);
}

void nyWinDialogProbeUpdate::onChangedPos(int state)
{
    setLabelFlag(m_term, 0x10, state);
}

void nyWinDialogProbeUpdate::onChangedDir(int state)
{
    setLabelFlag(m_term, 0x20, state);
}

void nyWinDialogProbeUpdate::onChangePartIndex(int partIndex)
{
    // Shows the term's entry point on the newly chosen part.
    m_position.showEntryPoint(m_term, partIndex);
}
