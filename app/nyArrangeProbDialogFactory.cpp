/*
 * Builds the "Arrange by probability" dialog for a scene and hands ownership to the caller.
 */
#include "app/nyArrangeProbDialogFactory.h"

#include "ui/nyWinDialogArrangeProb.h"

#include <QDialog>

std::unique_ptr<QDialog> createArrangeProbDialog(nyNetScene* scene, QWidget* parent)
{
    return std::make_unique<nyWinDialogArrangeProb>(scene, parent);
}
