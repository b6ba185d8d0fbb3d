/*
 * Builds three groups: the hole glyph scale, the fixture element scale, and moving the selected
 * holes along their normals on one part. The scale spin boxes apply on every value change: the
 * hole scale rebuilds the scene's glyphs, while the fixture scale is only stored. Choosing another
 * part resets the shift to zero. Pressing Move reads the shift and the part, then either calls the
 * scene directly or pushes one undoable command for the selected holes on that part. Each slot
 * finishes with a host repaint, and without a scene the slots only repaint.
 */
#include "ui/nyCustomizeHoles.h"

#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyNetScene.h"
#include "ui/nyCustomizeHost.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QDoubleSpinBox* scaleBox(QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(2);
    // The minimum of 0.01 keeps either scale above zero, with two decimals and a 0.01 step.
    box->setRange(0.01, 10000.0);
    box->setSingleStep(0.01);
    return box;
}

} // namespace

nyCustomizeHoles::nyCustomizeHoles(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_scene(scene), m_host(host)
{
    setWindowTitle(tr("Holes"));
    auto* layout = new QVBoxLayout(this);

    auto* holeBox = new QGroupBox(tr("Hole scale"), this);
    auto* holeLayout = new QVBoxLayout(holeBox);
    m_spinHoleScale = scaleBox(holeBox);
    holeLayout->addWidget(new QLabel(tr("Current scene hole scale"), holeBox));
    holeLayout->addWidget(m_spinHoleScale);
    layout->addWidget(holeBox);

    auto* fastBox = new QGroupBox(tr("Fixture element scale"), this);
    auto* fastLayout = new QVBoxLayout(fastBox);
    m_spinFastScale = scaleBox(fastBox);
    fastLayout->addWidget(new QLabel(tr("Current scene fixture element scale"), fastBox));
    fastLayout->addWidget(m_spinFastScale);
    layout->addWidget(fastBox);

    auto* moveBox = new QGroupBox(tr("Move holes by normal"), this);
    auto* moveForm = new QFormLayout(moveBox);
    m_spinShift = new QDoubleSpinBox(moveBox);
    m_spinShift->setDecimals(1);
    m_spinShift->setRange(-100.0, 100.0);
    m_spinShift->setSingleStep(0.1);
    m_comboPart = new QComboBox(moveBox);
    m_buttonMove = new QPushButton(tr("Move"), moveBox);
    moveForm->addRow(tr("Shift"), m_spinShift);
    moveForm->addRow(tr("Part name"), m_comboPart);
    moveForm->addRow(QString(), m_buttonMove);
    layout->addWidget(moveBox);
    layout->addStretch(1);

    // These values are set before the connections, so loading them does not rebuild the glyphs.
    m_spinHoleScale->setValue(m_scene ? m_scene->m_glyphSize : 0.6);
    m_spinFastScale->setValue(m_scene ? m_scene->m_fastScale : 0.6);
    connect(m_spinHoleScale, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &nyCustomizeHoles::onChangedScale);
    connect(m_spinFastScale, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &nyCustomizeHoles::onChangedFastScale);
    connect(m_spinShift, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &nyCustomizeHoles::onChangedMovement);
    connect(m_comboPart, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &nyCustomizeHoles::onChangedPartId);
    connect(m_buttonMove, &QPushButton::pressed, this, &nyCustomizeHoles::onMoveHoles);

    m_shift = 0.0f;
    // The spin box already starts at 0, so this emits no signal.
    m_spinShift->setValue(0.0);
    if (m_scene) {
        for (int i = 0; i < m_scene->m_project.partCount; ++i)
            m_comboPart->addItem(m_scene->partName(i));
    }
    // Adding the first part name makes index 0 current, and that change resets the shift through
    // onChangedPartId. Setting -1 leaves no part chosen, so Move does nothing until the user picks
    // one.
    m_comboPart->setCurrentIndex(-1);
}

void nyCustomizeHoles::onChangedScale(double value)
{
    // The hole glyphs are rebuilt at the new size, while the fixture scale below is only stored
    // and read when drawing.
    if (m_scene)
        m_scene->buildHoleGlyphs(static_cast<float>(value));
    m_host.repaint();
}

void nyCustomizeHoles::onChangedFastScale(double value)
{
    if (m_scene)
        m_scene->m_fastScale = static_cast<float>(value);
    m_host.repaint();
}

void nyCustomizeHoles::onChangedMovement(double)
{
}

void nyCustomizeHoles::onChangedPartId()
{
    m_shift = 0.0f;
    m_spinShift->setValue(0.0);
}

void nyCustomizeHoles::onMoveHoles()
{
    if (!m_scene)
        return;
    // The shift is taken from the spin box when Move is pressed.
    m_shift = static_cast<float>(m_spinShift->value());
    const int part = m_comboPart->currentIndex();
    // The combo items were added in part order from 0, so the current index is the part index.
    if (part >= 0 && part < m_scene->m_project.partCount) {
        const QList<nyHoleTerm*> selection = m_scene->selectedHoles();
        QVector<int> holes;
        // Only selected holes whose partIndices contain the chosen part are collected, as indices
        // into m_holes.
        for (const nyHoleTerm* h : selection)
            if (h->partIndices.contains(part))
                holes << m_scene->m_holes.indexOf(const_cast<nyHoleTerm*>(h));
        // For example, with a shift of 0.3 and two selected holes, one of them on the part, one
        // index is pushed. When the selection is non-empty but none of the holes lies on the part,
        // nothing happens.
        if (selection.isEmpty() || std::fabs(m_shift) < 1e-5f)
            m_scene->moveSelectedHoles(part, m_shift); // its warning, or nothing
        else if (!holes.isEmpty())
            // One undo step with its script line, which the log replays.
            nyUndoWindow::instance().pushCommand(new nyCommandMoveHoles(part, m_shift, holes));
    }
    // The host repaints even when no part was chosen.
    m_host.repaint();
}
