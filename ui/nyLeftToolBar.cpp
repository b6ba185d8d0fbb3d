#include "ui/nyLeftToolBar.h"

#include "app/nyWinMain.h"

nyLeftToolBar::nyLeftToolBar(nyWinMain* mainWindow) : QToolBar(mainWindow), m_mainWindow(mainWindow)
{
    setWindowTitle("View Tool Bar");
    setObjectName("View Tool Bar");
    setMovable(false);
    setAllowedAreas(Qt::LeftToolBarArea);
    setOrientation(Qt::Vertical);
    setIconSize(QSize(24, 24));
    connect(m_mainWindow, &nyWinMain::newScene, this, &nyLeftToolBar::onNewScene);
}

void nyLeftToolBar::onNewScene() {}
