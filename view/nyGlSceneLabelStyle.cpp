#include "scene/nyGlScene.h"

#include <QLabel>

void nyGlScene::applyLabelStyle()
{
    const QString style = QStringLiteral("QLabel { background-color : white ; color : %1 }")
                              .arg(QColor(m_fontColor).name());
    for (const QPointer<QLabel>& label : m_monitorLabels) {
        if (!label)
            continue;
        if (m_labelFont)
            label->setFont(*m_labelFont);
        label->setStyleSheet(style);
        label->adjustSize();
    }
}
