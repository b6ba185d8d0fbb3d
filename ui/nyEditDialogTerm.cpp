/*
 * Non-template helpers for the term forms: a label bit follows a check box, and the part chooser
 * lists the term's parts.
 */
#include "ui/nyEditDialogTerm.h"

#include "scene/nyNetScene.h"

void setLabelFlag(nyThroughConnectionTerm* term, quint32 bit, int state)
{
    if (!term)
        return;
    // A partially checked state changes nothing.
    if (state == Qt::Checked)
        term->fieldMask |= bit;
    else if (state == Qt::Unchecked)
        term->fieldMask &= ~bit;
}

QStringList termPartNames(const nyNetScene* scene, const nyThroughConnectionTerm* term)
{
    QStringList names;
    for (int p : term->partIndices)
        names << (scene ? scene->partName(p) : QString::number(p));
    return names;
}
