/*
 * Edits clamps in one of two modes. The single constructor fills the form from one clamp, and
 * Update writes the name, position, chosen part's force and label flags straight into that clamp.
 * The group constructor merges the parts of all clamps into m_copy, with one combo item per part,
 * and Update only sets the chosen part's normal force in m_copy and records 0x200 in m_mask.
 * Callers read the result through getTermModified and getFieldMaskChanged after done(1) (Remove)
 * or done(2) (OK).
 */
#include "ui/nyWinDialogClampUpdate.h"

#include "scene/nyClampTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyEditDialogTerm.h"

#include <cmath>

using namespace nyEditDialogFields;

namespace {
// Dot product, the component of force along normal; for force (0,0,5) and normal (0,0,1) it gives
// 5.
float along(const nyV3d& force, const nyV3d& normal)
{
    return force.x * normal.x + force.y * normal.y + force.z * normal.z;
}
nyV3d scaled(const nyV3d& v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}
} // namespace

nyWinDialogClampUpdate::nyWinDialogClampUpdate(nyNetScene* scene, nyClampTerm* clamp,
                                               QWidget* parent)
    : QDialog(parent), m_scene(scene), m_threeD(scene && scene->m_threeD), m_term(clamp),
      m_copy(std::make_unique<nyClampTerm>())
{
    setupUi(this);
    m_position = {m_posX, m_posY, m_posZ, {}};
    fillSingleTerm(scene, clamp, *this, m_position);
    // Moving a clamp needs a part to attach to, so a clamp without parts cannot have its position
    // edited.
    if (clamp->partCount() == 0) {
        m_comboPartPos->setEnabled(false);
        m_posX->setEnabled(false);
        m_posY->setEnabled(false);
        m_posZ->setEnabled(false);
    }
    // The label checkboxes mirror fieldMask bits: 0x200 for the normal force, 0x400 for the 3D
    // force.
    m_checkNormalForce->setChecked(clamp->fieldMask & 0x200);
    m_checkForce3D->setChecked(clamp->fieldMask & 0x400);
    // The first force is shown to match the combo's initial index 0; slots are connected only at
    // the end, so this initial filling runs none of them.
    if (!clamp->forces.isEmpty())
        showForce(clamp->forces.at(0), clamp->normal);
    m_comboForce->addItems(termPartNames(scene, clamp));
    m_comboForce->setCurrentIndex(m_comboForce->count() > 0 ? 0 : -1);
    // In 3D the components are typed and the normal value is derived; in 2D the normal value is
    // typed and the components follow from the clamp's normal.
    m_forceNormal->setEnabled(!m_threeD);
    m_force_X->setEnabled(m_threeD);
    m_force_Y->setEnabled(m_threeD);
    m_force_Z->setEnabled(m_threeD);

    connect(m_buttonUpdate, &QPushButton::pressed, this, &nyWinDialogClampUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogClampUpdate::onPressedRemove);
    connect(m_buttonOK, &QPushButton::pressed, this, &nyWinDialogClampUpdate::onPressedOK);
    connect(m_checkName, &QCheckBox::stateChanged, this, &nyWinDialogClampUpdate::onChangedName);
    connect(m_checkPos, &QCheckBox::stateChanged, this, &nyWinDialogClampUpdate::onChangedPos);
    connect(m_checkDir, &QCheckBox::stateChanged, this, &nyWinDialogClampUpdate::onChangedDir);
    connect(m_checkNormalForce, &QCheckBox::stateChanged, this,
            &nyWinDialogClampUpdate::onChangedNormalForce);
    connect(m_checkForce3D, &QCheckBox::stateChanged, this,
            &nyWinDialogClampUpdate::onChangedForce3D);
    connect(m_comboPartPos, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogClampUpdate::onChangePartIndex);
    connect(m_comboForce, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogClampUpdate::onChangeForceIndex);
}

