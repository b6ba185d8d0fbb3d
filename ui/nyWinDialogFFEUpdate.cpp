/*
 * Edits one fixture, or a group of through-connection fixtures, in one dialog whose fields are
 * filled by one of two constructors. With one fixture, the label check boxes write its fieldMask
 * at once, and Update copies name, force, diameter, labels and type back into it. With a group,
 * fields that differ among the fixtures show kMixed. Update gathers the entered values into
 * m_copy, flags in m_mask which of them to apply, and builds m_record holding only the drill part
 * forces that were entered. m_copy also holds the union of the group's drill parts, index-aligned
 * with the part-to-drill combo, which onChangeDrillIndex reads and fills.
 */
#include "ui/nyWinDialogFFEUpdate.h"

#include "scene/nyDrillTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

using namespace nyEditDialogFields;

namespace {
// Label bits of a fixture's fieldMask, one per label check box; the group Update also uses the
// values 0x8 and 0x800 as m_mask bits for the states of the matching boxes.
constexpr quint32 kLabelForceNormal = 0x08;
constexpr quint32 kLabelPosition = 0x10;
constexpr quint32 kLabelDirection = 0x20;
constexpr quint32 kLabelName = 0x40;
constexpr quint32 kLabelForce3D = 0x400;
constexpr quint32 kLabelValue = 0x800;

// Maps a fixture type to its type-combo row: drill 2, fastener 1, and every other type, rivet
// included, 0; kItemTypes maps the rows back.
int typeItem(int type)
{
    return type == FIXTURE_DRILL ? 2 : type == FIXTURE_FASTENER ? 1 : 0;
}
const int kItemTypes[3] = {FIXTURE_RIVET, FIXTURE_FASTENER, FIXTURE_DRILL};
} // namespace

void nyWinDialogFFEUpdate::setup()
{
    setupUi(this);
    // Both variants get an empty drill term as the edited copy, so editedCopy() returns a term
    // even before any Update.
    m_copy = std::make_unique<nyDrillTerm>();
    m_position = {m_posX, m_posY, m_posZ, {}};
    m_comboType->addItems(
        {QStringLiteral("Rivet"), QStringLiteral("Fastener"), QStringLiteral("Drill")});
}

