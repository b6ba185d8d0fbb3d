#pragma once

#include "ui_nyDlgAbout.h"

#include <QDialog>

// The About box: the program's name and version, the owner notice, the contributors and a
// closing line; nothing in it can be edited.
class nyDlgAbout : public QDialog
{
    Q_OBJECT
public:
    explicit nyDlgAbout(QWidget* parent);

    Ui_Dialog_About m_form;
};
