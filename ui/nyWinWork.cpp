#include "ui/nyWinWork.h"

nyWinWork::nyWinWork(QWidget* parent) : QDockWidget(parent)
{
    setWindowTitle(tr(" "));
    setObjectName("Workspace window");
    setFeatures(QDockWidget::NoDockWidgetFeatures);
}

void nyWinWork::onNotifyNewScene() {}
