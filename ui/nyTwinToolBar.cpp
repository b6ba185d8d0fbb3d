/*
 * Pairs a tool bar with a twin bar parented to the main window; both show and hide together, and
 * the twin is deleted with this bar.
 */
#include "ui/nyTwinToolBar.h"

nyTwinToolBar::nyTwinToolBar(QWidget* mainWindow, const QString& twinTitle)
    : QToolBar(mainWindow), m_twin(new QToolBar(mainWindow))
{
    m_twin->setWindowTitle(twinTitle);
    m_twin->setObjectName(twinTitle);
    m_twin->setIconSize(QSize(24, 24));
}

nyTwinToolBar::~nyTwinToolBar()
{
    delete m_twin.data();
}

void nyTwinToolBar::setVisible(bool visible)
{
    QToolBar::setVisible(visible);
    if (m_twin)
        m_twin->setVisible(visible);
}