nyWinDialogFFEUpdate::nyWinDialogFFEUpdate(nyNetScene* scene, nyFixtureTerm* fixture,
                                           QWidget* parent)
    : QDialog(parent), m_scene(scene), m_term(fixture)
{
    setup();
    // The hole is looked up by the fixture's holeIndex and is null when the scene has no such
    // hole; the part combos then stay empty.
    const nyHoleTerm* hole = scene ? scene->m_holes.value(fixture->holeIndex, nullptr) : nullptr;
    m_name->setText(fixture->name);
    m_posX->setEnabled(false);
    m_posY->setEnabled(false);
    m_posZ->setEnabled(false);
    m_comboType->setCurrentIndex(typeItem(fixture->type));
    if (hole) {
        for (int p : hole->partIndices)
            m_comboPartPos->addItem(scene->partName(p));
    }
    // The stored display part is kept only when the combo has more rows than its value; otherwise
    // no row is current.
    m_comboPartPos->setCurrentIndex(
        fixture->displayPartIndex < m_comboPartPos->count() ? fixture->displayPartIndex : -1);
    // The fixture's own entry points bound the shown one.
    const int k =
        fixture->displayPartIndex < fixture->posStart.size() ? fixture->displayPartIndex : 0;
    // k is displayPartIndex when the fixture has more posStart entries than that, else 0; e.g.
    // displayPartIndex 3 with two entries shows entry 0.
    m_position.showEntryPoint(fixture, k);
    m_dirX->setText(numberText(fixture->normal.x));
    m_dirY->setText(numberText(fixture->normal.y));
    m_dirZ->setText(numberText(fixture->normal.z));
    // A drill shows the force of its first part, as a normal force with components derived from
    // the normal; other fixtures show their four stored force values as they are.
    if (fixture->type == FIXTURE_DRILL) {
        const auto* drill = static_cast<const nyDrillTerm*>(fixture);
        if (hole) {
            for (int p : hole->partIndices)
                m_comboPartToDrill->addItem(scene->partName(p));
        }
        // Row 0 is made current so the selected part matches the force shown, which is
        // partForces[0].
        m_comboPartToDrill->setCurrentIndex(m_comboPartToDrill->count() > 0 ? 0 : -1);
        if (!drill->partForces.isEmpty())
            showForce(drill->partForces.at(0), fixture->normal);
    } else {
        m_forceNormal->setText(numberText(fixture->forceN));
        m_forceX->setText(numberText(fixture->forceX));
        m_forceY->setText(numberText(fixture->forceY));
        m_forceZ->setText(numberText(fixture->forceZ));
    }
    m_holeName->setText(hole ? hole->name : QString());
    m_D->setText(numberText(fixture->diameter));
    // Each check box shows its bit of fieldMask; these setChecked calls come before the connects
    // below, so they do not run setFlag.
    const quint32 flags = fixture->fieldMask;
    m_checkName->setChecked(flags & kLabelName);
    m_checkPos->setChecked(flags & kLabelPosition);
    m_checkDir->setChecked(flags & kLabelDirection);
    m_checkForceNormal->setChecked(flags & kLabelForceNormal);
    m_checkForce3D->setChecked(flags & kLabelForce3D);
    m_checkResult->setChecked(flags & kLabelValue);

    connect(m_buttonUpdate, &QPushButton::pressed, this, &nyWinDialogFFEUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogFFEUpdate::onPressedRemove);
    connect(m_buttonOK, &QPushButton::pressed, this, &nyWinDialogFFEUpdate::onPressedOK);
    connect(m_checkName, &QCheckBox::stateChanged, this, &nyWinDialogFFEUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &nyWinDialogFFEUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &nyWinDialogFFEUpdate::onChangedDir);
    connect(m_checkResult, &QCheckBox::stateChanged, this, &nyWinDialogFFEUpdate::onChangedResult);
    // Changing the shown part moves the entry point display and the stored display part; changing
    // the part to drill shows that part's force.
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogFFEUpdate::onChangePartIndex);
    connect(m_comboPartToDrill, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogFFEUpdate::onChangeDrillIndex);
}

