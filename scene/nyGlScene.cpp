/*
 * Sets up and tears down the drawable scene root and answers its bounding-box queries. The
 * constructor gives every part a default colour and visibility and fills the display settings. It
 * also creates the fonts and the value and legend labels on the view. The destructor frees what
 * the scene owns, including labels the view may already have destroyed.
 */
#include "scene/nyGlScene.h"

#include "nets/nyMonitorPointBase.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "view/nyGlWidget.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <algorithm>

namespace {

// Background colour of the view, which the legend labels take.
const QColor VIEW_BACKGROUND(200, 200, 255);

QLabel* newLabel(nyGlWidget* view, const QPalette& palette, int frameStyle)
{
    QLabel* label = new QLabel(view);
    label->setPalette(palette);
    // Without auto-fill, the palette's window colour would not be painted behind the text.
    label->setAutoFillBackground(true);
    label->setFrameStyle(frameStyle);
    return label;
}

void deleteLabels(QList<QPointer<QLabel>>& labels)
{
    for (QPointer<QLabel>& label : labels)
        delete label.data();
    labels.clear();
}

} // namespace

QRgb nyGlScene::defaultPartColor(int i)
{
    static const QRgb fixed[6] = {0xff5dc14b, 0xff9a9a9a, 0xff807da5,
                                  0xffcab955, 0xff96aca8, 0xffcca489};
    if (i >= 0 && i < 6)
        return fixed[i];
    if (i >= 6 && i <= 20) {
        // The greys run from 196 at i = 6 to 252 at i = 20, lighter with each index.
        const int grey = 196 + 4 * (i - 6);
        return qRgb(grey, grey, grey);
    }
    // Past the greys: muted colours around the hue circle, distinct from their neighbours.
    const int k = std::max(i - 21, 0);
    return QColor::fromHsv((k * 47) % 360, 70, 200).rgb();
}

nyGlScene::nyGlScene(nyGlWidget* view) : nyGlGeo(DRAW_TRIANGLES), m_view(view)
{
    setObjectName(QStringLiteral("nyGlScene"));
    // This is set before anything reads it, so the destructor deletes no meshes until the part
    // count is set.
    m_project.partCount = 0;
    for (int i = 0; i < MAX_PARTS; ++i) {
        m_partMeshes[i] = nullptr;
        m_partVisible[i] = true;
        m_partColors[i] = defaultPartColor(i);
        m_shownPartners[i].part = i;
    }
    std::fill(std::begin(m_userMin), std::end(m_userMin), 0.0f);
    std::fill(std::begin(m_userMax), std::end(m_userMax), 6.0f);
    std::fill(std::begin(m_userBound), std::end(m_userBound), 0.04f);
    std::fill(std::begin(m_kindVisible), std::end(m_kindVisible), true);
    std::fill(std::begin(m_monitorKindVisible), std::end(m_monitorKindVisible), true);

    m_mainFont = new QFont(QStringLiteral("Arial"), 14, QFont::Bold);
    m_mainFontMetrics = new QFontMetrics(*m_mainFont);
    m_labelFont = new QFont(QStringLiteral("Arial"), 14, QFont::Bold);

    QPalette white;
    white.setColor(QPalette::Window, Qt::white);
    m_valueLabel = newLabel(view, white, QFrame::StyledPanel);
    m_valueLabel->setFont(*m_mainFont);

    QPalette background;
    background.setColor(QPalette::Window, VIEW_BACKGROUND);
    m_legendImageLabel = newLabel(view, background, QFrame::Box);
    // Both legend labels start at the same corner; the text label is 20 pixels narrower.
    m_legendImageLabel->setGeometry(60, 80, 140, 336);
    m_legendTextLabel = newLabel(view, background, QFrame::Box);
    m_legendTextLabel->setGeometry(60, 80, 120, 336);
}

nyGlScene::~nyGlScene()
{
    for (int i = 0; i < std::min(m_project.partCount, int(MAX_PARTS)); ++i) {
        delete m_partMeshes[i];
        m_partMeshes[i] = nullptr;
    }
    delete m_ballMarker;
    m_ballMarker = nullptr;
    delete m_pointMarker;
    m_pointMarker = nullptr;
    m_fixtureLibrary.clear();
    for (const nyPartLine& line : m_partLines)
        delete line.line;
    m_partLines.clear();
    qDeleteAll(m_holes);
    m_holes.clear();
    qDeleteAll(m_stages);
    m_stages.clear();
    // The metrics are freed before the font they were built from.
    delete m_mainFontMetrics;
    delete m_mainFont;
    deleteLabels(m_monitorLabels);
    deleteLabels(m_infoLabels);
    delete m_valueLabel.data();
    delete m_labelFont;
    delete m_legendImageLabel.data();
    delete m_legendTextLabel.data();
    qDeleteAll(m_testViewGeos);
    qDeleteAll(m_gapPointMarkers);
    m_glyphs.clear();
    deleteMonitorPoints(m_monitorPoints);
}

void nyGlScene::appendStage(nyOperationStage* stage)
{
    m_stages.append(stage);
}

void nyGlScene::boundingBox(nyBoundingBox& box)
{
    box = m_sceneBox;
}

void nyGlScene::visibleBoundingBox(nyBoundingBox& box)
{
    box.setEmpty();
    // The order does not change the union; a mesh is skipped when it is absent or hidden.
    for (int i = std::min(m_project.partCount, int(MAX_PARTS)) - 1; i >= 0; --i) {
        const nyGlStl* mesh = m_partMeshes[i];
        if (!mesh || !m_partVisible[i])
            continue;
        box.extend(nyV3d{mesh->m_box.minX, mesh->m_box.minY, mesh->m_box.minZ});
        box.extend(nyV3d{mesh->m_box.maxX, mesh->m_box.maxY, mesh->m_box.maxZ});
    }
}
