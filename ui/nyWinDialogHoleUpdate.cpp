/*
 * Edits one hole or a group of holes and tells the caller through the exit code and fieldMask what
 * to do. The single constructor fills every field and wires the label check boxes and the part
 * combo. Update writes name, diameter and position straight into that hole and sets the bits of
 * whatever changed. The group constructor fills shared fields, and its Update puts only a new
 * diameter into m_copy. Remove and Clear only end the dialog with their codes.
 */
#include "ui/nyWinDialogHoleUpdate.h"

#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyEditDialogTerm.h"

using namespace nyEditDialogFields;

nyWinDialogHoleUpdate::nyWinDialogHoleUpdate(nyNetScene* scene, nyHoleTerm* hole, QWidget* parent)
    : QDialog(parent), m_scene(scene), m_term(hole), m_copy(std::make_unique<nyHoleTerm>())
{
    setupUi(this);
    m_position = {m_posX, m_posY, m_posZ, {}};
    fillSingleTerm(scene, hole, *this, m_position);
    m_D->setText(numberText(hole->size));
    // Snapshot taken before the check boxes change the hole's flags through setFlag, so Update can
    // tell whether any label changed.
    m_labels = hole->fieldMask;

    connect(m_buttonUpdate, &QPushButton::pressed, this, &nyWinDialogHoleUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogHoleUpdate::onPressedRemove);
    // Clear is wired only when the hole carries a fixture; otherwise the disabled button makes
    // result 3 unreachable.
    if (hole->installedFixture)
        connect(m_buttonClear, &QPushButton::pressed, this, &nyWinDialogHoleUpdate::onPressedClear);
    else
        m_buttonClear->setEnabled(false);
    connect(m_checkName, &QCheckBox::stateChanged, this, &nyWinDialogHoleUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &nyWinDialogHoleUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &nyWinDialogHoleUpdate::onChangedDir);
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogHoleUpdate::onChangePartIndex);
    connect(m_name, &QLineEdit::editingFinished, this, &nyWinDialogHoleUpdate::onEditFinishName);
    connect(m_posX, &QLineEdit::editingFinished, this, &nyWinDialogHoleUpdate::onEditFinishPosX);
    connect(m_posY, &QLineEdit::editingFinished, this, &nyWinDialogHoleUpdate::onEditFinishPosY);
    connect(m_posZ, &QLineEdit::editingFinished, this, &nyWinDialogHoleUpdate::onEditFinishPosZ);
    connect(m_D, &QLineEdit::editingFinished, this, &nyWinDialogHoleUpdate::onEditFinishD);
}

nyWinDialogHoleUpdate::nyWinDialogHoleUpdate(nyNetScene* scene,
                                             const QVector<nyThroughConnectionTerm*>& holes,
                                             QWidget* parent)
    : QDialog(parent), m_scene(scene), m_group(true), m_terms(holes),
      m_copy(std::make_unique<nyHoleTerm>())
{
    setupUi(this);
    m_position = {m_posX, m_posY, m_posZ, {}};
    fillGroupTerms(holes, *this);
    // Each hole's size is compared with the first one's: sizes 4, 4, 5 give sameSize false and the
    // field shows kMixed.
    bool sameSize = true, anyFixture = false;
    for (const nyThroughConnectionTerm* t : holes) {
        const auto* h = static_cast<const nyHoleTerm*>(t);
        sameSize = sameSize && h->size == static_cast<const nyHoleTerm*>(holes.first())->size;
        anyFixture = anyFixture || h->installedFixture;
    }
    // For an empty group the loop never runs and first() is not called, so the diameter field
    // keeps what fillGroupTerms left.
    if (!holes.isEmpty())
        m_D->setText(sameSize ? numberText(static_cast<const nyHoleTerm*>(holes.first())->size)
                              : kMixed);
    // No check box, combo or edit slot is connected in group mode, so Update reads only the
    // diameter field.
    connect(m_buttonUpdate, &QPushButton::pressed, this, &nyWinDialogHoleUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogHoleUpdate::onPressedRemove);
    if (anyFixture)
        connect(m_buttonClear, &QPushButton::pressed, this, &nyWinDialogHoleUpdate::onPressedClear);
    else
        m_buttonClear->setEnabled(false);
}

nyWinDialogHoleUpdate::~nyWinDialogHoleUpdate() = default;

void nyWinDialogHoleUpdate::onPressedUpdate()
{
    // Cleared on every press so the mask holds only what this Update changed.
    m_mask = 0;
    if (!m_group) {
        if (m_name->text() != m_term->name) {
            m_term->name = m_name->text();
            m_mask |= 0x40;
        }
        const float d = fieldNumber(m_D);
        // Exact float comparison: any parsed value other than the stored size counts as a change.
        if (d != m_term->size) {
            m_term->size = d;
            m_mask |= 0x2;
        }
        // The position is only tried when the combo lists parts, and the bit is set only when
        // moveTerm reports a move.
        if (m_comboPartPos->count() > 0 &&
            moveTerm(m_scene, m_term, m_comboPartPos->currentIndex(), m_position))
            m_mask |= 0x10;
        // The label boxes marked the clone; the caller's command gives the hole its labels.
        if (m_term->fieldMask != m_labels)
            m_mask |= 0x4000;
        done(2);
        return;
    }
    // A diameter still shown as mixed is left alone; otherwise the bit is set only if at least one
    // hole differs, so sizes 4, 4 with a field of 4 set nothing.
    if (!isMixed(m_D)) {
        const float d = fieldNumber(m_D);
        bool differs = false;
        for (const nyThroughConnectionTerm* t : m_terms)
            differs = differs || static_cast<const nyHoleTerm*>(t)->size != d;
        if (differs) {
            // The new diameter goes to the copy only; the group's holes stay untouched for the
            // caller to update.
            m_copy->size = d;
            m_mask |= 0x2;
        }
    }
    done(2);
}

void nyWinDialogHoleUpdate::onPressedRemove()
{
    done(1);
}

void nyWinDialogHoleUpdate::onPressedClear()
{
    done(3);
}

void nyWinDialogHoleUpdate::setFlag(quint32 bit, int state)
{
    // Acts on the single hole; its flags are compared with m_labels when Update is pressed.
    setLabelFlag(m_term, bit, state);
}

void nyWinDialogHoleUpdate::onChangedName(int state)
{
    setFlag(0x40, state);
}

void nyWinDialogHoleUpdate::onChangedPos(int state)
{
    setFlag(0x10, state);
}

void nyWinDialogHoleUpdate::onChangedDir(int state)
{
    setFlag(0x20, state);
}

void nyWinDialogHoleUpdate::onChangePartIndex(int partIndex)
{
    // The coordinate fields follow the chosen part's entry point of the hole.
    m_position.showEntryPoint(m_term, partIndex);
}