nyWinDialogFFEUpdate::nyWinDialogFFEUpdate(nyNetScene* scene,
                                           const QVector<nyThroughConnectionTerm*>& fixtures,
                                           QWidget* parent)
    : QDialog(parent), m_scene(scene), m_group(true), m_terms(fixtures)
{
    setup();
    QStringList names;
    for (const nyThroughConnectionTerm* t : fixtures)
        names << t->name;
    m_name->setText(names.join(QStringLiteral(", ")));
    m_name->setEnabled(false);
    m_comboPartPos->setEnabled(false);
    m_posX->setEnabled(false);
    m_posY->setEnabled(false);
    m_posZ->setEnabled(false);
    if (!fixtures.isEmpty()) {
        // Every member is treated as a nyFixtureTerm, and the first one is the reference the
        // others are compared with.
        const auto* first = static_cast<const nyFixtureTerm*>(fixtures.first());
        bool sameForce = true, sameDiameter = true, sameType = true, allForce = true,
             allValue = true;
        for (const nyThroughConnectionTerm* t : fixtures) {
            const auto* f = static_cast<const nyFixtureTerm*>(t);
            sameForce = sameForce && f->forceN == first->forceN;
            sameDiameter = sameDiameter && f->diameter == first->diameter;
            sameType = sameType && f->type == first->type;
            allForce = allForce && (f->fieldMask & kLabelForceNormal);
            allValue = allValue && (f->fieldMask & kLabelValue);
        }
        // A value all fixtures share shows as a number, otherwise as kMixed, which the group
        // Update leaves unapplied; a mixed type leaves no combo row current.
        m_forceNormal->setText(sameForce ? numberText(first->forceN) : kMixed);
        m_D->setText(sameDiameter ? numberText(first->diameter) : kMixed);
        m_comboType->setCurrentIndex(sameType ? typeItem(first->type) : -1);
        // Builds the union of all drills' parts, one combo row per part name. A name already
        // listed is skipped, so its force in m_copy is that of the first drill that has it. E.g.
        // drills with parts {P,Q} and forces {5,6}, then {Q,R} and {7,8}, give rows P, Q, R and
        // copy forces 5, 6, 8. value(j) gives 0 when a drill has fewer forces than parts.
        for (const nyThroughConnectionTerm* t : fixtures) {
            if (t->type != FIXTURE_DRILL)
                continue;
            const auto* drill = static_cast<const nyDrillTerm*>(t);
            for (int j = 0; j < drill->partCount(); ++j) {
                const QString name = scene ? scene->partName(drill->partIndices.at(j)) : QString();
                if (m_comboPartToDrill->findText(name, Qt::MatchExactly) >= 0)
                    continue;
                m_comboPartToDrill->addItem(name);
                m_copy->partIndices.append(drill->partIndices.at(j));
                m_copy->partForces.append(drill->partForces.value(j));
            }
        }
        // No part is current, so a force entered without choosing a part goes to every part at
        // Update.
        m_comboPartToDrill->setCurrentIndex(-1);
        // A label box is checked only when every fixture has that bit; the copy's mask starts with
        // the same bits, so m_groupLabels, taken next, records the opening state.
        m_checkForceNormal->setChecked(allForce);
        m_checkResult->setChecked(allValue);
        if (allForce)
            m_copy->fieldMask |= kLabelForceNormal;
        if (allValue)
            m_copy->fieldMask |= kLabelValue;
    }
    m_groupLabels = m_copy->fieldMask;
    // In a group only these two label boxes are connected, and to the copy-only slots; the other
    // label boxes and the part position combo change nothing here.
    connect(m_checkForceNormal, &QCheckBox::stateChanged, this,
            &nyWinDialogFFEUpdate::onChangedGroupForceNormal);
    connect(m_checkResult, &QCheckBox::stateChanged, this,
            &nyWinDialogFFEUpdate::onChangedGroupResult);
    connect(m_buttonUpdate, &QPushButton::pressed, this, &nyWinDialogFFEUpdate::onPressedUpdate);
    connect(m_buttonOK, &QPushButton::pressed, this, &nyWinDialogFFEUpdate::onPressedOK);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogFFEUpdate::onPressedRemove);
    connect(m_comboPartToDrill, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogFFEUpdate::onChangeDrillIndex);
}

nyWinDialogFFEUpdate::~nyWinDialogFFEUpdate() = default;

// Shows the force and its components along the normal; e.g. 10 with normal (0, 0, -1) shows 0, 0,
// -10.
void nyWinDialogFFEUpdate::showForce(float normalForce, const nyV3d& normal)
{
    m_forceNormal->setText(numberText(normalForce));
    m_forceX->setText(numberText(normalForce * normal.x));
    m_forceY->setText(numberText(normalForce * normal.y));
    m_forceZ->setText(numberText(normalForce * normal.z));
}

