// The value labels of the monitor points on the view.

#include "scene/nyGlScene.h"

#include "view/nyGlWidget.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

void nyGlScene::createMonitorLabels()
{
    if (!m_view)
        return;
    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    for (int i = 0; i < m_monitorPoints.size(); ++i) {
        QLabel* label = new QLabel(m_view);
        label->setPalette(white);
        label->setAutoFillBackground(true);
        if (m_labelFont)
            label->setFont(*m_labelFont);
        label->hide(); // the view places and shows the labels when it draws the points
        m_monitorLabels.append(label);
    }
}
