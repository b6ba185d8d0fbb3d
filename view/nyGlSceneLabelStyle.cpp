/*
 * Refreshes the cached label font metrics from the current label font, then gives each monitor,
 * fixture-info and value label that font, the colour style sheet and a minimum size taken from its
 * current text's bounding box, widened by the font's point size.
 */
#include "scene/nyGlScene.h"

#include "view/nyValueLabelText.h"

#include <QFontMetrics>
#include <QLabel>

void nyGlScene::applyLabelStyle()
{
    if (m_labelFont) {
        delete m_mainFontMetrics;
        m_mainFontMetrics = new QFontMetrics(*m_labelFont);
    }
    const QString style = labelStyleSheet(m_fontColor);
    const int pointSize = m_labelFont ? m_labelFont->pointSize() : 0;
    const auto restyle = [&](QLabel* label) {
        if (!label)
            return;
        if (m_labelFont)
            label->setFont(*m_labelFont);
        label->setStyleSheet(style);
        // The cached main metrics win over the label's own, so all labels measure alike; with no
        // label font the point-size padding is 0.
        const QRect bounds = m_mainFontMetrics ? m_mainFontMetrics->boundingRect(label->text())
                                               : label->fontMetrics().boundingRect(label->text());
        label->setMinimumWidth(bounds.width() + pointSize);
        label->setMinimumHeight(bounds.height());
    };
    for (const QPointer<QLabel>& label : qAsConst(m_monitorLabels))
        restyle(label);
    for (const QPointer<QLabel>& label : qAsConst(m_infoLabels))
        restyle(label);
    restyle(m_valueLabel);
}