void nyWinDialogFFEUpdate::onPressedUpdate()
{
    if (!m_group) {
        nyFixtureTerm* f = m_term;
        f->name = m_name->text();
        // fieldNumber reads the typed value. For a drill it goes into forceN and into the force of
        // the selected part-to-drill row; for other fixtures it is also split into components
        // along the normal.
        const float n = fieldNumber(m_forceNormal);
        f->forceN = n;
        if (f->type == FIXTURE_DRILL) {
            showForce(n, f->normal);
            auto* drill = static_cast<nyDrillTerm*>(f);
            const int j = m_comboPartToDrill->currentIndex();
            // The combo row is used as the index into partForces; a row of -1 or past the end
            // changes no part force.
            if (j >= 0 && j < drill->partForces.size())
                drill->partForces[j] = n;
        } else {
            f->forceX = n * f->normal.x;
            f->forceY = n * f->normal.y;
            f->forceZ = n * f->normal.z;
            showForce(n, f->normal);
        }
        f->diameter = fieldNumber(m_D);
        // The mask is rebuilt from the six boxes alone, so any other bit the fixture had is
        // cleared.
        quint32 flags = 0;
        if (m_checkName->isChecked())
            flags |= kLabelName;
        if (m_checkPos->isChecked())
            flags |= kLabelPosition;
        if (m_checkDir->isChecked())
            flags |= kLabelDirection;
        if (m_checkForceNormal->isChecked())
            flags |= kLabelForceNormal;
        if (m_checkForce3D->isChecked())
            flags |= kLabelForce3D;
        if (m_checkResult->isChecked())
            flags |= kLabelValue;
        f->fieldMask = flags;
        // A row outside 0..2, such as -1 for no selection, leaves the type unchanged.
        const int item = m_comboType->currentIndex();
        if (item >= 0 && item < 3)
            f->type = kItemTypes[item];
        return;
    }

    // The mask is recomputed at every Update, so it reflects only the last press; m_editedParts
    // instead keeps growing across presses, so a part entered earlier stays in the record.
    m_mask = 0;
    const nyThroughConnectionTerm* first = m_terms.value(0, nullptr);
    // A mixed force field is not applied; otherwise bit 0x200 marks the force and the drill part
    // forces are updated.
    if (!isMixed(m_forceNormal)) {
        m_copy->forceN = fieldNumber(m_forceNormal);
        m_mask |= 0x200;
        // With a drill first and a part chosen, only that part's force is set, found by its group
        // index in the copy's part list; a part the copy lacks changes no force but still becomes
        // the record's partIndex.
        if (first && first->type == FIXTURE_DRILL && m_scene &&
            m_comboPartToDrill->currentIndex() >= 0) {
            const int part = m_scene->groupIndex(m_comboPartToDrill->currentText());
            m_copy->partIndex = part; // the part the force is for travels with the record
            const int k = m_copy->partIndices.indexOf(part);
            if (k >= 0 && k < m_copy->partForces.size()) {
                m_copy->partForces[k] = m_copy->forceN;
                if (!m_editedParts.contains(part))
                    m_editedParts.append(part);
            }
        } else if (m_comboPartToDrill->currentIndex() < 0) {
            // No part to drill chosen: the force typed is every drill's, on each of its parts.
            for (int k = 0; k < m_copy->partIndices.size() && k < m_copy->partForces.size(); ++k) {
                m_copy->partForces[k] = m_copy->forceN;
                if (!m_editedParts.contains(m_copy->partIndices[k]))
                    m_editedParts.append(m_copy->partIndices[k]);
            }
        }
    }
    // The diameter is applied only when it is not mixed, flagged by 0x2.
    if (!isMixed(m_D)) {
        m_copy->diameter = fieldNumber(m_D);
        m_mask |= 0x2;
    }
    const int item = m_comboType->currentIndex();
    // The type is flagged with 0x4 only when the chosen row differs from the first fixture's type;
    // an empty group never sets it.
    if (item >= 0 && item < 3 && first && kItemTypes[item] != first->type) {
        m_copy->type = kItemTypes[item];
        m_mask |= 0x4;
    }
    // The label boxes: as they are left, and which of them the user changed; only a changed
    // one is given to the fixtures, by the caller's undoable command.
    if (m_checkResult->isChecked())
        m_mask |= 0x800;
    if (m_checkForceNormal->isChecked())
        m_mask |= 0x8;
    // XOR with the opening state marks which of the two label boxes were changed; e.g. opening
    // with kLabelForceNormal set and unchecking it leaves 0x8 clear but sets 0x1000.
    const quint32 changed = m_copy->fieldMask ^ m_groupLabels;
    if (changed & kLabelForceNormal)
        m_mask |= 0x1000;
    if (changed & kLabelValue)
        m_mask |= 0x2000;

    // The record sets on the drills only the forces of the parts entered here: the copy's other
    // entries show the first drill's forces, which the other drills need not share.
    m_record = std::make_unique<nyDrillTerm>();
    *m_record = *m_copy;
    m_record->partIndices.clear();
    m_record->partForces.clear();
    for (int part : qAsConst(m_editedParts)) {
        const int k = m_copy->partIndices.indexOf(part);
        m_record->partIndices.append(part);
        m_record->partForces.append(m_copy->partForces.value(k));
    }
}