nyWinDialogClampUpdate::nyWinDialogClampUpdate(nyNetScene* scene,
                                               const QVector<nyThroughConnectionTerm*>& clamps,
                                               QWidget* parent)
    : QDialog(parent), m_scene(scene), m_group(true), m_terms(clamps),
      m_copy(std::make_unique<nyClampTerm>())
{
    setupUi(this);
    m_position = {m_posX, m_posY, m_posZ, {}};
    fillGroupTerms(clamps, *this);
    m_name->setEnabled(false);
    m_force_X->setEnabled(false);
    m_force_Y->setEnabled(false);
    m_force_Z->setEnabled(false);
    // Every term is treated as a clamp (static_cast); the merged copy takes its normal from the
    // first one.
    if (!clamps.isEmpty()) {
        const auto* first = static_cast<const nyClampTerm*>(clamps.first());
        m_copy->normal = first->normal;
        bool same = true, sameIndex = true;
        // A clamp without forces counts as 0, so it matches others only when their normal force is
        // exactly 0.
        const float firstValue =
            first->forces.isEmpty() ? 0.0f : along(first->forces.at(0), first->normal);
        for (const nyThroughConnectionTerm* t : clamps) {
            const auto* c = static_cast<const nyClampTerm*>(t);
            const float v = c->forces.isEmpty() ? 0.0f : along(c->forces.at(0), c->normal);
            same = same && v == firstValue;
            sameIndex = sameIndex && c->forceIndex == first->forceIndex;
            // Parts are merged by displayed name, so combo item k and m_copy entry k describe the
            // same part. For clamps with parts [3,5] and [5,7], the items are 3, 5 and 7, and 5
            // keeps the force from the first clamp. Without a scene the names are local positions,
            // so the j-th parts of all clamps merge.
            for (int j = 0; j < c->partCount(); ++j) {
                const QString name =
                    scene ? scene->partName(c->partIndices.at(j)) : QString::number(j);
                if (m_comboForce->findText(name, Qt::MatchExactly) >= 0)
                    continue;
                m_comboForce->addItem(name);
                m_copy->partIndices.append(c->partIndices.at(j));
                // value() yields a zero force when the clamp holds fewer forces than parts.
                m_copy->forces.append(c->forces.value(j, nyV3d{0.0f, 0.0f, 0.0f}));
            }
        }
        m_forceNormal->setText(same ? numberText(firstValue) : kMixed);
        // The stored forceIndex is used as a combo index only when all clamps agree and it is in
        // range; otherwise nothing is selected.
        m_comboForce->setCurrentIndex(
            sameIndex && first->forceIndex < m_comboForce->count() ? first->forceIndex : -1);
    }
    connect(m_buttonUpdate, &QPushButton::pressed, this, &nyWinDialogClampUpdate::onPressedUpdate);
    connect(m_buttonRemove, &QPushButton::pressed, this, &nyWinDialogClampUpdate::onPressedRemove);
    connect(m_buttonOK, &QPushButton::pressed, this, &nyWinDialogClampUpdate::onPressedOK);
    connect(m_comboForce, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &nyWinDialogClampUpdate::onChangeForceIndex);
}

nyWinDialogClampUpdate::~nyWinDialogClampUpdate() = default;

void nyWinDialogClampUpdate::showForce(const nyV3d& force, const nyV3d& normal)
{
    m_force_X->setText(numberText(force.x));
    m_force_Y->setText(numberText(force.y));
    m_force_Z->setText(numberText(force.z));
    m_forceNormal->setText(numberText(along(force, normal)));
}

