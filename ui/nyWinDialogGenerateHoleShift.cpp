/*
 * Turns the hole shift dialog's choice into one generateHoleShifts call on the open scene: the
 * radio buttons pick the mode, the deviation spin box gives the size, and Apply then closes the
 * dialog.
 */
#include "ui/nyWinDialogGenerateHoleShift.h"

#include "arrange/nyHoleShift.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

#include <QPushButton>

nyWinDialogGenerateHoleShift::nyWinDialogGenerateHoleShift(QWidget* parent) : QDialog(parent)
{
    m_form.setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_form.m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &nyWinDialogGenerateHoleShift::onButtonAccepted);
    connect(m_form.m_buttonBox, &QDialogButtonBox::rejected, this,
            &nyWinDialogGenerateHoleShift::onButtonRejected);
}

void nyWinDialogGenerateHoleShift::onButtonAccepted()
{
    nyNetScene* scene = nyWinWork::scene();
    // Without an open scene Apply does nothing and the dialog stays open.
    if (!scene)
        return;
    // Normal is the mode whenever neither the Random nor the Constant radio button is checked.
    nyHoleShiftMode mode = HOLE_SHIFT_NORMAL;
    if (m_form.m_radioRandom->isChecked())
        mode = HOLE_SHIFT_UNIFORM;
    else if (m_form.m_radioConst->isChecked())
        mode = HOLE_SHIFT_CONSTANT;
    generateHoleShifts(*scene, mode, m_form.m_spinDeviation->value());
    accept();
}

void nyWinDialogGenerateHoleShift::onButtonRejected()
{
    reject();
}