void nyWinDialogFFEUpdate::onPressedOK()
{
    // Update runs first, so the values are in place when the caller sees the result 2.
    onPressedUpdate();
    done(2);
}

void nyWinDialogFFEUpdate::onPressedRemove()
{
    // Ends with 1 without running Update, so force, diameter and type fields not yet updated are
    // not written; a single fixture's label boxes have already been written by setFlag.
    done(1);
}

void nyWinDialogFFEUpdate::setFlag(quint32 bit, int state)
{
    // Only the single variant has m_term; a partially checked state changes no bit.
    if (!m_term)
        return;
    if (state == Qt::Checked)
        m_term->fieldMask |= bit;
    else if (state == Qt::Unchecked)
        m_term->fieldMask &= ~bit;
}

void nyWinDialogFFEUpdate::onChangedName(int state)
{
    setFlag(kLabelName, state);
}

void nyWinDialogFFEUpdate::onChangedPos(int state)
{
    setFlag(kLabelPosition, state);
}

void nyWinDialogFFEUpdate::onChangedDir(int state)
{
    setFlag(kLabelDirection, state);
}

void nyWinDialogFFEUpdate::onChangedResult(int state)
{
    setFlag(kLabelValue, state);
}

// The group's label boxes mark the edited copy only: the live fixtures change when the dialog
// is accepted, as part of its one undo step, and not at all when it is cancelled.
void nyWinDialogFFEUpdate::onChangedGroupForceNormal(int state)
{
    setCopyFlag(kLabelForceNormal, state);
}

void nyWinDialogFFEUpdate::onChangedGroupResult(int state)
{
    setCopyFlag(kLabelValue, state);
}

void nyWinDialogFFEUpdate::setCopyFlag(quint32 bit, int state)
{
    if (state == Qt::Checked)
        m_copy->fieldMask |= bit;
    else if (state == Qt::Unchecked)
        m_copy->fieldMask &= ~bit;
}

void nyWinDialogFFEUpdate::onChangePartIndex(int partIndex)
{
    if (!m_term)
        return;
    // The entry point is shown for any row, -1 included; displayPartIndex changes only for a row
    // below the fixture's part count.
    m_position.showEntryPoint(m_term, partIndex);
    if (partIndex >= 0 && partIndex < m_term->partCount())
        m_term->displayPartIndex = partIndex;
}

void nyWinDialogFFEUpdate::onChangeDrillIndex(int partIndex)
{
    // In the single variant the combo row indexes the drill's partForces directly, and only the
    // display changes.
    if (!m_group) {
        if (!m_term || m_term->type != FIXTURE_DRILL)
            return;
        const auto* drill = static_cast<const nyDrillTerm*>(m_term);
        if (partIndex >= 0 && partIndex < drill->partForces.size())
            showForce(drill->partForces.at(partIndex), m_term->normal);
        return;
    }
    // In a group the row is also an index into m_copy's part forces, which were built in the
    // combo's order.
    if (!m_scene || partIndex < 0 || partIndex >= m_copy->partForces.size())
        return;
    // The part is found by its name, then each drill that has it is checked; two different forces
    // show kMixed and leave the copy as it is, e.g. forces 6 and 7 for part Q.
    const int part = m_scene->groupIndex(m_comboPartToDrill->itemText(partIndex));
    bool found = false;
    float common = 0.0f;
    for (const nyThroughConnectionTerm* t : m_terms) {
        if (t->type != FIXTURE_DRILL)
            continue;
        const auto* drill = static_cast<const nyDrillTerm*>(t);
        const int j = drill->partIndices.indexOf(part);
        if (j < 0 || j >= drill->partForces.size())
            continue;
        if (found && drill->partForces.at(j) != common) {
            m_forceNormal->setText(kMixed);
            return;
        }
        found = true;
        common = drill->partForces.at(j);
    }
    // While the mask is 0, the copy's force for the row takes the common value, or 0 when no drill
    // has the part; once an Update has set a mask bit, the force entered earlier stays and is
    // shown.
    if (m_mask == 0)
        m_copy->partForces[partIndex] = common;
    m_forceNormal->setText(numberText(m_copy->partForces.at(partIndex)));
}