void nyWinDialogClampUpdate::onPressedUpdate()
{
    // Single mode edits m_term in place; it does not touch m_copy or m_mask.
    if (!m_group) {
        nyClampTerm* c = m_term;
        c->name = m_name->text();
        if (m_comboPartPos->count() > 0)
            moveTerm(m_scene, c, m_comboPartPos->currentIndex(), m_position);
        const int j = m_comboForce->currentIndex();
        if (j >= 0) {
            c->forceIndex = j;
            nyV3d v;
            // In 3D the typed vector is stored and its length shown. In 2D the typed value scales
            // the normal: normal (0,1,0) with value 4 gives (0,4,0).
            if (m_threeD) {
                v = {fieldNumber(m_force_X), fieldNumber(m_force_Y), fieldNumber(m_force_Z)};
                m_forceNormal->setText(numberText(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z)));
            } else {
                v = scaled(c->normal, fieldNumber(m_forceNormal));
                m_force_X->setText(numberText(v.x));
                m_force_Y->setText(numberText(v.y));
                m_force_Z->setText(numberText(v.z));
            }
            // A stored clamp may hold fewer forces than parts: the part chosen gets its entry.
            c->fillForces();
            if (j < c->forces.size())
                c->forces[j] = v;
        }
        // fieldMask is rebuilt from the five checkboxes alone, so any other bit it held is
        // cleared.
        quint32 flags = 0;
        if (m_checkName->isChecked())
            flags |= 0x40;
        if (m_checkPos->isChecked())
            flags |= 0x10;
        if (m_checkDir->isChecked())
            flags |= 0x20;
        if (m_checkForce3D->isChecked())
            flags |= 0x400;
        if (m_checkNormalForce->isChecked())
            flags |= 0x200;
        c->fieldMask = flags;
        return;
    }
    // The mask is reset on each press; 0x200 is set only when the normal field holds one value,
    // not kMixed.
    m_mask = 0;
    if (!isMixed(m_forceNormal) && !m_terms.isEmpty()) {
        const float n = fieldNumber(m_forceNormal);
        m_mask |= 0x200;
        if (m_scene && m_comboForce->currentIndex() >= 0) {
            // The combo text is mapped back to a scene part index, then to that part's slot in
            // m_copy; every part uses the first term's normal.
            const int part = m_scene->groupIndex(m_comboForce->currentText());
            const int k = m_copy->partIndices.indexOf(part);
            if (k >= 0 && k < m_copy->forces.size())
                m_copy->forces[k] = scaled(m_terms.first()->normal, n);
        }
    }
}

void nyWinDialogClampUpdate::onPressedRemove()
{
    // Result 1 lets the caller remove the clamp(s).
    done(1);
}

void nyWinDialogClampUpdate::onPressedOK()
{
    // OK applies the form first, so pressing OK alone still saves edits.
    onPressedUpdate();
    done(2);
}

void nyWinDialogClampUpdate::onChangedName(int state)
{
    // These label slots use m_term and are connected only by the single constructor; in group mode
    // m_term is null.
    setLabelFlag(m_term, 0x40, state);
}

void nyWinDialogClampUpdate::onChangedPos(int state)
{
    setLabelFlag(m_term, 0x10, state);
}

void nyWinDialogClampUpdate::onChangedDir(int state)
{
    setLabelFlag(m_term, 0x20, state);
}

void nyWinDialogClampUpdate::onChangedNormalForce(int state)
{
    setLabelFlag(m_term, 0x200, state);
}

void nyWinDialogClampUpdate::onChangedForce3D(int state)
{
    setLabelFlag(m_term, 0x400, state);
}

void nyWinDialogClampUpdate::onChangePartIndex(int partIndex)
{
    m_position.showEntryPoint(m_term, partIndex);
}

void nyWinDialogClampUpdate::onChangeForceIndex(int index)
{
    // Single mode just shows the stored force of the chosen part, or keeps the fields when that
    // part has no force.
    if (!m_group) {
        if (m_term && index >= 0 && index < m_term->forces.size())
            showForce(m_term->forces.at(index), m_term->normal);
        return;
    }
    if (!m_scene || index < 0 || index >= m_copy->forces.size())
        return;
    const int part = m_scene->groupIndex(m_comboForce->itemText(index));
    bool found = false;
    float value = 0.0f;
    nyV3d first = {0.0f, 0.0f, 0.0f};
    // Collects the chosen part's normal force from each clamp that holds it. The first value that
    // differs shows kMixed and returns, leaving m_copy unchanged.
    for (const nyThroughConnectionTerm* t : m_terms) {
        const auto* c = static_cast<const nyClampTerm*>(t);
        const int j = c->partIndices.indexOf(part);
        if (j < 0 || j >= c->forces.size())
            continue;
        const float v = along(c->forces.at(j), c->normal);
        if (found && v != value) {
            m_forceNormal->setText(kMixed);
            return;
        }
        if (!found)
            first = c->forces.at(j);
        found = true;
        value = v;
    }
    // Until Update has run, the copy takes the part's force from the first clamp holding it;
    // afterwards the edited value in m_copy is kept.
    if (m_mask == 0)
        m_copy->forces[index] = first;
    m_forceNormal->setText(numberText(along(m_copy->forces.at(index), m_copy->normal)));
}
