#pragma once

#include "ui/nyEditDialogFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QVector>

class nyNetScene;
class nyThroughConnectionTerm;

// Fills the fields that the clamp, probe and hole forms share (name, position with its part
// chooser, direction, label boxes) from one term.
template <class Form>
void fillSingleTerm(const nyNetScene* scene, const nyThroughConnectionTerm* term, Form& form,
                    nyEditDialogFields::PositionFields& position);
// The group variant: the names joined, the position disabled.
template <class Form>
void fillGroupTerms(const QVector<nyThroughConnectionTerm*>& terms, Form& form);
// Sets (state 2) or clears (state 0) a label bit of the term.
void setLabelFlag(nyThroughConnectionTerm* term, quint32 bit, int state);
// The part names of the term's pierced parts, in its order.
QStringList termPartNames(const nyNetScene* scene, const nyThroughConnectionTerm* term);

#include "scene/nyThroughConnectionTerm.h"

template <class Form>
void fillSingleTerm(const nyNetScene* scene, const nyThroughConnectionTerm* term, Form& form,
                    nyEditDialogFields::PositionFields& position)
{
    using nyEditDialogFields::numberText;
    form.m_name->setText(term->name);
    form.m_comboPartPos->addItems(termPartNames(scene, term));
    form.m_comboPartPos->setCurrentIndex(term->partCount() > 0 ? 0 : -1);
    const int k = term->displayPartIndex < term->partCount() ? term->displayPartIndex : 0;
    if (term->partCount() > 0)
        position.showEntryPoint(term, k);
    form.m_dirX->setText(numberText(term->normal.x));
    form.m_dirY->setText(numberText(term->normal.y));
    form.m_dirZ->setText(numberText(term->normal.z));
    form.m_checkName->setChecked(term->fieldMask & 0x40);
    form.m_checkPos->setChecked(term->fieldMask & 0x10);
    form.m_checkDir->setChecked(term->fieldMask & 0x20);
}

template <class Form>
void fillGroupTerms(const QVector<nyThroughConnectionTerm*>& terms, Form& form)
{
    QStringList names;
    for (const nyThroughConnectionTerm* t : terms)
        names << t->name;
    form.m_name->setText(names.join(QStringLiteral(", ")));
    form.m_comboPartPos->setEnabled(false);
    form.m_posX->setEnabled(false);
    form.m_posY->setEnabled(false);
    form.m_posZ->setEnabled(false);
}
