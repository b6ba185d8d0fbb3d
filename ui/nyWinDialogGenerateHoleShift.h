#pragma once

#include "ui_nyWinDialogGenerateHoleShift.h"

#include <QDialog>

// "Hole shift generator": Apply gives every hole of the open project a random (normal or
// uniform) or constant tangential shift of the chosen diameter and closes the dialog.
class nyWinDialogGenerateHoleShift : public QDialog
{
    Q_OBJECT
public:
    explicit nyWinDialogGenerateHoleShift(QWidget* parent);

    Ui_Form_TestHole_Shift m_form;

public slots:
    void onButtonAccepted();
    void onButtonRejected();
};
