// The value labels over the view: fixture values, monitor points and the measurement label.

#include "scene/nyGlScene.h"

#include "core/nyDisplayFrame.h"
#include "nets/nyMonitorPointBase.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"
#include "view/nyGlWidget.h"
#include "view/nyValueLabelText.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>

namespace {

// Parents the label to the view, so Qt deletes it with the view; the white palette only shows
// because auto-fill is on. Without a font the label keeps the font it inherits.
QLabel* newValueLabel(nyGlWidget* view, const QFont* font)
{
    QLabel* label = new QLabel(view);
    QPalette white = label->palette();
    white.setColor(QPalette::Window, Qt::white);
    label->setPalette(white);
    label->setAutoFillBackground(true);
    label->setFrameStyle(QFrame::StyledPanel);
    if (font)
        label->setFont(*font);
    return label;
}

} // namespace

// Label k serves monitor point k; placeValueLabels pairs the two lists by index up to the shorter
// one. Without a view no labels are made.
void nyGlScene::createMonitorLabels()
{
    if (!m_view)
        return;
    for (int i = 0; i < m_monitorPoints.size(); ++i) {
        QLabel* label = newValueLabel(m_view, m_labelFont);
        label->hide(); // the draw places and shows the labels it fills
        m_monitorLabels.append(label);
    }
}

// Sizes the label to the new text: with a 10 pt font and text measuring 40×14 px, the label
// becomes 50×14 at (int x, int y), the coordinates truncated.
void nyGlScene::placeLabel(QLabel* label, double x, double y, const QString& text) const
{
    if (!label)
        return;
    const QFontMetrics metrics = m_mainFontMetrics ? *m_mainFontMetrics
                                                   : QFontMetrics(label->font());
    const int pointSize = m_labelFont ? m_labelFont->pointSize() : label->font().pointSize();
    const QRect bounds = metrics.boundingRect(text);
    label->setGeometry(int(x), int(y), bounds.width() + pointSize, bounds.height());
    label->setText(text);
}

void nyGlScene::placeValueLabels()
{
    if (!m_view)
        return;
    const nyGlCamera& camera = m_view->camera();
    const nyViewport viewport = camera.viewport();

    // Fixture value labels, one per fixture of the current stage.
    const nyOperationStage* stage = m_stages.value(m_currentStage, nullptr);
    const int fixtureCount = stage ? stage->fixtureCount() : 0;
    // When info labels are off or the fixture count changed, every label is deleted and the list
    // cleared, so label i stays tied to fixture i; the list is refilled with null pointers below
    // and labels are remade on demand.
    if (!m_showFasteningInfo || fixtureCount != m_infoLabels.size()) {
        for (QPointer<QLabel>& label : m_infoLabels) {
            if (label)
                label->hide();
            delete label.data();
        }
        m_infoLabels.clear();
    }
    if (m_showFasteningInfo && stage) {
        // On a scene that is not a net scene the stiffness stays 0, so no probe reading is ever
        // fetched.
        const auto* model = dynamic_cast<const nyNetScene*>(this);
        nyFixtureLabelContext context;
        context.quantity = m_resultQuantity;
        context.stiffness = model ? model->netStiffness() : 0.0f;
        // A label with nothing to show in this frame (type hidden, anchor off the view) is
        // hidden; it comes back, made now if it never was, once its fixture is placed again.
        while (m_infoLabels.size() < fixtureCount)
            m_infoLabels.append(QPointer<QLabel>());
        for (int i = 0; i < fixtureCount; ++i) {
            QPointer<QLabel>& label = m_infoLabels[i];
            const nyThroughConnectionTerm* fixture = stage->fixture(i);
            nyFixtureLabelPlace place;
            double x = 0.0, y = 0.0;
            // The type range test runs before m_kindVisible is indexed, and the short-circuit
            // skips projection when no anchor is found.
            const bool placed =
                fixture && fixture->type >= 0 && fixture->type < FIXTURE_TYPE_COUNT &&
                m_kindVisible[fixture->type] && fixtureLabelPlace(*fixture, m_holes, place) &&
                camera.projectToWindow(toDouble(toDisplayFrame(place.anchor)), viewport, x, y);
            if (!placed) {
                if (label)
                    label->hide();
                continue;
            }
            if (model && context.stiffness != 0.0f && (fixture->fieldMask & LABEL_NORMAL_FORCE))
                context.probeReading = model->probeReading(i);
            const QString text = fixtureLabelText(*fixture, place, context);
            // A new label gets the colour style sheet here, since applyLabelStyle only reaches
            // labels that existed when it ran.
            if (!label) {
                label = newValueLabel(m_view, m_labelFont);
                label->setStyleSheet(labelStyleSheet(m_fontColor));
            }
            placeLabel(label, x, y, text);
            label->show();
        }
    }

    // Monitor labels.
    if (!m_showMonitorPoints) {
        for (const QPointer<QLabel>& label : qAsConst(m_monitorLabels))
            if (label)
                label->hide();
    } else {
        const auto* model = dynamic_cast<const nyNetScene*>(this);
        // Fields 0 and 1 pass on the label-level check alone; from field 2 on, the monitor
        // report's choice is also asked, with the field shifted down by two, e.g. field 4 as its
        // quantity 2.
        const nyMonitorLabelFilter checked = [this, model](int type, int field) {
            if (m_monitorLabelChecked && !m_monitorLabelChecked(type, field))
                return false;
            // The result components follow the monitor report's choice.
            if (field >= 2 && model && model->m_monitorQuantityChecked)
                return model->m_monitorQuantityChecked(type, field - 2);
            return true;
        };
        // The shorter list bounds the loop, so a count mismatch never indexes past either list.
        const int count = std::min(m_monitorPoints.size(), m_monitorLabels.size());
        for (int k = 0; k < count; ++k) {
            const nyMonitorPointBase* point = m_monitorPoints.at(k);
            QLabel* label = m_monitorLabels.at(k);
            if (!point || !label)
                continue;
            if (m_monitorPointChecked && !m_monitorPointChecked(k))
                continue;
            if (point->m_type < 0 || point->m_type >= MONITOR_KIND_COUNT ||
                !m_monitorKindVisible[point->m_type])
                continue;
            double x = 0.0, y = 0.0;
            if (!camera.projectToWindow(toDouble(toDisplayFrame(point->m_position)), viewport, x,
                                        y))
                continue;
            if (point->m_part < 0 || point->m_part >= MAX_PARTS || !m_partVisible[point->m_part])
                continue;
            placeLabel(label, x, y, monitorLabelText(*point, checked));
            label->show();
        }
    }

    // The measurement label of the point-explore tool.
    if (m_editTool == EDIT_TOOL_POINT_EXPLORE && !m_exploreText.isEmpty() && m_valueLabel)
        placeLabel(m_valueLabel, m_exploreLabelPos[0], m_exploreLabelPos[1], m_exploreText);
}
