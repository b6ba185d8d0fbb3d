#include "app/nyArrangeProbDialogFactory.h"

#include <QDialog>

std::unique_ptr<QDialog> createArrangeProbDialog(nyNetScene*, QWidget*)
{
    return nullptr;
}
