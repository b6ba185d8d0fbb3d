/*
 * Builds the About dialog's widgets from its form; there is no further logic.
 */
#include "ui/nyDlgAbout.h"

nyDlgAbout::nyDlgAbout(QWidget* parent) : QDialog(parent)
{
    m_form.setupUi(this);
}
